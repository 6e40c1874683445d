#pragma once

// What per-note values (NoteValues: CLAP note expressions and modulation of single notes) cost the
// pool of eight voices: eight held notes with them switched off (the pool before they existed),
// on and unused, held, and modulated anew every block (beside the same movement of the shared
// knobs, for comparison), at 48 kHz in 256-sample blocks; the rows take turns in one run, and each
// is given against the pool without them.
void runNoteValuesBench();
