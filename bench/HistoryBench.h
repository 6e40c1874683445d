#pragma once

// The undo history on the message thread: what recording one knob gesture adds to the gesture,
// what undoing (and redoing) a preset load costs, and what a hundred preset loads keep against
// the history's memory budget.
void runHistoryBench();
