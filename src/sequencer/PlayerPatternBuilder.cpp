/*
 * Converts the editor-side sequencer state into the fixed-size PlayerPattern the step player
 * consumes. Each pad becomes a PlayerStep with a sanitised pan and the sounding note, plus a list
 * of parameter writes. Recorded values come first, then the stored step sound for that pad place
 * from the current automation bank. Bank-level and transport settings are copied with range
 * clamps, and the context supplies the mode, capture and bank-selection state.
 */
#include "sequencer/PlayerPatternBuilder.h"

#include "sequencer/SequencerHost.h"

#include <cmath>

namespace
{
PlayerStep toPlayerStep (const SeqStep& s)
{
    PlayerStep p;
    p.active = s.active;
    p.note = s.soundingNote();
    p.behaviour = s.behaviour;
    p.stutterCount = s.stutterCount;
    // A non-finite pan becomes centre; other values are clamped to -1..+1.
    p.pan = std::isfinite (s.pan) ? juce::jlimit (-1.0f, 1.0f, s.pan) : 0.0f;
    p.velocity = s.velocity;
    p.envelope = { s.attack, s.decay, s.sustain, s.release };
    p.ramps = s.ramps;
    return p;
}
}

PlayerPattern PlayerPatternBuilder::build (const SequencerStateFields& f, const Context& context,
                                           const SequencerHost& host)
{
    PlayerPattern p;
    // Step sounds belong to pad places, whichever bank plays: the current automation bank's.
    const auto& sounds = f.automationBanks[(size_t) juce::jlimit (0, numAutomationBanks - 1, f.currentAutomationBank)].sounds;

    for (int b = 0; b < numSeqBanks; ++b)
    {
        for (int i = 0; i < numSeqSteps; ++i)
        {
            const SeqStep& s = f.banks[(size_t) b][(size_t) i];
            auto& out = p.banks[(size_t) b][(size_t) i];
            out = toPlayerStep (s);

            auto addWrite = [&out] (int index, float normalised) {
                // A write is dropped when its index is negative, when 40 writes are already
                // stored, or when its value is non-finite. Kept values are clamped to 0..1.
                // Because recorded values come first, step-sound writes are the ones lost when the
                // cap is reached.
                if (index >= 0 && out.numWrites < PlayerStep::maxWrites && std::isfinite (normalised))
                    out.writes[(size_t) out.numWrites++] = { index, juce::jlimit (0.0f, 1.0f, normalised) };
            };
            for (const auto& [id, value] : s.recordedValues)
                addWrite (host.getParameterIndex (id), value);

            const auto& sound = sounds[(size_t) i];
            if (sound.stored)
            {
                const auto& ids = StepSound::parameterIds();
                for (int k = 0; k < StepSound::numValues; ++k)
                {
                    const juce::String id (ids[(size_t) k]);
                    const float v = sound.values[(size_t) k];
                    // The gain value is stored as given; every other sound value is converted from
                    // its plain value to the normalised range by the host.
                    addWrite (host.getParameterIndex (id), k == StepSound::gainIndex ? v : host.plainToNormalised (id, v));
                }
            }
        }
        // Each bank's loop length is kept in 1..16 steps.
        p.loopLengths[(size_t) b] = juce::jlimit (1, numSeqSteps, f.bankLoopLengths[(size_t) b]);
    }

    p.bpm = f.bpm;
    p.noteDivision = f.noteDivision;
    p.noteCutOnStep = f.noteCutOnStep;
    p.noteCutOnLoopEnd = f.noteCutOnLoopEnd;
    p.bankLoopEnabled = f.bankLoopEnabled;
    p.bankLoopStartBank = juce::jlimit (0, numSeqBanks - 1, f.bankLoopStartBank);
    // Bank looping always spans at least two banks and at most numSeqBanks.
    p.bankLoopNumBanks = juce::jlimit (2, numSeqBanks, f.bankLoopNumBanks);
    p.autoAdvanceInterval = f.autoAdvanceInterval;
    p.transitionByProbability = f.transitionByProbability;
    p.transitionProbability = f.transitionProbability;
    p.dawSync = f.dawSync;
    p.midiSync = f.midiSync;
    p.alignWithHostLatency = f.alignWithHostLatency;
    // With MIDI out off the channel is 0; otherwise it is clamped to 1..16.
    p.midiOutChannel = f.midiOut ? juce::jlimit (1, 16, f.midiOutChannel) : 0;
    p.seqMode = context.seqMode;
    p.soundCaptureOn = context.soundCaptureOn;
    p.currentBank = juce::jlimit (0, numSeqBanks - 1, f.currentBank);
    p.bankSelection = context.bankSelection;
    return p;
}
