#pragma once

#include <atomic>

class ZelvoraAudioProcessor;

// MIDI program changes on the instrument's input select program N of the host's program list.
// The audio thread only notes the newest request (one word, no lock, no message); a poll on the
// message thread takes it and loads the program through the processor's single load path
// (setCurrentProgram), so the new sound plays from the first block after that load. The switch
// is saved with the session ("programChange" of "Switches"); it is on until a session turns it off.
class ProgramChangeInput
{
public:
    static constexpr int none = -1;
    // How often the message thread looks; one poll serves every instance in the process.
    static constexpr int pollIntervalMs = 10;

    bool isEnabled() const noexcept { return enabled.load (std::memory_order_relaxed); }
    void setEnabled (bool on) noexcept
    {
        enabled.store (on, std::memory_order_relaxed);
        if (! on)
            pending.store (none);
    }

    // Audio thread: the newest program asked for wins; nothing while switched off.
    void noteRequest (int program) noexcept
    {
        if (isEnabled())
            pending.store (program, std::memory_order_relaxed);
    }

    // Message thread: the program waiting to be loaded, or none.
    int takeRequest() noexcept { return pending.exchange (none); }

    // Every instance's requests are looked at by one message-thread poll while any instance
    // lives. `watch` from any thread; `unwatch` on the message thread, or on a thread that holds
    // it (the processor's teardown), so no poll is running on the instance as it goes.
    static void watch (ZelvoraAudioProcessor& processor);
    static void unwatch (ZelvoraAudioProcessor& processor);

private:
    std::atomic<bool> enabled { true };
    std::atomic<int> pending { none };
};
