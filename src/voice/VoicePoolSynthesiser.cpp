#include "voice/VoicePoolSynthesiser.h"

#include <algorithm>
#include <array>

juce::SynthesiserVoice* VoicePoolSynthesiser::findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                                                int midiNoteNumber) const
{
    if (voices.size() > maxStealableVoices)
        return juce::Synthesiser::findVoiceToSteal (soundToPlay, midiChannel, midiNoteNumber);

    // Same rule as the framework: the oldest voice goes first, and the lowest and highest held
    // notes are protected unless nothing else is left.
    std::array<juce::SynthesiserVoice*, maxStealableVoices> usable {};
    int count = 0;
    juce::SynthesiserVoice* low = nullptr;
    juce::SynthesiserVoice* top = nullptr;

    for (auto* voice : voices)
    {
        if (! voice->canPlaySound (soundToPlay))
            continue;
        usable[(size_t) count++] = voice;
        if (! voice->isPlayingButReleased())
        {
            const int note = voice->getCurrentlyPlayingNote();
            if (low == nullptr || note < low->getCurrentlyPlayingNote())
                low = voice;
            if (top == nullptr || note > top->getCurrentlyPlayingNote())
                top = voice;
        }
    }
    std::sort (usable.begin(), usable.begin() + count,
               [] (const juce::SynthesiserVoice* a, const juce::SynthesiserVoice* b) { return a->wasStartedBefore (*b); });

    if (top == low)
        top = nullptr;

    const auto first = usable.begin();
    const auto last = usable.begin() + count;
    auto pick = [&] (auto&& wanted) -> juce::SynthesiserVoice* {
        const auto found = std::find_if (first, last, wanted);
        return found != last ? *found : nullptr;
    };
    auto unprotected = [&] (const juce::SynthesiserVoice* v) { return v != low && v != top; };

    if (auto* v = pick ([&] (auto* v) { return v->getCurrentlyPlayingNote() == midiNoteNumber; }))
        return v;
    if (auto* v = pick ([&] (auto* v) { return unprotected (v) && v->isPlayingButReleased(); }))
        return v;
    if (auto* v = pick ([&] (auto* v) { return unprotected (v) && ! v->isKeyDown(); }))
        return v;
    if (auto* v = pick ([&] (auto* v) { return unprotected (v); }))
        return v;
    return top != nullptr ? top : low;
}
