#pragma once

#include "master/BlockPeakHold.h"
#include "master/HealthEvent.h"
#include "master/LockFreeQueue.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// Grades the output block by block: classifies each block (limiting, clip, spike), keeps a
// 0..100 score, records notable blocks for ten minutes and, while continuous logging is on,
// logs a line every 50 blocks. The audio thread only fills lock-free queues; a background
// writer moves events into the list the message thread reads and appends log lines to
// "continuous.log" in the debug folder, rolling it over to "continuous.log.1" when it reaches
// its size cap. The writer sleeps while no audio comes; while blocks come it looks four times a
// second by itself, so the audio thread only wakes it to start (or when a queue fills).
//
// A peak spike is judged against the signal's own envelope, not against the block before: a
// block jumps when its peak is more than 6 dB above the loudest block of the last 60 ms (longer
// than one period of any note down to 20 Hz, so a low note's block peaks swinging with its
// waveform stay inside the envelope), or above -60 dB when it was quieter. A jump is a spike when
// everything in the 60 ms after it falls back by more than 6 dB and by most of its rise (a click,
// a burst that dies at once; blocks ending in its first 3 ms could hold its own tail and do not
// count); when the level stays up or comes back, as a plucked note's does even while it dies away,
// it was an onset and keeps its own type. A jump therefore waits to be graded, and the
// blocks behind it wait with it, so events stay in order. A jump joins the envelope only once it
// proved to be an onset, so a click never raises the level the next one is measured against.
// Clicks repeating closer together than the hold read as part of the signal, as the teeth of a
// pulse wave do.
class HealthMonitor
{
public:
    static constexpr int logEveryBlocks = 50;
    static constexpr int normalEventEveryBlocks = 60;
    static constexpr juce::int64 eventWindowMs = 600000;
    static constexpr int reservedEvents = 36000;
    static constexpr int eventQueueCapacity = 8192;
    static constexpr int logQueueCapacity = 1024;
    static constexpr juce::int64 maxLogBytes = 1024 * 1024;
    static constexpr std::chrono::milliseconds writerLookInterval { 250 };
    static constexpr float spikeJumpDb = 6.0f;
    static constexpr float spikeFloorDb = -60.0f;
    static constexpr double envelopeHoldMs = 60.0;
    static constexpr double fallBackMs = 60.0;
    static constexpr double tailGraceMs = 3.0;
    static constexpr int maxHeldBack = 1024; // blocks waiting behind a jump; a full queue means it fell back

    static constexpr const char* continuousLogName = "continuous.log";
    static constexpr const char* previousLogName = "continuous.log.1";
    static constexpr const char* jsonSnapshotName = "health_log.json";

    // The user's application-data folder / "ZELVORA" / "Diagnostics".
    static juce::File defaultDebugFolder();

    HealthMonitor();

    // The folder is created when missing; if it cannot be, nothing is ever written.
    // Without the writer thread, collectPending() does its work (for tests and tools).
    explicit HealthMonitor (const juce::File& debugFolder, bool runWriterThread = true);
    ~HealthMonitor();

    // The sample rate the block lengths of update (..., numSamples) are counted in.
    void prepare (double sampleRate) noexcept;

    // Audio thread, once per block: output peak (linear), limiter gain (linear), pre-limiter peak
    // (linear). With the block's length the spike rule measures time on the signal; without it,
    // on the clock (the same while playing live, and longer stretches of signal when rendering
    // faster than real time).
    void update (float outputPeak, float limiterGain, float preLimiterPeak, int numSamples) noexcept;
    void update (float outputPeak, float limiterGain, float preLimiterPeak) noexcept;
    // A block that ends at timeMs, which is both its event time and its place on the signal.
    void updateAt (juce::int64 timeMs, float outputPeak, float limiterGain, float preLimiterPeak) noexcept;

    // Any thread, the audio thread included (atomics).
    int getHealthScore() const noexcept { return score.load (std::memory_order_relaxed); }
    // The lowest score since the monitor was created.
    int getLowestHealthScore() const noexcept { return lowestScore.load (std::memory_order_relaxed); }
    int getHeavyLimitingCount() const noexcept { return heavyLimitingCount.load (std::memory_order_relaxed); }
    int getPeakSpikeCount() const noexcept { return peakSpikeCount.load (std::memory_order_relaxed); }
    int getPotentialClipCount() const noexcept { return potentialClipCount.load (std::memory_order_relaxed); }
    float getLastOutputPeakDb() const noexcept { return lastOutputPeakDb.load (std::memory_order_relaxed); }
    float getLastGainReductionDb() const noexcept { return lastGainReductionDb.load (std::memory_order_relaxed); }
    float getLastPreLimiterDb() const noexcept { return lastPreLimiterDb.load (std::memory_order_relaxed); }
    bool isLoggingEnabled() const noexcept { return loggingEnabled.load (std::memory_order_relaxed); }

    // Message thread. Turning logging on starts a fresh "continuous.log".
    void setLoggingEnabled (bool shouldLog);

    // Message thread or writer: moves queued events into the list and writes queued log lines.
    void collectPending();

    // Message thread: a copy of the ten-minute event list, oldest first, and its size.
    std::vector<HealthEvent> getEvents() const;
    int getNumEvents() const;
    HealthSummary getSummary() const;

    // Message thread: the diagnostic files. Both report whether the file was written.
    bool exportCsv (const juce::File& target);
    bool saveJsonSnapshot();

    // Empty when the debug folder could not be created.
    juce::File getDebugFolder() const { return folderUsable ? debugFolder : juce::File(); }
    juce::File getContinuousLogFile() const { return debugFolder.getChildFile (continuousLogName); }
    juce::File getPreviousLogFile() const { return debugFolder.getChildFile (previousLogName); }

    // How often the writer thread has woken up (for checking that it sleeps while idle).
    int getWriterWakeCount() const noexcept { return writerWakes.load (std::memory_order_relaxed); }
    // How often the audio thread has woken the writer (once when blocks start to come).
    int getAudioWakeCount() const noexcept { return audioWakes.load (std::memory_order_relaxed); }

private:
    struct LogRecord
    {
        juce::int64 timeMs;
        float peakDb, gainReductionDb, preLimiterDb;
        int health;
    };

    struct GradedBlock
    {
        juce::int64 timeMs;
        float peakDb, gainReductionDb, preLimiterDb;
        int type;
    };

    juce::int64 elapsedMs() const noexcept;
    double elapsedMsPrecise() const noexcept;
    void grade (juce::int64 timeMs, double startMs, double endMs, float outputPeak, float limiterGain,
                float preLimiterPeak) noexcept;
    void resolveJump (bool fellBack) noexcept;
    void finishBlock (const GradedBlock& block) noexcept;
    void wakeWriter() noexcept;
    void drainLog();
    void drainEvents();
    void writerLoop();

    const juce::File debugFolder;
    bool folderUsable = false;
    const std::chrono::steady_clock::time_point startTime;

    // Audio-thread state.
    int blockCounter = 0;
    double sampleRate = 44100.0;
    double signalClockMs = 0.0; // where the last block ended
    bool clockStarted = false;
    BlockPeakHold envelope { envelopeHoldMs, spikeFloorDb };
    GradedBlock jumpBlock {};
    float jumpReferenceDb = spikeFloorDb; // the envelope it jumped from
    double jumpStartMs = 0.0, jumpEndMs = 0.0;
    bool jumpPending = false;
    std::array<GradedBlock, maxHeldBack> heldBack {};
    int numHeldBack = 0;

    std::atomic<int> score { 100 }, lowestScore { 100 };
    std::atomic<int> heavyLimitingCount { 0 }, peakSpikeCount { 0 }, potentialClipCount { 0 };
    std::atomic<float> lastOutputPeakDb { -60.0f }, lastGainReductionDb { 0.0f }, lastPreLimiterDb { -60.0f };
    std::atomic<bool> loggingEnabled { true };

    LockFreeQueue<HealthEvent> eventQueue { eventQueueCapacity };
    LockFreeQueue<LogRecord> logQueue { logQueueCapacity };

    // Consumer side: one mutex per queue keeps each queue single-consumer.
    mutable std::mutex eventsMutex;
    std::vector<HealthEvent> events;
    std::mutex logMutex;
    bool truncatePending = true;

    std::mutex wakeMutex;
    std::condition_variable wake;
    bool stopWriter = false;
    std::atomic<bool> writerWork { false }, writerAsleep { false };
    std::atomic<std::uint32_t> blocksGraded { 0 }; // audio thread writes, the writer reads
    std::atomic<int> writerWakes { 0 }, audioWakes { 0 };
    std::thread writer;
};
