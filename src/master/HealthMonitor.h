#pragma once

#include "master/HealthEvent.h"
#include "master/LockFreeQueue.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// Grades the output block by block: classifies each block (limiting, clip, spike), keeps a
// 0..100 score, records notable blocks for ten minutes and, while continuous logging is on,
// logs a line every 50 blocks. The audio thread only fills lock-free queues; a background
// writer, asleep until there is something to move, moves events into the list the message
// thread reads and appends log lines to "continuous.log" in the debug folder, rolling it over
// to "continuous.log.1" when it reaches its size cap.
//
// A peak spike is a block that jumps more than 6 dB above the previous one and whose next block
// falls back by more than 6 dB and by at least three quarters of the rise (blocks rising one
// after another count as one rise): a note onset, even a short one, leaves the level well above
// where it started and is not a spike. A block that
// jumped is therefore graded one block later, when the next block shows whether the jump held.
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

    // Audio thread, once per block: output peak (linear), limiter gain (linear), pre-limiter peak (linear).
    void update (float outputPeak, float limiterGain, float preLimiterPeak) noexcept;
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
    void finishBlock (const GradedBlock& block) noexcept;
    void wakeWriter() noexcept;
    void drainLog();
    void drainEvents();
    void writerLoop();

    const juce::File debugFolder;
    bool folderUsable = false;
    const std::chrono::steady_clock::time_point startTime;

    // Audio-thread state.
    float previousPreDb = -60.0f;
    int blockCounter = 0;
    GradedBlock jumpBlock {};
    float levelBeforeJumpDb = -100.0f;
    bool previousWasJump = false;
    bool jumpPending = false;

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
    std::atomic<bool> writerWork { false };
    std::atomic<int> writerWakes { 0 };
    std::thread writer;
};
