#pragma once

// The whole processor (voices, effects, master chain, limiter) at 48 kHz stereo, 256-sample
// blocks, as a host drives it: an idle instrument, eight held saw notes at unison 1 and 8,
// and the eight-note chord through the 2x path, each with the engine's shortcuts on and off. Run one row alone, e.g. under perf, with
// zelvora-bench processor "unison 8".
// With `only`, just the rows whose name contains it; with `onlyShortcutsOn`, only the first
// column, so a profile holds the engine as it runs (zelvora-bench processor "unison 1" on).
void runProcessorBench (const char* only = nullptr, bool onlyShortcutsOn = false);
