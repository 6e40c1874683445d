#pragma once

#include "sequencer/KeyLock.h"
#include "sequencer/MenuDescription.h"
#include "sequencer/SeqStep.h"

// The step clipboard: every editable field of a step except its active state.
struct StepClipboard
{
    SeqStep data;
    bool valid = false;
};

// Edits of one step pad chosen from its right-click menu, by item id.
namespace StepMenu
{
    inline constexpr int noteBase = 1000;          // + note 0..127
    inline constexpr int behaviourNormal = 2000;
    inline constexpr int behaviourShift = 2001;
    inline constexpr int stutterBase = 2000;       // + count 2..10
    inline constexpr int behaviourSnag = 2011;
    inline constexpr int behaviourSkip = 2012;
    inline constexpr int behaviourAlgo = 2099;     // shown disabled
    inline constexpr int octaveBase = 3004;        // + octave -4..+4
    inline constexpr int velocityBase = 4000;      // + velocity 0..100
    inline constexpr int panEditor = 5000;
    inline constexpr int copy = 6000;
    inline constexpr int paste = 6001;
    inline constexpr int clear = 6002;
    inline constexpr int attackBase = 7000;        // + value 0..99; decay 7100, sustain 7200, release 7300
    inline constexpr int envelopeStride = 100;
    inline constexpr int envelopeFullBase = 7400;  // value 100: 7400 attack .. 7403 release
    inline constexpr int panRampBase = 8000;       // then attack 9000, decay 10000, sustain 11000, release 12000
    inline constexpr int rampStride = 1000;
    inline constexpr int rampStartOffset = 100;    // + 0..100
    inline constexpr int rampEndOffset = 300;      // + 0..100
    inline constexpr int rampDurationOffset = 501; // + 0..3 for 25 % .. 100 %
    inline constexpr int current = 9999;           // disabled "Current: ..." line

    // Envelope index 0 attack, 1 decay, 2 sustain, 3 release.
    int envelopeItemId (int envelope, int value);
    int rampItemBase (int ramp);   // StepRamp index

    enum class Result
    {
        none,            // nothing changed
        changed,         // the pad changed: repaint it
        rampChanged,     // a ramp changed (nothing to repaint)
        copied,          // the clipboard was filled
        openPanEditor    // show the pan editor for this pad
    };

    // The menu of one pad: every field with its current value ticked. With key lock on, the
    // "Note" submenu lists only scale notes and leaves out octaves that have none.
    MenuDescription describe (const SeqStep& pad, const KeyLock& keyLock, bool clipboardValid);

    Result apply (int id, SeqStep& pad, StepClipboard& clipboard);

    void copyStep (const SeqStep& pad, StepClipboard& clipboard);
    bool pasteStep (SeqStep& pad, const StepClipboard& clipboard);   // false when the clipboard is empty
    void resetStep (SeqStep& pad);                                    // "Clear (Reset to Default)"

    int getEnvelope (const SeqStep& pad, int envelope);
    void setEnvelope (SeqStep& pad, int envelope, int value);         // clamped 0..100

    // "40L", "C", "25R"
    juce::String panText (float pan);
}
