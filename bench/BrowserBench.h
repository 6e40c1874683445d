#pragma once

// The preset browser with a large user folder (64 factory and 2,000 user presets): opening the
// panel, one keystroke's filtering, the background scan and the longest message-thread task
// while it runs.
void runBrowserBench();
