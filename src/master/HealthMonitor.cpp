/*
 * Grades blocks on the audio thread and passes the results to a writer thread through lock-free
 * queues. Each update call leads to grade, which classifies the block and compares it with a
 * peak-hold envelope of recent pre-limiter levels. grade either holds back a jump until later
 * blocks show whether it fell back, or hands blocks to finishBlock. finishBlock updates the score
 * and the counters and queues event and log records. The writer thread, or a direct
 * collectPending, moves events into a ten-minute list and appends log lines to the file, with each
 * queue's consumer side under its own mutex.
 */
#include "master/HealthMonitor.h"
#include "master/HealthReport.h"
#include "master/MasterMath.h"

#include <locale>
#include <sstream>

namespace
{
constexpr float clipLevel = 0.99f;
constexpr float heavyDb = -6.0f, moderateDb = -3.0f, lightDb = -1.0f;
constexpr float spikeFallShare = 0.75f; // a spike falls back by most of its rise, a plucked note does not
constexpr int maxScore = 100;

// Score change per finished block, clamped to 0..100 by finishBlock: from 100, one potential clip
// gives 85, and 15 normal blocks bring the score back.
int scoreStep (int type)
{
    switch (type)
    {
        case HealthEvent::normal:           return 1;
        case HealthEvent::lightLimiting:    return 0;
        case HealthEvent::moderateLimiting: return -2;
        case HealthEvent::heavyLimiting:    return -5;
        case HealthEvent::peakSpike:        return -10;
        case HealthEvent::potentialClip:    return -15;
        default:                            return 0;
    }
}
}

juce::File HealthMonitor::defaultDebugFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("ZELVORA")
        .getChildFile ("Diagnostics");
}

HealthMonitor::HealthMonitor() : HealthMonitor (defaultDebugFolder(), true) {}

HealthMonitor::HealthMonitor (const juce::File& folder, bool runWriterThread)
    : debugFolder (folder), startTime (std::chrono::steady_clock::now())
{
    // A default File means no folder, so folderUsable stays false and no file is written.
    if (debugFolder != juce::File())
    {
        if (! debugFolder.isDirectory())
            debugFolder.createDirectory();
        folderUsable = debugFolder.isDirectory();
    }

    events.reserve ((size_t) reservedEvents);

    // The thread starts last, after every member it uses has been constructed.
    if (runWriterThread)
        writer = std::thread ([this] { writerLoop(); });
}

HealthMonitor::~HealthMonitor()
{
    if (writer.joinable())
    {
        {
            // stopWriter is set under wakeMutex so the writer cannot miss it between checking its
            // predicate and waiting.
            std::lock_guard<std::mutex> lock (wakeMutex);
            stopWriter = true;
        }
        wake.notify_all();
        writer.join();
    }
    // A last drain picks up whatever was queued after the writer's final pass.
    collectPending();
}

juce::int64 HealthMonitor::elapsedMs() const noexcept
{
    return (juce::int64) std::chrono::duration_cast<std::chrono::milliseconds> (
               std::chrono::steady_clock::now() - startTime).count();
}

double HealthMonitor::elapsedMsPrecise() const noexcept
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - startTime).count();
}

void HealthMonitor::prepare (double newSampleRate) noexcept
{
    // Non-positive rates are ignored, keeping the previous rate (44.1 kHz at first).
    if (newSampleRate > 0.0)
        sampleRate = newSampleRate;
}

void HealthMonitor::update (float outputPeak, float limiterGain, float preLimiterPeak, int numSamples) noexcept
{
    const double start = signalClockMs;
    // The block starts where the last one ended and lasts its length: 512 samples at 48 kHz span
    // 10.667 ms.
    const double end = start + 1000.0 * std::max (0, numSamples) / sampleRate;
    grade (elapsedMs(), start, end, outputPeak, limiterGain, preLimiterPeak);
}

void HealthMonitor::update (float outputPeak, float limiterGain, float preLimiterPeak) noexcept
{
    const double now = elapsedMsPrecise();
    // The first call has no previous end, so its block starts at now. The end never moves back
    // behind the signal clock.
    grade ((juce::int64) now, clockStarted ? signalClockMs : now, std::max (now, signalClockMs), outputPeak,
           limiterGain, preLimiterPeak);
}

void HealthMonitor::updateAt (juce::int64 timeMs, float outputPeak, float limiterGain, float preLimiterPeak) noexcept
{
    const auto t = (double) timeMs;
    grade (timeMs, clockStarted ? signalClockMs : t, std::max (t, signalClockMs), outputPeak, limiterGain,
           preLimiterPeak);
}

void HealthMonitor::grade (juce::int64 timeMs, double startMs, double endMs, float outputPeak, float limiterGain,
                           float preLimiterPeak) noexcept
{
    // The signal clock advances before any spike logic, so the next block starts where this one
    // ends.
    signalClockMs = endMs;
    clockStarted = true;
    // A plain load and store suffice because only the audio thread writes this count.
    blocksGraded.store (blocksGraded.load (std::memory_order_relaxed) + 1, std::memory_order_relaxed);

    const float peakDb = master::toDbFloored (outputPeak);
    const float grDb = master::toDbFloored (limiterGain);
    const float preDb = master::toDbFloored (preLimiterPeak);
    lastOutputPeakDb.store (peakDb, std::memory_order_relaxed);
    lastGainReductionDb.store (grDb, std::memory_order_relaxed);
    lastPreLimiterDb.store (preDb, std::memory_order_relaxed);

    int type = HealthEvent::normal;
    // A pre-limiter clip outranks any limiting grade. grDb is negative while limiting: a gain of
    // 0.4 is about -8 dB, which counts as heavy.
    if (preLimiterPeak > clipLevel)
        type = HealthEvent::potentialClip;
    else if (grDb < heavyDb)
        type = HealthEvent::heavyLimiting;
    else if (grDb < moderateDb)
        type = HealthEvent::moderateLimiting;
    else if (grDb < lightDb)
        type = HealthEvent::lightLimiting;
    const GradedBlock graded { timeMs, peakDb, grDb, preDb, type };

    // A jump whose whole aftermath stayed down fell straight back; its level coming back proves
    // an onset (a short transient's own tail does not count).
    if (jumpPending && startMs >= jumpEndMs + fallBackMs)
        resolveJump (true);
    // An onset once a block ends at least 3 ms after the jump and its level has not fallen far.
    // For a jump from -30 to -10 dB, a block at -22 dB counts because -22 > -10 - 0.75 × 20 = -25.
    if (jumpPending && endMs >= jumpEndMs + tailGraceMs
        && (preDb >= jumpBlock.preLimiterDb - spikeJumpDb
            || preDb > jumpBlock.preLimiterDb - spikeFallShare * (jumpBlock.preLimiterDb - jumpReferenceDb)))
        resolveJump (false);

    // The loudest level of the 60 ms before the block starts, never below -60 dB: a block at -50
    // dB after silence jumps by 10 dB.
    float reference = envelope.maxBefore (startMs);
    const bool jumped = preDb - reference > spikeJumpDb;
    // A louder jump while one waits: the level went on rising, so the first was an onset.
    if (jumped && jumpPending && preDb > jumpBlock.preLimiterDb + spikeJumpDb)
    {
        resolveJump (false);
        // Read again after the onset joined the envelope, so a new jump records the raised
        // reference.
        reference = envelope.maxBefore (startMs);
    }

    if (jumped && ! jumpPending)
    {
        // The jump block is neither finished nor added to the envelope yet; it waits to be
        // resolved.
        jumpBlock = graded;
        jumpReferenceDb = reference;
        jumpStartMs = startMs;
        jumpEndMs = endMs;
        jumpPending = true;
        return;
    }

    // Blocks that do not jump join the envelope at once, even while they wait behind a jump.
    envelope.add (startMs, endMs, preDb);
    if (! jumpPending)
    {
        finishBlock (graded);
        return;
    }
    // The held-back array is full: the jump is settled as a spike so the memory stays fixed and
    // the order is kept.
    if (numHeldBack == maxHeldBack)
    {
        resolveJump (true);
        finishBlock (graded);
        return;
    }
    heldBack[(size_t) numHeldBack++] = graded;
}

void HealthMonitor::resolveJump (bool fellBack) noexcept
{
    // A spike outranks every other type; an onset keeps its own and joins the envelope.
    if (fellBack)
        jumpBlock.type = HealthEvent::peakSpike;
    else
        envelope.add (jumpStartMs, jumpEndMs, jumpBlock.preLimiterDb);
    jumpPending = false;

    // The jump finishes first and then each held-back block in arrival order, so events stay in
    // time order.
    finishBlock (jumpBlock);
    for (int i = 0; i < numHeldBack; ++i)
        finishBlock (heldBack[(size_t) i]);
    numHeldBack = 0;
}

void HealthMonitor::finishBlock (const GradedBlock& b) noexcept
{
    // The score is written only here, so a load and store suffice for the readers on other
    // threads.
    const int newScore = juce::jlimit (0, maxScore, score.load (std::memory_order_relaxed) + scoreStep (b.type));
    score.store (newScore, std::memory_order_relaxed);
    if (newScore < lowestScore.load (std::memory_order_relaxed))
        lowestScore.store (newScore, std::memory_order_relaxed);

    ++blockCounter;
    bool queued = false;

    // blockCounter counts finished blocks, so blocks held behind a jump count when they finish.
    if (loggingEnabled.load (std::memory_order_relaxed) && blockCounter % logEveryBlocks == 0)
        queued = logQueue.push ({ b.timeMs, b.peakDb, b.gainReductionDb, b.preLimiterDb, newScore }) || queued; // a full queue drops the line

    // Non-normal blocks are always queued; normal ones only every 60th block.
    if (b.type != HealthEvent::normal || blockCounter % normalEventEveryBlocks == 0)
        queued = eventQueue.push ({ b.timeMs, b.peakDb, b.gainReductionDb, b.preLimiterDb, b.type }) || queued;

    if (b.type == HealthEvent::heavyLimiting)
        heavyLimitingCount.fetch_add (1, std::memory_order_relaxed);
    else if (b.type == HealthEvent::peakSpike)
        peakSpikeCount.fetch_add (1, std::memory_order_relaxed);
    else if (b.type == HealthEvent::potentialClip)
        potentialClipCount.fetch_add (1, std::memory_order_relaxed);

    if (queued)
        wakeWriter();
}

void HealthMonitor::wakeWriter() noexcept
{
    // Set first, so the writer's predicate sees work even when the notify below is skipped.
    writerWork.store (true, std::memory_order_seq_cst);
    // While blocks keep coming the writer looks by itself a few times a second, so the audio
    // thread makes no system call for it. It wakes a writer that went to sleep, and one whose
    // queues fill faster than it looks (a render far faster than real time).
    const bool filling = eventQueue.getNumReady() > eventQueueCapacity / 2 || logQueue.getNumReady() > logQueueCapacity / 2;
    if (! (filling || writerAsleep.load (std::memory_order_seq_cst)))
        return;
    // Never waits: if the writer holds the lock it is awake and sees the flag before it sleeps,
    // or at worst at the next queued record.
    if (wakeMutex.try_lock())
    {
        wakeMutex.unlock();
        wake.notify_one();
        audioWakes.fetch_add (1, std::memory_order_relaxed);
    }
}

void HealthMonitor::setLoggingEnabled (bool shouldLog)
{
    // Acts only on a switch from off to on; turning logging on while it is already on keeps the
    // file.
    if (shouldLog && ! isLoggingEnabled())
    {
        // A fresh log: lines still queued from the previous session are dropped with the file.
        std::lock_guard<std::mutex> lock (logMutex);
        LogRecord discarded;
        while (logQueue.pop (discarded)) {}
        if (folderUsable)
        {
            getContinuousLogFile().deleteFile();
            getPreviousLogFile().deleteFile();
        }
        // Both files were just deleted, so the next drain need not empty the log.
        truncatePending = false;
    }
    loggingEnabled.store (shouldLog, std::memory_order_relaxed);
}

void HealthMonitor::drainLog()
{
    std::lock_guard<std::mutex> lock (logMutex);
    const auto file = getContinuousLogFile();

    // truncatePending starts true, so the first drain after construction empties a log left in the
    // folder.
    if (truncatePending)
    {
        truncatePending = false;
        if (folderUsable)
        {
            juce::FileOutputStream stream (file);
            if (stream.openedOk())
            {
                stream.setPosition (0);
                stream.truncate();
            }
        }
    }

    if (logQueue.getNumReady() == 0)
        return;

    // The classic locale keeps a dot as the decimal point in the JSON lines.
    std::ostringstream text;
    text.imbue (std::locale::classic());
    LogRecord r;
    while (logQueue.pop (r))
        text << "{\"t\":" << r.timeMs << ",\"peak\":" << r.peakDb << ",\"gr\":" << r.gainReductionDb
             << ",\"pre\":" << r.preLimiterDb << ",\"health\":" << r.health << "}\n";

    // The queue was drained even without a usable folder, so it cannot stay full.
    if (! folderUsable)
        return;

    const auto lines = text.str();
    // Rolls over before a write that would pass 1 MiB: a 1,048,000-byte file plus a 1,000-byte
    // batch moves the file to the .1 name and starts a new one.
    if (file.existsAsFile() && file.getSize() + (juce::int64) lines.size() > maxLogBytes)
    {
        // Keep one previous file; the oldest lines go.
        const auto previous = getPreviousLogFile();
        previous.deleteFile();
        // If the move fails, the current file is deleted instead and its lines are lost.
        if (! file.moveFileTo (previous))
            file.deleteFile();
    }

    juce::FileOutputStream stream (file); // appends
    if (stream.openedOk())
        stream.write (lines.data(), lines.size());
}

void HealthMonitor::drainEvents()
{
    std::lock_guard<std::mutex> lock (eventsMutex);
    HealthEvent e;
    bool any = false;
    while (eventQueue.pop (e))
    {
        events.push_back (e);
        any = true;
    }
    if (! any || events.empty())
        return;

    // Events more than 600,000 ms older than the newest are erased from the front; the list is in
    // time order, so the scan stops at the first event kept.
    const auto newest = events.back().timeMs;
    auto firstKept = events.begin();
    while (firstKept != events.end() && newest - firstKept->timeMs > eventWindowMs)
        ++firstKept;
    events.erase (events.begin(), firstKept);
}

void HealthMonitor::collectPending()
{
    drainEvents();
    drainLog();
}

void HealthMonitor::writerLoop()
{
    // wakeMutex is held except while draining and is released inside each wait.
    std::unique_lock<std::mutex> lock (wakeMutex);
    for (;;)
    {
        // Asleep until the audio thread queues something.
        writerAsleep.store (true, std::memory_order_seq_cst);
        // exchange clears the flag as it reads it, so each signal of work is used once; the
        // predicate also absorbs spurious wakeups.
        wake.wait (lock, [this] { return stopWriter || writerWork.exchange (false, std::memory_order_seq_cst); });
        writerAsleep.store (false, std::memory_order_seq_cst);

        // Awake while blocks keep coming, looking a few times a second.
        for (;;)
        {
            if (stopWriter)
                return;
            writerWakes.fetch_add (1, std::memory_order_relaxed);
            // The count before waiting shows afterwards whether audio kept coming.
            const auto graded = blocksGraded.load (std::memory_order_relaxed);
            // Draining without wakeMutex lets the audio thread's try_lock succeed in the meantime.
            lock.unlock();
            collectPending();
            lock.lock();
            if (stopWriter)
                return;
            // Waits up to 250 ms, or less when woken.
            wake.wait_for (lock, writerLookInterval);
            const bool queued = writerWork.exchange (false, std::memory_order_seq_cst);
            // The writer returns to sleep only after a full look with no queued record and no
            // newly graded block.
            if (! queued && blocksGraded.load (std::memory_order_relaxed) == graded)
                break; // the audio stopped and left nothing
        }
    }
}

std::vector<HealthEvent> HealthMonitor::getEvents() const
{
    std::lock_guard<std::mutex> lock (eventsMutex);
    return events;
}

int HealthMonitor::getNumEvents() const
{
    std::lock_guard<std::mutex> lock (eventsMutex);
    return (int) events.size();
}

HealthSummary HealthMonitor::getSummary() const
{
    HealthSummary s;
    // totalEntries counts the list as it is now, not events still in the queue.
    s.totalEntries = getNumEvents();
    s.heavyLimitingEvents = getHeavyLimitingCount();
    s.peakSpikes = getPeakSpikeCount();
    s.potentialClips = getPotentialClipCount();
    s.healthScore = getHealthScore();
    return s;
}

bool HealthMonitor::exportCsv (const juce::File& target)
{
    // Draining first makes the file include everything graded so far; the total is set from the
    // copied list, so it matches the rows.
    collectPending();
    const auto list = getEvents();
    auto summary = getSummary();
    summary.totalEntries = (int) list.size();
    return HealthReport::writeReplacing (target, HealthReport::makeCsv (list, summary,
                                                                         juce::Time::getCurrentTime().toString (true, true)));
}

bool HealthMonitor::saveJsonSnapshot()
{
    // Without a usable folder, nothing is written and the call returns false.
    if (! folderUsable)
        return false;
    collectPending();
    const auto list = getEvents();
    auto summary = getSummary();
    summary.totalEntries = (int) list.size();
    return HealthReport::writeReplacing (debugFolder.getChildFile (jsonSnapshotName),
                                         HealthReport::makeJson (list, summary));
}
