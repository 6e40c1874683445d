#pragma once

// The output meter's cost: what publishing the block peaks and RMS adds to every audio block
// (48 kHz stereo, 256-sample blocks), and what one display frame of the meter costs to read them.
void runMeterBench();
