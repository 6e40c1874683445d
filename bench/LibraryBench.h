#pragma once

// The factory library's costs: what it adds to constructing an instance, the first reads of its
// list and descriptions, a factory preset's load on the message thread, and its embedded size.
void runLibraryBench();
