#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

// Decides block by block whether the instrument is idle, so that a block can skip everything
// after the voices: no voice sounds, no MIDI arrives, the sequencer is silent, no setting has
// moved, and every tail (the output, the FX web's effects before their mix, the delay lines)
// has stayed below -120 dBFS for longer than the longest delay line. Then those stages can
// only turn silence into silence, and their state is what it would be after running them.
//
// Anything that could change what the next block sounds like wakes the gate at once: the
// block that carries a note runs the whole chain from the state the chain was left in.
class IdleGate
{
public:
    static constexpr float quietLevel = 1.0e-6f; // -120 dBFS
    static constexpr double holdSeconds = 2.5;   // beyond the longest delay line (2 s) and every glide
    static constexpr int sequencerChannel = 16;

    // What the gate follows from block to block: numbers that change whenever a setting does.
    struct Settings
    {
        std::uint64_t parameters = 0; // a count of parameter changes
        std::uint64_t fxWeb = 0;      // the FX web's wiring, levels and switches
        std::uint64_t switches = 0;   // the output switches that are not parameters
        bool operator== (const Settings& o) const noexcept
        {
            return parameters == o.parameters && fxWeb == o.fxWeb && switches == o.switches;
        }
    };

    // Forgets the quiet time: after a prepare the chain must prove itself quiet again.
    void prepare (double sampleRate) noexcept;

    // Off: never idle (a reference for tests and comparisons). Any thread.
    void setEnabled (bool on) noexcept { enabled.store (on, std::memory_order_relaxed); }
    bool isEnabled() const noexcept { return enabled.load (std::memory_order_relaxed); }
    // Whether the last block skipped the chain. Any thread.
    bool isIdle() const noexcept { return idleFlag.load (std::memory_order_relaxed); }

    // Audio thread, once per block before anything reads the settings: whether any of them
    // moved since the last block. beginBlock then takes the same answer.
    bool followSettings (const Settings& now) noexcept;

    // What a block builds from the settings (the voices' parameter snapshot and its de-zip) can
    // stay as the last block left it when nothing moved since and that block's build stood
    // still: the de-zip had arrived, so running it again at the same block length changes
    // nothing. Only while the gate is enabled, after followSettings for this block.
    bool mayKeepSettings (int numSamples) const noexcept;
    void settingsBuilt (int numSamples, bool stoodStill) noexcept { settledLength = stoodStill ? numSamples : 0; }

    // Audio thread, every block before the chain, after followSettings: a moved setting, any
    // MIDI or a sequencer that still plays wakes the gate. Returns true when the block may skip
    // the chain.
    bool beginBlock (const juce::MidiBuffer& midi, bool sequencerSilent) noexcept;
    // The same, following the settings first.
    bool beginBlock (const juce::MidiBuffer& midi, bool sequencerSilent, const Settings& now) noexcept
    {
        followSettings (now);
        return beginBlock (midi, sequencerSilent);
    }

    // Audio thread, after a block that ran the whole chain. `tailPeak` is the largest of the
    // output and every hidden tail; `linesQuiet` says every delay line holds only quiet audio.
    void endBlock (int numSamples, bool voicesSounding, float tailPeak, bool linesQuiet) noexcept;

    // Sequencer notes (channel 16) held at the end of the last block, as the MIDI showed them.
    int heldSequencerNotes() const noexcept { return numHeld; }

private:
    void trackSequencerNotes (const juce::MidiBuffer& midi) noexcept;
    void leaveIdle() noexcept;

    Settings seen;

    std::atomic<bool> enabled { true }, idleFlag { false };
    bool idle = false;
    bool blockWoke = true;     // this block had a reason to run the chain
    bool followed = false;     // followSettings ran for this block ...
    bool movedNow = false;     // ... and found this
    int settledLength = 0;     // the block length at which the last build stood still, or 0
    juce::int64 quietSamples = 0, holdSamples = 0;

    std::array<bool, 128> held {};
    int numHeld = 0;
};
