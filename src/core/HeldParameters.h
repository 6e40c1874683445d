#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>

// Which parameters a hand holds right now: a knob being dragged in the window, or a control the
// host reports touched. Between a gesture's begin and its end the sequencer's recorded values
// and step sounds leave the parameter alone, as a DAW's "touch" automation does, and take it
// again from the next step after it is let go. Gestures arrive on any thread; the audio thread
// reads single words.
class HeldParameters : private juce::AudioProcessorListener
{
public:
    static constexpr int capacity = 192;

    explicit HeldParameters (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HeldParameters() override { processor.removeListener (this); }

    bool isHeld (int parameterIndex) const noexcept
    {
        if (! juce::isPositiveAndBelow (parameterIndex, capacity))
            return false;
        return (words[(size_t) parameterIndex / 64].load (std::memory_order_relaxed) & bit (parameterIndex)) != 0;
    }

    // A window closed in the middle of a drag never ends its gesture: it lets go of everything.
    void releaseAll() noexcept
    {
        for (auto& w : words)
            w.store (0, std::memory_order_relaxed);
    }

    bool anyHeld() const noexcept
    {
        for (const auto& w : words)
            if (w.load (std::memory_order_relaxed) != 0)
                return true;
        return false;
    }

private:
    static std::uint64_t bit (int index) noexcept { return std::uint64_t { 1 } << (unsigned) (index % 64); }

    void set (int index, bool held) noexcept
    {
        if (! juce::isPositiveAndBelow (index, capacity))
            return;
        auto& w = words[(size_t) index / 64];
        if (held)
            w.fetch_or (bit (index), std::memory_order_relaxed);
        else
            w.fetch_and (~bit (index), std::memory_order_relaxed);
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { set (index, true); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { set (index, false); }

    juce::AudioProcessor& processor;
    std::array<std::atomic<std::uint64_t>, capacity / 64> words {};

    JUCE_DECLARE_NON_COPYABLE (HeldParameters)
};
