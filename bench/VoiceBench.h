#pragma once

// Voice engine performance: the pool of eight voices alone (no effects or master chain) at
// 48 kHz stereo, 256-sample blocks, saw waves; prints ns per sample and % of one core for an
// idle instrument and for notes x unison from 1 x 1 to 8 x 8, at 1x and 2x, and how the
// cost grows with the number of sounding oscillator pairs.
void runVoiceBench();
