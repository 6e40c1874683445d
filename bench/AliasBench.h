#pragma once

// The oscillators' folded partials, measured as a musician hears them: a held note of the voice
// pool (filter open, no drive, one unison voice, "2x HQ" off, 48 kHz), per shape and note, with
// hard sync off and on (osc 2 heard, 25 cents above osc 1). Figures in dB under the fundamental.
void runAliasBench();
