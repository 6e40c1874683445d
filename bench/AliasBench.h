#pragma once

// Folded partials, measured as a musician hears them: a held note per shape and note, hard sync
// off and on (osc 2 heard, 25 cents above osc 1), "2x HQ" off, 48 kHz. Figures in dB under the
// fundamental, for the oscillators alone, the voice pool (filter open, no drive) and the
// plug-in's output, the last two with the drive and shaper at twice the rate and plain.
void runAliasBench();
