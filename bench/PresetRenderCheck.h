#pragma once

// The six factory presets rendered twice, with the engine's shortcuts (idle skip, steady
// control, shared oscillator registers) on and off, and the largest difference in dB: the
// shortcuts save time, not sound. Run with: zelvora-bench presets
void runPresetRenderCheck();
