#pragma once

// The six factory presets rendered twice, with the engine's shortcuts (idle skip, steady
// control, shared oscillator registers) on and off, and the largest difference in dB: the
// shortcuts save time, not sound. Run with: zelvora-bench presets
// A change to the engine is checked against the renders before it:
//   zelvora-bench presets save DIR      (before the change: one file per preset)
//   zelvora-bench presets against DIR   (after it: the largest difference to those files)
void runPresetRenderCheck (const char* mode = nullptr, const char* directory = nullptr);
