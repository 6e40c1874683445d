/*
 * Builds the per-step context menu and maps a chosen id back onto the step. describe assembles the
 * note, behaviour, octave, pan, velocity, envelope and ramp submenus from the step's current
 * values. apply decodes the same id ranges into edits and returns a Result saying whether the step
 * or a ramp changed, the clipboard was filled, or the pan editor should open. envelopeItemId and
 * rampItemBase are the id formulas both sides share, so they must stay in agreement. Paste and
 * reset keep the pad's on/off state.
 */
#include "sequencer/StepMenu.h"
#include <functional>

namespace
{
constexpr int numEnvelopes = 4;
constexpr int maxPercent = 100;
constexpr float panCentreZone = 0.01f;
// Duration choices are fractions of the span. The duration submenu ticks an item only on an exact
// float match with one of these values.
constexpr std::array<float, 4> rampDurations { 0.25f, 0.5f, 0.75f, 1.0f };

// Both ends are inclusive.
bool inRange (int id, int lo, int hi) { return id >= lo && id <= hi; }

constexpr int lowestMenuOctave = -1;
constexpr int highestMenuOctave = 9;
constexpr int maxStutterInMenu = 8;
constexpr int menuValueStep = 10;
constexpr std::array<const char*, 4> envelopeNames { "Attack", "Decay", "Sustain", "Release" };
constexpr std::array<const char*, 4> durationLabels { "25%", "50%", "75%", "100%" };

juce::String bracketed (const juce::String& title, const juce::String& value) { return title + " [" + value + "]"; }

// "0", "10" .. "100" with the current value ticked; a value between the tens follows after a
// separator as "55 (current)".
MenuDescription tensWithCurrent (int current, const std::function<int (int)>& idFor)
{
    MenuDescription m;
    for (int v = 0; v <= maxPercent; v += menuValueStep)
        m.add (juce::String (v), idFor (v), v == current);
    if (current % menuValueStep != 0)
    {
        m.addSeparator();
        // This item's id is idFor(current), so choosing it applies the same value again.
        m.add (juce::String (current) + " (current)", idFor (current), true);
    }
    return m;
}

MenuDescription overTimeMenu (const OverTimeRamp& ramp, int base)
{
    MenuDescription m;
    // The toggle item's id is the ramp's base itself, ticked while the ramp is on. apply flips
    // enabled when it receives that id.
    m.add (ramp.enabled ? "Disable" : "Enable", base, ramp.enabled);
    m.addSeparator();

    MenuDescription start, end, duration;
    for (int v = 0; v <= maxPercent; v += menuValueStep)
    {
        // Start and end ids are base plus their offset plus the percent, so start 40 is base +
        // rampStartOffset + 40.
        start.add (juce::String (v), base + StepMenu::rampStartOffset + v, ramp.start == v);
        end.add (juce::String (v), base + StepMenu::rampEndOffset + v, ramp.end == v);
    }
    for (size_t k = 0; k < rampDurations.size(); ++k)
        duration.add (durationLabels[k], base + StepMenu::rampDurationOffset + (int) k, ramp.duration == rampDurations[k]);

    m.addSubmenu (bracketed ("Start", juce::String (ramp.start)), std::move (start));
    m.addSubmenu (bracketed ("End", juce::String (ramp.end)), std::move (end));
    // The title shows the duration as a whole percent, so 0.75 reads "75%".
    m.addSubmenu (bracketed ("Duration", juce::String ((int) (ramp.duration * 100.0f)) + "%"), std::move (duration));
    return m;
}

juce::String overTimeState (const OverTimeRamp& ramp) { return ramp.enabled ? "ON" : "OFF"; }

MenuDescription noteMenu (const SeqStep& pad, const KeyLock& keyLock)
{
    MenuDescription m;
    for (int octave = lowestMenuOctave; octave <= highestMenuOctave; ++octave)
    {
        MenuDescription notes;
        for (int j = 0; j < 12; ++j)
        {
            // MIDI note numbers count up from octave -1: octave -1 starts at 0 and octave 4 at 60.
            // Octave 9 starts at 120 and stops after 127, its eighth note.
            const int n = 12 * (octave + 1) + j;
            if (n > 127)
                break;
            // With key lock on, out-of-scale notes are left out, and an octave left with no notes
            // gets no submenu.
            if (keyLock.enabled && ! keyLock.isNoteInScale (n))
                continue;
            notes.add (Scales::noteName (n), StepMenu::noteBase + n, n == pad.note);
        }
        if (! notes.items.empty())
            m.addSubmenu ("Octave " + juce::String (octave), std::move (notes));
    }
    return m;
}

MenuDescription behaviourMenu (const SeqStep& pad)
{
    using namespace StepMenu;
    const bool isStutter = pad.behaviour == StepBehaviour::stutter;

    MenuDescription stutter;
    // Stutter offers 2x to 8x. An item is ticked only for a stutter step with that exact count,
    // and the submenu itself is ticked for any stutter step.
    for (int k = 2; k <= maxStutterInMenu; ++k)
        stutter.add (juce::String (k) + "x", stutterBase + k, isStutter && pad.stutterCount == k);

    MenuDescription m;
    m.add ("Normal", behaviourNormal, pad.behaviour == StepBehaviour::normal);
    m.add ("Shift (Swing)", behaviourShift, pad.behaviour == StepBehaviour::shift);
    m.addSubmenu ("Stutter", std::move (stutter), isStutter);
    m.add ("Snag (Hold)", behaviourSnag, pad.behaviour == StepBehaviour::snag);
    m.add ("Skip", behaviourSkip, pad.behaviour == StepBehaviour::skip);
    // Algo cannot be chosen: the item only shows, ticked, for a step that holds it from a file.
    if (pad.behaviour == StepBehaviour::algo)
        m.add ("Algo (Coming Soon)", behaviourAlgo, true, false);
    return m;
}

MenuDescription octaveMenu (const SeqStep& pad)
{
    MenuDescription m;
    for (int o = -4; o <= 4; ++o)
        m.add ((o >= 0 ? "+" : "") + juce::String (o), StepMenu::octaveBase + o, pad.octave == o);
    return m;
}
}

namespace StepMenu
{
int envelopeItemId (int envelope, int value)
{
    // Clamping means an out-of-range envelope or value still yields the nearest valid id.
    envelope = juce::jlimit (0, numEnvelopes - 1, envelope);
    value = juce::jlimit (0, maxPercent, value);
    // Value 100 has its own id: base + 100 would be the next envelope's 0.
    return value == maxPercent ? envelopeFullBase + envelope : attackBase + envelope * envelopeStride + value;
}

// Each ramp owns a block of rampStride ids starting at panRampBase. Out-of-range ramp indices
// clamp to the first or last block.
int rampItemBase (int ramp) { return panRampBase + juce::jlimit (0, StepRamp::count - 1, ramp) * rampStride; }

int getEnvelope (const SeqStep& pad, int envelope)
{
    switch (envelope)
    {
        case 0: return pad.attack;
        case 1: return pad.decay;
        case 2: return pad.sustain;
        // Any index other than 0..2 reads release.
        default: return pad.release;
    }
}

void setEnvelope (SeqStep& pad, int envelope, int value)
{
    value = juce::jlimit (0, maxPercent, value);
    switch (envelope)
    {
        case 0: pad.attack = value; break;
        case 1: pad.decay = value; break;
        case 2: pad.sustain = value; break;
        case 3: pad.release = value; break;
        // Unlike getEnvelope, an index outside 0..3 changes nothing.
        default: break;
    }
}

void copyStep (const SeqStep& pad, StepClipboard& clipboard)
{
    // Only pattern fields go to the clipboard, and the flag then allows pasting.
    clipboard.data.copyPatternFrom (pad);
    clipboard.valid = true;
}

bool pasteStep (SeqStep& pad, const StepClipboard& clipboard)
{
    if (! clipboard.valid)
        return false;
    // The pad's on/off state is saved and restored around the copy, so pasting never switches a
    // pad on or off.
    const bool wasActive = pad.active;
    pad.copyPatternFrom (clipboard.data);
    pad.active = wasActive;
    return true;
}

void resetStep (SeqStep& pad)
{
    const bool wasActive = pad.active;
    // Reset returns pattern fields to the pad defaults but, as with paste, keeps whether the pad
    // is on.
    pad.copyPatternFrom (SeqStep::padDefaults());
    pad.active = wasActive;
}

MenuDescription describe (const SeqStep& pad, const KeyLock& keyLock, bool clipboardValid)
{
    MenuDescription m;
    m.addSubmenu ("Note", noteMenu (pad, keyLock));
    m.addSubmenu ("Behavior", behaviourMenu (pad));
    m.addSubmenu ("Octave Offset", octaveMenu (pad));
    m.addSeparator();
    m.add (bracketed ("Pan...", panText (pad.pan)), panEditor);
    m.addSubmenu (bracketed ("Velocity", juce::String (pad.velocity)),
                  tensWithCurrent (pad.velocity, [] (int v) { return velocityBase + v; }));
    m.addSeparator();

    for (int e = 0; e < numEnvelopes; ++e)
    {
        const int value = getEnvelope (pad, e);
        auto sub = tensWithCurrent (value, [e] (int v) { return envelopeItemId (e, v); });
        // Envelope e pairs with ramp slot StepRamp::attack + e, both for reading its state and for
        // the ids its OverTime submenu uses.
        const auto& ramp = pad.ramps[(size_t) (StepRamp::attack + e)];
        sub.addSeparator();
        sub.addSubmenu (bracketed ("OverTime", overTimeState (ramp)), overTimeMenu (ramp, rampItemBase (StepRamp::attack + e)));
        m.addSubmenu (bracketed (envelopeNames[(size_t) e], juce::String (value)), std::move (sub));
    }

    const auto& panRamp = pad.ramps[StepRamp::pan];
    m.addSubmenu (bracketed ("Pan OverTime", overTimeState (panRamp)), overTimeMenu (panRamp, rampItemBase (StepRamp::pan)));

    m.addSeparator();
    m.add ("Copy", copy);
    // Paste is enabled only with a valid clipboard. The Current item below is a disabled label
    // showing the step's sounding note.
    m.add ("Paste", paste, false, clipboardValid);
    m.add ("Clear (Reset to Default)", clear);
    m.addSeparator();
    m.add ("Current: " + Scales::noteName (pad.soundingNote()), current, false, false);
    return m;
}

Result apply (int id, SeqStep& pad, StepClipboard& clipboard)
{
    // Checks run in this order, and the first matching range wins.
    if (inRange (id, noteBase, noteBase + 127))
    {
        // Note ids cover 0..127 directly, so noteBase + 60 sets note 60.
        pad.note = id - noteBase;
        return Result::changed;
    }
    if (id == behaviourNormal || id == behaviourShift || id == behaviourSnag || id == behaviourSkip)
    {
        pad.behaviour = id == behaviourNormal ? StepBehaviour::normal
                      : id == behaviourShift  ? StepBehaviour::shift
                      : id == behaviourSnag   ? StepBehaviour::snag
                                              : StepBehaviour::skip;
        return Result::changed;
    }
    // The repeat count is the offset, so stutterBase + 4 sets stutter with four repeats.
    if (inRange (id, stutterBase + 2, stutterBase + 10))
    {
        pad.behaviour = StepBehaviour::stutter;
        pad.stutterCount = id - stutterBase;
        return Result::changed;
    }
    // Octave ids sit on both sides of octaveBase, so octaveBase - 2 sets -2.
    if (inRange (id, octaveBase - 4, octaveBase + 4))
    {
        pad.octave = id - octaveBase;
        return Result::changed;
    }
    if (inRange (id, velocityBase, velocityBase + maxPercent))
    {
        pad.velocity = id - velocityBase;
        return Result::changed;
    }
    if (id == panEditor)
        return Result::openPanEditor;
    if (id == copy)
    {
        copyStep (pad, clipboard);
        return Result::copied;
    }
    if (id == paste)
        return pasteStep (pad, clipboard) ? Result::changed : Result::none;
    if (id == clear)
    {
        resetStep (pad);
        return Result::changed;
    }
    // Inside the envelope block, offset = envelope x envelopeStride + value. Division gives the
    // envelope and the remainder gives the value, while 100 arrives through the separate full
    // block below.
    if (inRange (id, attackBase, attackBase + numEnvelopes * envelopeStride - 1))
    {
        const int offset = id - attackBase;
        setEnvelope (pad, offset / envelopeStride, offset % envelopeStride);
        return Result::changed;
    }
    if (inRange (id, envelopeFullBase, envelopeFullBase + numEnvelopes - 1))
    {
        setEnvelope (pad, id - envelopeFullBase, maxPercent);
        return Result::changed;
    }
    // Each ramp's block is tried in turn: the base toggles the ramp, followed by the start, end
    // and duration subranges. Duration offsets 0..3 index the 25..100% table.
    for (int r = 0; r < StepRamp::count; ++r)
    {
        const int base = rampItemBase (r);
        auto& ramp = pad.ramps[(size_t) r];
        if (id == base)
        {
            ramp.enabled = ! ramp.enabled;
            // Ramp edits report rampChanged, a result distinct from changed.
            return Result::rampChanged;
        }
        if (inRange (id, base + rampStartOffset, base + rampStartOffset + maxPercent))
        {
            ramp.start = id - (base + rampStartOffset);
            return Result::rampChanged;
        }
        if (inRange (id, base + rampEndOffset, base + rampEndOffset + maxPercent))
        {
            ramp.end = id - (base + rampEndOffset);
            return Result::rampChanged;
        }
        if (inRange (id, base + rampDurationOffset, base + rampDurationOffset + 3))
        {
            ramp.duration = rampDurations[(size_t) (id - (base + rampDurationOffset))];
            return Result::rampChanged;
        }
    }
    // An id that no branch claims returns none.
    return Result::none;
}

juce::String panText (float pan)
{
    // Values within 0.01 of zero read "C". Otherwise the percent is truncated, so -0.255 gives
    // "25L" and 0.5 gives "50R".
    if (pan < -panCentreZone)
        return juce::String ((int) (-pan * 100.0f)) + "L";
    if (pan > panCentreZone)
        return juce::String ((int) (pan * 100.0f)) + "R";
    return "C";
}
}
