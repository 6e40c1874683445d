#pragma once

// Message-thread cost of the editor window (needs a display: run under xvfb-run).
void runEditorBench();
