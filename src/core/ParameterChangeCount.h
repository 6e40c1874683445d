#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <memory>

// Counts the changes every parameter announces, on whatever thread announces them, so the audio
// thread can tell that nothing moved from one number instead of comparing every value each
// block. A value announced again unchanged (hosts resend automation) does not count.
class ParameterChangeCount : private juce::AudioProcessorParameter::Listener
{
public:
    ParameterChangeCount() = default;
    ~ParameterChangeCount() override { detach(); }

    // Message thread, once the processor's parameters exist. Allocates.
    void attach (juce::AudioProcessor& processor)
    {
        detach();
        const auto& list = processor.getParameters();
        last = std::make_unique<std::atomic<float>[]> ((size_t) list.size());
        numLast = list.size();
        for (int i = 0; i < numLast; ++i)
            last[(size_t) i].store (list[i]->getValue(), std::memory_order_relaxed);
        for (auto* p : list)
            p->addListener (this);
        attached = &processor;
    }

    // Before the parameters go (the listener lock waits for an announcement under way).
    void detach()
    {
        if (attached != nullptr)
            for (auto* p : attached->getParameters())
                p->removeListener (this);
        attached = nullptr;
    }

    // Any thread. Read it before the values it vouches for.
    std::uint32_t get() const noexcept { return count.load (std::memory_order_acquire); }

private:
    void parameterValueChanged (int index, float newValue) override
    {
        if (index < 0 || index >= numLast || last[(size_t) index].exchange (newValue, std::memory_order_relaxed) != newValue)
            count.fetch_add (1, std::memory_order_release);
    }
    void parameterGestureChanged (int, bool) override {}

    std::atomic<std::uint32_t> count { 0 };
    std::unique_ptr<std::atomic<float>[]> last;
    int numLast = 0;
    juce::AudioProcessor* attached = nullptr;
};
