/*
 * Runs the gate's per-block cycle: followSettings compares the settings counters with the last
 * block's, beginBlock takes that answer and wakes on any MIDI, a playing sequencer or a disabled
 * gate, and endBlock counts quiet samples until the hold time passes. The followed flag ties each
 * beginBlock to a prior followSettings.
 */
#include "core/IdleGate.h"

void IdleGate::prepare (double sampleRate) noexcept
{
    // At 48 kHz this is 120000 samples; a rate of zero or below falls back to 44100.
    holdSamples = (juce::int64) (holdSeconds * (sampleRate > 0.0 ? sampleRate : 44100.0));
    settledLength = 0;
    followed = false;
    leaveIdle();
}

bool IdleGate::followSettings (const Settings& now) noexcept
{
    movedNow = ! (now == seen);
    seen = now;
    followed = true;
    return movedNow;
}

bool IdleGate::mayKeepSettings (int numSamples) const noexcept
{
    // A different block length fails: a build that settled at 256 samples is rebuilt for 512.
    return followed && ! movedNow && settledLength == numSamples && numSamples > 0 && isEnabled();
}

void IdleGate::leaveIdle() noexcept
{
    idle = false;
    quietSamples = 0;
    idleFlag.store (false, std::memory_order_relaxed);
}

void IdleGate::trackSequencerNotes (const juce::MidiBuffer& midi) noexcept
{
    for (const auto meta : midi)
    {
        const auto msg = meta.getMessage();
        if (msg.getChannel() != sequencerChannel)
            continue;
        if (msg.isAllNotesOff() || msg.isAllSoundOff())
        {
            held.fill (false);
            numHeld = 0;
        }
        else if (msg.isNoteOn() || msg.isNoteOff())
        {
            const bool on = msg.isNoteOn();
            auto& slot = held[(size_t) msg.getNoteNumber()];
            // A repeated note-on or note-off leaves numHeld as it is, so each note counts once.
            if (slot != on)
            {
                slot = on;
                numHeld += on ? 1 : -1;
            }
        }
    }
}

bool IdleGate::beginBlock (const juce::MidiBuffer& midi, bool sequencerSilent) noexcept
{
    jassert (followed);
    const bool events = ! midi.isEmpty();
    if (events)
        trackSequencerNotes (midi);
    // Settings are followed in every block, so a change made while sound plays is not taken
    // for one made while idle.
    const bool changed = movedNow;
    // The next beginBlock asserts unless followSettings runs again first.
    followed = false;

    blockWoke = events || changed || ! sequencerSilent || ! isEnabled();
    if (blockWoke)
    {
        leaveIdle();
        return false;
    }
    return idle;
}

void IdleGate::endBlock (int numSamples, bool voicesSounding, float tailPeak, bool linesQuiet) noexcept
{
    // The negated comparison also treats a NaN peak as loud.
    if (blockWoke || voicesSounding || ! (tailPeak < quietLevel))
    {
        quietSamples = 0;
        return;
    }
    quietSamples += numSamples;
    if (quietSamples >= holdSamples && linesQuiet)
    {
        idle = true;
        idleFlag.store (true, std::memory_order_relaxed);
    }
}
