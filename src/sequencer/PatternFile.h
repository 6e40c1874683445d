#pragma once

#include "sequencer/SequencerModel.h"

// A small text format for patterns, until preset files exist. One statement per line; '#' starts
// a comment; words are separated by spaces; keywords are case-insensitive.
//
//   bpm 128                     tempo, 20..300
//   division 1/16               1/4 1/8 1/16 1/32 1/8T 1/16T
//   cut step on                 note cut on each step (mono); "cut loopend on" cuts at the loop end
//   keylock D# Minor Pent       key lock on with key and scale name; "keylock off"
//   bankloop A 3                loop banks A->B->C (2..4 banks); "bankloop off"
//   autoadvance 2               advance to the next bank every 2 loops (0 off);
//   autoadvance 4 probability 0.5     ... only with that probability at each due loop end
//   param midiDelay 40          any parameter, plain value in its own units
//   bank B loop 12              the step lines that follow belong to bank B (loop length 1..16);
//                               a bank named here starts from empty steps
//   step 1 C2 vel=100           step 1..16, note as a name (C2, D#3, Eb1, C-1) or MIDI number
//   current B                   the bank that is current when playback starts (default A)
//   fx distortion on mix=0.7 pan=-0.2 pitch=0    an FX web effect by name or index 0..11
//                               (reverb delay distortion halftime width stretch stutter flanger
//                               bitcrush freqshift ringmod tapestop), on or off, with its mix,
//                               pan and pitch
//   fxmaster mix=0.8 pan=0      the web's master mix and pan
//   wire distortion flanger     one connection of the web; "wire off" removes them all
//
// Step attributes (key=value, any order): vel=0..100, oct=-4..4, pan=-1..1,
// beh=normal|shift|stutter|snag|skip, stutter=2..8 (behaviour Stutter with that count),
// att= dec= sus= rel= (0..100), ramp=pan|att|dec|sus|rel:start:end:duration (repeatable;
// start and end 0..100, duration 0.25|0.5|0.75|1), knob=ID:VALUE (a recorded knob value,
// normalised 0..1; repeatable), and the word "off" for a step that is stored but not played.
// A step line without "off" is active.
//
// Example:
//   bpm 124
//   division 1/16
//   bank A loop 8
//   step 1 C2 vel=100
//   step 3 C2 vel=70 beh=shift
//   step 5 D#2 stutter=3
//   step 7 G1 beh=snag ramp=att:10:80:1
namespace PatternFile
{
    struct Result
    {
        int statementsApplied = 0;
        juce::StringArray problems;   // "line N: ..." for every line that was skipped
    };

    // Applies the text to the model (and its `param` lines through the host). Lines that cannot
    // be read are skipped and reported; everything else is applied.
    Result load (const juce::String& text, SequencerModel& model, SequencerHost& host);

    // The model's banks and settings in the same format (the pads are committed first).
    juce::String write (SequencerModel& model);

    // "C4" = 60; accepts sharps, flats and plain MIDI numbers. -1 when unreadable.
    int parseNote (const juce::String& text);
}
