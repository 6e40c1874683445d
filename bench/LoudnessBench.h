#pragma once

#include <juce_core/juce_core.h>

// zelvora-bench loudness: renders every factory preset in-process (as zelvora-render plays it)
// on the riff, the held E2 B2 E3 chord, a walk from C1 to C4, a held A1 and (Sequence presets)
// its own pattern, and prints one line per preset: its loudest momentary loudness (EBU R128,
// LUFS) on each material, the peaks before the limiter, the lowest health, its category's
// figure and tags; then the loudness spread and the closest pair of sounds.
void runLoudnessBench (const char* mode, const char* directory);

// zelvora-bench loudness try PRESET|FILE [PRESET|FILE ...]: the same lines for the presets or
// preset files named, to design and level a sound before it joins the library.
void runLoudnessTry (const char* preset, const juce::StringArray& extra);
