#pragma once

#include <array>
#include <atomic>

#include "core/OutputMeterFigures.h"

// Everything the processor shares across threads, grouped by who writes it. Each field is one
// word: a reader may see it a block late, never half-written. Nothing here is a lock.

// What the audio thread learned from the host's play head and from incoming MIDI clock.
// Writer: the audio thread (processBlock). Reader: the sequencer model on the message thread,
// through its host; the model takes the three event flags (exchange with false).
struct TransportReport
{
    std::atomic<double> hostBpm { 120.0 };
    std::atomic<bool> hostPlaying { false };
    std::atomic<double> hostPpq { 0.0 };

    std::atomic<double> midiClockBpm { 120.0 };
    std::atomic<bool> midiClockBpmFresh { false };   // set by the first measurement, never cleared
    std::atomic<bool> midiClockTick { false };
    std::atomic<bool> midiStartSeen { false };       // Start or Continue
    std::atomic<bool> midiStopSeen { false };
};

// The sequencer's side of note input. Writers: the sequencer model (message thread) and a
// restore or program change (the host's thread), which sets the stored choice. Reader: the
// audio thread, once per block, for SEQ-mode capture of host notes.
// `clickRequest` is the model's count-in click when no step player places it; the audio thread
// takes it (exchange with false).
struct SequencerLink
{
    static constexpr int freeMode = 0;
    static constexpr int seqMode = 1;

    std::atomic<int> noteInputMode { freeMode };
    std::atomic<bool> clickRequest { false };
};

// The window's output switches ("DClk", "DZip", "Safe", the limiter mode, "2x HQ").
// Writers: the window's controls (message thread) and a restore (the host's thread); the last
// write wins. Reader: the audio thread, once per block; "2x HQ" is applied at the start of a block.
struct OutputSwitches
{
    std::atomic<bool> deClickOn { false };
    std::atomic<bool> deZipOn { false };
    std::atomic<bool> safeOn { false };
    std::atomic<int> limiterMode { 1 };
    std::atomic<bool> oversample2x { false };
};

// What the audio thread reports about each block it rendered.
// Writer: the audio thread. Readers: the window's meters (message thread), tests and benches.
struct AudioReport
{
    std::atomic<double> cpuLoadPercent { 0.0 };             // smoothed, percent of the block's time
    std::array<std::atomic<float>, 2> outputPeak { { 0.0f, 0.0f } };   // last block, per channel
    std::atomic<float> preLimiterPeak { 0.0f };             // after the master volume
    OutputMeterFigures outputMeter;                         // peaks since the meter's last look, RMS, clip
};
