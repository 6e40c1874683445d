#pragma once

// The sequencer's cost on the audio thread at 48 kHz / 256: a playing pattern (every
// behaviour, MIDI-delay echoes, ramps on every step, recorded values and step sounds) through
// processBlock, against the same patch playing the very same notes as host MIDI; and the step
// player alone.
void runSequencerBench();
