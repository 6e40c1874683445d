#pragma once

#include <juce_core/juce_core.h>

// zelvora-bench loudness [save DIR | against DIR]: renders every factory preset through the
// built zelvora-render on the riff and the held chord (and the sequence presets on their own
// pattern) and prints each one's momentary-maximum loudness (EBU R128, LUFS) and the spread per
// material. "save" keeps the figures and octave bands; "against" prints how far a change moved
// each preset's loudness and, with that level change taken out, its octave balance (timbre).
void runLoudnessBench (const char* mode, const char* directory);

// zelvora-bench loudness try PRESET [renderer arguments]: one preset's figures on each material,
// its octave bands too, with extra renderer arguments (--set ID=VALUE ...) to try a change.
void runLoudnessTry (const char* preset, const juce::StringArray& extra);
