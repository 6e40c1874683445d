#pragma once

// FX web performance: prints ns per sample and % of one core at 48 kHz, stereo,
// 256-sample blocks, for the whole web and for each effect alone.
void runFxWebBench();
