/*
 * Tests for the health monitor and its report helpers. They check how each block is graded
 * (limiting depth, peak spike, potential clip), how the health score moves and stays bounded, how
 * long events are kept, the CSV and JSON exports, the diagnostics folder, and the continuous log
 * with its writer thread. The fixture feeds blocks through updateAt on a fake clock that advances
 * 1 ms per block, so block n carries timeMs n. Monitors built with false are drained by calling
 * collectPending by hand. Monitors built with true are polled while their own writer moves events
 * and log lines.
 */
#include "master/HealthMonitor.h"
#include "master/HealthReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <regex>
#include <thread>

namespace
{
// Linear peak levels. clip is full scale, so 20·log10(1.0) gives 0 dB, which is the pre_limiter
// value the exports print for it.
constexpr float quiet = 0.1f;      // -20 dB
constexpr float loudJump = 0.316f; // -10 dB
constexpr float clip = 1.0f;

// A fresh, empty folder per test, removed afterwards.
struct TempFolder
{
    // The random Uuid in the name keeps concurrent tests and reruns from sharing a folder. The
    // folder itself is not created here; tests call createDirectory, or let the monitor create its
    // Diagnostics child.
    TempFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("zelvora_health_test_" + juce::Uuid().toString()))
    {
    }
    // Removes everything a monitor wrote, so no log or export outlives its test.
    ~TempFolder() { folder.deleteRecursively(); }
    juce::File folder;
};

// Reads a file as lines for comparison. A missing or empty file yields no lines.
juce::StringArray linesOf (const juce::File& file)
{
    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    // Drops trailing empty entries, so a final newline is not counted as an extra line.
    while (! lines.isEmpty() && lines[lines.size() - 1].isEmpty())
        lines.remove (lines.size() - 1);
    return lines;
}

class HealthMonitorTest : public ::testing::Test
{
protected:
    // Declared before monitor, so members are destroyed in reverse: the monitor goes first, then
    // its folder is deleted.
    TempFolder temp;
    HealthMonitor monitor { temp.folder.getChildFile ("Diagnostics"), false };
    // The fake clock in milliseconds; only block() advances it, so it also equals the number of
    // blocks fed so far.
    juce::int64 now = 0;

    // The argument order differs from updateAt's: pre-limiter peak first, then gain, then output.
    // gain 1.0 means no gain reduction. The default output of 0.5 is about -6.0 dB, the peak the
    // JSON test expects.
    void block (float pre, float gain = 1.0f, float output = 0.5f) { monitor.updateAt (now++, output, gain, pre); }

    // collectPending moves queued events into the list that getEvents returns; without it, a
    // monitor built with false shows none.
    std::vector<HealthEvent> events()
    {
        monitor.collectPending();
        return monitor.getEvents();
    }
};
}

//==============================================================================
struct ClassifyCase
{
    // previousPre is the block before the graded one; pre and gain belong to the graded block
    // itself.
    float previousPre, pre, gain;
    float next; // the blocks after: whether a jump fell back (a spike) or held (an onset)
    // Compared with HealthEvent's type constants, so these numbers must keep matching them; 5 is a
    // potential clip, as the exports also show.
    int expectedType;
};

// 1 ms blocks: long enough after the graded block for a jump to be judged.
constexpr int blocksToJudge = 70;

class HealthClassification : public HealthMonitorTest, public ::testing::WithParamInterface<ClassifyCase> {};

// The graded block always lands at timeMs 1, after the lead-in at 0. A normal block must produce
// no event there, because quiet events are only recorded every sixty blocks, the first at timeMs
// 59.
TEST_P (HealthClassification, BlockIsClassifiedWithItsPrecedence)
{
    const auto p = GetParam();
    block (p.previousPre);
    block (p.pre, p.gain);
    for (int i = 0; i < blocksToJudge; ++i)
        block (p.next);
    const auto list = events();

    const auto graded = std::find_if (list.begin(), list.end(), [] (const HealthEvent& e) { return e.timeMs == 1; });
    if (p.expectedType == HealthEvent::normal)
        EXPECT_EQ (graded, list.end());
    else
    {
        ASSERT_NE (graded, list.end());
        EXPECT_EQ (graded->type, p.expectedType);
    }
    // Each counter must be exactly 0 or 1. A block is counted only under the type that outranks
    // the rest; for example, the clip case with gain 0.4 leaves the heavy-limiting count at 0.
    EXPECT_EQ (monitor.getHeavyLimitingCount(), p.expectedType == HealthEvent::heavyLimiting ? 1 : 0);
    EXPECT_EQ (monitor.getPeakSpikeCount(), p.expectedType == HealthEvent::peakSpike ? 1 : 0);
    EXPECT_EQ (monitor.getPotentialClipCount(), p.expectedType == HealthEvent::potentialClip ? 1 : 0);
}

// Gains in dB are 20·log10(gain): 0.85 gives -1.4, 0.6 gives -4.4, 0.4 gives -8. The level
// 0.000316 is about -70 dB.
INSTANTIATE_TEST_SUITE_P (
    Cases, HealthClassification,
    ::testing::Values (ClassifyCase { 0.5f, 0.5f, 1.0f, 0.5f, 0 },
                       ClassifyCase { 0.5f, 0.5f, 0.85f, 0.5f, 1 },   // -1.4 dB
                       ClassifyCase { 0.5f, 0.5f, 0.6f, 0.5f, 2 },    // -4.4 dB
                       ClassifyCase { 0.5f, 0.5f, 0.4f, 0.5f, 3 },    // -8 dB
                       ClassifyCase { 0.9f, clip, 0.4f, 0.9f, 5 },    // a clip outranks heavy limiting
                       ClassifyCase { quiet, loudJump, 0.4f, quiet, 4 }, // a jump that falls back outranks limiting
                       ClassifyCase { quiet, clip, 1.0f, quiet, 4 },     // ... and a clip
                       ClassifyCase { quiet, loudJump, 1.0f, loudJump, 0 }, // a jump that holds is an onset
                       ClassifyCase { quiet, loudJump, 0.4f, 0.25f, 3 },    // ... graded by its own type
                       ClassifyCase { quiet, clip, 1.0f, 0.98f, 5 },
                       ClassifyCase { 0.000316f, loudJump, 1.0f, 0.000316f, 4 }, // a burst out of silence
                       ClassifyCase { 0.000316f, loudJump, 1.0f, loudJump, 0 },  // a note out of silence
                       ClassifyCase { 0.0005f, 0.0009f, 1.0f, 0.0005f, 0 },      // too quiet to be a jump
                       ClassifyCase { quiet, 0.19f, 1.0f, quiet, 0 }));          // 5.6 dB: not a jump

// Traces the score through one event of each kind. It starts at 100: a clip costs 15 (85), and a
// normal block gives 1 back (86). After the second jump, heavy limiting costs 5 and three moderate
// blocks cost 2 each, so 100 − 5 − 6 = 89. A light block adds nothing, then a normal block brings
// it to 90.
TEST_F (HealthMonitorTest, ScoreStepsByTypeAndStaysWithinItsBounds)
{
    // A block that jumps is graded once its aftermath shows whether it held.
    auto quietFor = [&] (int n) { for (int i = 0; i < n; ++i) block (quiet); };
    for (int i = 0; i < 5; ++i)
        block (0.9f); // the first is an onset out of silence
    // Each entry pairs a step with the score expected right after it, so the check sees every
    // intermediate value.
    const std::pair<std::function<void()>, int> script[] = {
        { [&] { block (clip); }, 85 },                          // potential clip -15
        { [&] { block (0.9f); }, 86 },                          // normal +1
        { [&] { quietFor (blocksToJudge); }, 100 },            // long enough for the loud blocks to leave the envelope
        { [&] { block (loudJump); }, 100 },                     // a jump: not graded yet
        { [&] { quietFor (blocksToJudge); }, 100 },             // it fell back: spike -10, then the waiting blocks +1 each
        { [&] { block (loudJump, 0.4f); }, 100 },               // a jump again
        { [&] { block (loudJump, 0.6f); }, 100 },               // within 3 ms: it could be the jump's own tail
        { [&] { block (loudJump, 0.6f); }, 100 },
        { [&] { block (loudJump, 0.6f); }, 89 },                // it held: heavy -5, then moderate -2 three times
        { [&] { block (loudJump, 0.85f); }, 89 },               // light 0
        { [&] { block (loudJump); }, 90 },
    };
    // Runs the steps in order; each step's expected score depends on the ones before it.
    for (const auto& [step, expected] : script)
    {
        step();
        EXPECT_EQ (monitor.getHealthScore(), expected);
    }
    // The lowest score is remembered after the score recovers: 85 from the single clip.
    EXPECT_EQ (monitor.getLowestHealthScore(), 85);
    EXPECT_EQ (monitor.getPeakSpikeCount(), 1);
    EXPECT_EQ (monitor.getHeavyLimitingCount(), 1);

    // Ten clips from 90 would reach 90 − 150 = −60; the score floors at 0.
    for (int i = 0; i < 10; ++i)
        block (clip);
    EXPECT_EQ (monitor.getHealthScore(), 0);
    // At +1 per normal block, 100 blocks would already return to full; 150 shows the score stops
    // at 100.
    quietFor (150);
    EXPECT_EQ (monitor.getHealthScore(), 100);
    EXPECT_EQ (monitor.getLowestHealthScore(), 0);
}

// 180 quiet blocks yield events at timeMs 59, 119 and 179, i.e. 60·(i+1)−1. Their pre-limiter
// level is 20·log10(0.1) = −20 dB.
TEST_F (HealthMonitorTest, QuietBlocksAreRecordedOnceEverySixtyBlocks)
{
    for (int i = 0; i < 180; ++i)
        block (quiet);
    const auto list = events();
    ASSERT_EQ (list.size(), 3u);
    for (size_t i = 0; i < list.size(); ++i)
    {
        EXPECT_EQ (list[i].type, HealthEvent::normal);
        EXPECT_EQ (list[i].timeMs, (juce::int64) (60 * (i + 1) - 1));
        EXPECT_FLOAT_EQ (list[i].preLimiterDb, -20.0f);
    }
}

// Retention is measured back from the newest event and is inclusive. With the newest at 600000,
// the event at 0 stays; once 600001 arrives, it is dropped.
TEST_F (HealthMonitorTest, EventsOlderThanTenMinutesBeforeTheNewestAreDropped)
{
    for (juce::int64 t : { 0, 300000, 600000 })
        monitor.updateAt (t, 0.5f, 1.0f, clip);
    ASSERT_EQ (events().size(), 3u); // exactly ten minutes apart still counts

    monitor.updateAt (600001, 0.5f, 1.0f, clip);
    const auto list = events();
    ASSERT_EQ (list.size(), 3u);
    EXPECT_EQ (list.front().timeMs, 300000);
    EXPECT_EQ (list.back().timeMs, 600001);
    // The counters are cumulative: four clips are counted even though only three events remain in
    // the list.
    EXPECT_EQ (monitor.getPotentialClipCount(), 4);
}

//==============================================================================
TEST_F (HealthMonitorTest, CsvHasSixHeaderLinesThenOneRowPerEventOldestFirst)
{
    // 240 clip blocks at output 0.9 are followed by 600 quiet blocks. The quiet ones add normal
    // events at timeMs 299, 359 … 839, ten in all, for 250 rows.
    for (int i = 0; i < 240; ++i)
        block (clip, 1.0f, 0.9f);
    for (int i = 0; i < 600; ++i) // ten normal events at blocks 300 .. 840
        block (quiet);

    const auto file = temp.folder.getChildFile ("export.csv");
    ASSERT_TRUE (monitor.exportCsv (file));
    const auto lines = linesOf (file);
    ASSERT_EQ (lines.size(), 6 + 250);
    EXPECT_EQ (lines[0], "# ZELVORA Diagnostic Log");
    EXPECT_TRUE (lines[1].startsWith ("# Exported: "));
    EXPECT_EQ (lines[2], "# Total entries: 250");
    EXPECT_EQ (lines[3], "# Summary - Heavy limiting events: 0, Peak spikes: 0, Potential clips: 240");
    EXPECT_EQ (lines[4], "#");
    EXPECT_EQ (lines[5], "# timestamp_ms,peak_db,gain_reduction_db,pre_limiter_db,event_type");

    juce::int64 previousTime = -1;
    for (int i = 6; i < lines.size(); ++i)
    {
        const auto fields = juce::StringArray::fromTokens (lines[i], ",", "");
        ASSERT_EQ (fields.size(), 5) << lines[i];
        EXPECT_GT (fields[0].getLargeIntValue(), previousTime);
        previousTime = fields[0].getLargeIntValue();
        EXPECT_EQ (fields[4].getIntValue(), i - 6 < 240 ? 5 : 0);
    }
    // The first row is the block at 0. Its peak is 20·log10(0.9) = −0.91515 dB; gain 1 gives a
    // gain reduction of 0; a pre level of 1.0 gives 0 dB; type 5 is a clip.
    EXPECT_EQ (lines[6], "0,-0.91515,0,0,5");
}

// 150 clip blocks (gain 0.8, about −1.9 dB; output 0.5, −6.0 dB) are followed by 60 quiet blocks,
// which add one normal event at 209. That makes totalEntries 151. The score drops to 0, then gains
// 60 back.
TEST_F (HealthMonitorTest, JsonKeepsTheNewestHundredProblemsWithCrLfLineEnds)
{
    for (int i = 0; i < 150; ++i)
        block (clip, 0.8f);
    for (int i = 0; i < 60; ++i)
        block (quiet);

    // Writes health_log.json inside the monitor's Diagnostics folder.
    ASSERT_TRUE (monitor.saveJsonSnapshot());
    const auto text = temp.folder.getChildFile ("Diagnostics").getChildFile ("health_log.json").loadFileAsString();

    // The file ends right after the closing brace, with no final line break.
    EXPECT_FALSE (text.endsWithChar ('\n'));
    EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\n'), -1) << "every line ends with CR LF";
    EXPECT_TRUE (text.startsWith ("{\r\n  \"summary\": {\r\n    \"totalEntries\": 151,\r\n"));

    const auto json = juce::JSON::parse (text);
    ASSERT_TRUE (json.isObject());
    EXPECT_EQ ((int) json["summary"]["potentialClips"], 150);
    EXPECT_EQ ((int) json["summary"]["currentHealthScore"], 60);
    // recentEvents lists only problem events, newest first, capped at 100: of clips 0..149, it
    // keeps 149 down to 50, and the normal event at 209 is left out.
    const auto* recent = json["recentEvents"].getArray();
    ASSERT_NE (recent, nullptr);
    ASSERT_EQ (recent->size(), 100);
    EXPECT_EQ ((int) (*recent)[0]["t"], 149);
    EXPECT_EQ ((int) (*recent)[99]["t"], 50);
    for (const auto& e : *recent)
        EXPECT_EQ ((int) e["type"], 5);

    // One line per event, no spaces, one decimal place.
    const std::regex eventLine (R"(    \{"t":\d+,"peak":-?\d+\.\d,"gr":-?\d+\.\d,"pre":-?\d+\.\d,"type":\d\},?)");
    // Splitting on both CR and LF leaves empty tokens between them; those are removed before
    // matching.
    juce::StringArray lines;
    lines.addTokens (text, "\r\n", "");
    lines.removeEmptyStrings();
    int matching = 0;
    for (const auto& line : lines)
        matching += std::regex_match (line.toStdString(), eventLine) ? 1 : 0;
    EXPECT_EQ (matching, 100);
    EXPECT_TRUE (text.contains ("  \"recentEvents\": [\r\n    {\"t\":149,\"peak\":-6.0,\"gr\":-1.9,\"pre\":0.0,\"type\":5},\r\n"));
    EXPECT_TRUE (text.endsWith ("    {\"t\":50,\"peak\":-6.0,\"gr\":-1.9,\"pre\":0.0,\"type\":5}\r\n  ]\r\n}"));
}

// With only a normal event recorded, recentEvents must still be present as an empty array, not
// absent.
TEST_F (HealthMonitorTest, JsonWithoutProblemsHasAnEmptyEventList)
{
    for (int i = 0; i < 60; ++i)
        block (quiet);
    ASSERT_TRUE (monitor.saveJsonSnapshot());
    const auto json = juce::JSON::parse (temp.folder.getChildFile ("Diagnostics").getChildFile ("health_log.json"));
    ASSERT_NE (json["recentEvents"].getArray(), nullptr);
    EXPECT_EQ (json["recentEvents"].getArray()->size(), 0);
    EXPECT_EQ ((int) json["summary"]["totalEntries"], 1);
}

// A short text must replace a longer file completely, with no tail of the old content. The folder
// must then hold only the target file. A missing parent folder makes the write fail rather than
// being created.
TEST (HealthReport, WritingReplacesAnExistingFileWholeAndFailsForAMissingFolder)
{
    TempFolder temp;
    temp.folder.createDirectory();
    const auto target = temp.folder.getChildFile ("out.txt");
    target.replaceWithText ("a much longer previous content that must disappear entirely");
    EXPECT_TRUE (HealthReport::writeReplacing (target, "short"));
    EXPECT_EQ (target.loadFileAsString(), "short");
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFiles), 1) << "no temporary file left behind";

    EXPECT_FALSE (HealthReport::writeReplacing (temp.folder.getChildFile ("missing").getChildFile ("x.csv"), "x"));
}

// juce::Time months are zero-based, so 2 is March; the final true means local time. The name uses
// yyyyMMdd_HHmmss.
TEST (HealthReport, CsvFileNameCarriesTheLocalTime)
{
    const juce::Time t (2026, 2, 7, 9, 5, 3, 0, true); // 7 March 2026, 09:05:03
    EXPECT_EQ (HealthReport::csvFileName (t), "ZELVORA_diagnostic_20260307_090503.csv");
}

//==============================================================================
TEST (HealthMonitorFolder, DefaultIsDiagnosticsUnderZelvoraInTheApplicationDataFolder)
{
    const auto folder = HealthMonitor::defaultDebugFolder();
    EXPECT_EQ (folder.getFileName(), "Diagnostics");
    EXPECT_EQ (folder.getParentDirectory().getFileName(), "ZELVORA");
    EXPECT_EQ (folder.getParentDirectory().getParentDirectory(),
               juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));
}

// The constructor creates the whole chain, here the missing "deep" parent as well.
TEST (HealthMonitorFolder, IsCreatedWhenMissing)
{
    TempFolder temp;
    const auto folder = temp.folder.getChildFile ("deep").getChildFile ("Diagnostics");
    HealthMonitor monitor (folder, false);
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (monitor.getDebugFolder(), folder);
}

// A plain file sits where the folder's parent should be, so the folder cannot exist. The monitor
// reports an empty File, refuses to save, and creates nothing. It still grades blocks in memory:
// 200 clip blocks give 200 events and a score of 0.
TEST (HealthMonitorFolder, AFolderThatCannotBeCreatedMeansNothingIsWrittenAndNothingFails)
{
    TempFolder temp;
    temp.folder.createDirectory();
    const auto blocker = temp.folder.getChildFile ("plain_file");
    blocker.replaceWithText ("not a folder");
    const auto folder = blocker.getChildFile ("Diagnostics");

    HealthMonitor monitor (folder, false);
    EXPECT_EQ (monitor.getDebugFolder(), juce::File());
    for (int i = 0; i < 200; ++i)
        monitor.updateAt (i, 0.5f, 0.4f, 1.0f);
    monitor.collectPending();
    EXPECT_FALSE (monitor.saveJsonSnapshot());
    EXPECT_FALSE (folder.exists());
    EXPECT_EQ (monitor.getNumEvents(), 200); // the figures still work
    EXPECT_EQ (monitor.getHealthScore(), 0);
}

//==============================================================================
TEST_F (HealthMonitorTest, ContinuousLogGetsOneCompactLineEveryFiftyBlocks)
{
    for (int i = 0; i < 160; ++i)
        block (quiet, 1.0f, 0.25f);
    monitor.collectPending();

    const auto lines = linesOf (monitor.getContinuousLogFile());
    ASSERT_EQ (lines.size(), 3);
    EXPECT_EQ (lines[0], "{\"t\":49,\"peak\":-12.0412,\"gr\":0,\"pre\":-20,\"health\":100}");
    EXPECT_TRUE (lines[2].startsWith ("{\"t\":149,"));
}

// Turning logging off stops new lines (blocks 50..149 add none). Turning it on deletes the old
// file. The block count continues, so the next line is at timeMs 199, not 49.
TEST_F (HealthMonitorTest, LoggingOffWritesNothingAndSwitchingItOnStartsAFreshLog)
{
    for (int i = 0; i < 50; ++i)
        block (quiet);
    monitor.setLoggingEnabled (false);
    for (int i = 0; i < 100; ++i)
        block (quiet);
    monitor.collectPending();
    EXPECT_EQ (linesOf (monitor.getContinuousLogFile()).size(), 1);

    monitor.setLoggingEnabled (true);
    EXPECT_FALSE (monitor.getContinuousLogFile().exists());
    for (int i = 0; i < 50; ++i)
        block (quiet);
    monitor.collectPending();
    const auto lines = linesOf (monitor.getContinuousLogFile());
    ASSERT_EQ (lines.size(), 1);
    EXPECT_TRUE (lines[0].startsWith ("{\"t\":199,"));
}

// Produces 100 more lines than the queue holds before anything drains it. The overflow is
// discarded rather than blocking the caller, and the earliest lines survive.
TEST_F (HealthMonitorTest, AFullLogQueueDropsLinesInsteadOfWaiting)
{
    const int lines = HealthMonitor::logQueueCapacity + 100;
    for (int i = 0; i < lines * HealthMonitor::logEveryBlocks; ++i)
        block (quiet);
    monitor.collectPending();
    const auto written = linesOf (monitor.getContinuousLogFile());
    ASSERT_EQ (written.size(), HealthMonitor::logQueueCapacity);
    EXPECT_TRUE (written[0].startsWith ("{\"t\":49,")); // the oldest lines are kept
}

// With true, the monitor runs its own writer. A leftover continuous.log is truncated at
// construction, and events reach getEvents without collectPending. The loops poll for up to about
// two seconds for the background writes.
TEST (HealthMonitorWriter, TruncatesTheOldLogAndAppendsFromItsOwnThread)
{
    TempFolder temp;
    const auto folder = temp.folder.getChildFile ("Diagnostics");
    folder.createDirectory();
    folder.getChildFile ("continuous.log").replaceWithText ("left over from an earlier instance\n");

    HealthMonitor monitor (folder, true);
    std::thread audio ([&] {
        for (int i = 0; i < 150; ++i)
            monitor.updateAt (i, 0.5f, 1.0f, 1.0f);
    });
    audio.join();

    juce::StringArray lines;
    for (int attempt = 0; attempt < 200 && lines.size() < 3; ++attempt)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
        lines = linesOf (monitor.getContinuousLogFile());
    }
    ASSERT_EQ (lines.size(), 3);
    EXPECT_TRUE (lines[0].startsWith ("{\"t\":49,\"peak\":"));
    EXPECT_FALSE (monitor.getContinuousLogFile().loadFileAsString().contains ("left over"));

    for (int attempt = 0; attempt < 200 && monitor.getNumEvents() < 150; ++attempt)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    EXPECT_EQ (monitor.getNumEvents(), 150);
}

// Reads events concurrently with the producing thread. Every block is heavy limiting (gain 0.4),
// so each one makes an event. Every snapshot must be no shorter than the last and must hold
// consecutive timeMs, with no gaps or reordering.
TEST (HealthMonitorWriter, EventsReachTheMessageThreadWhileTheAudioThreadKeepsAppending)
{
    TempFolder temp;
    HealthMonitor monitor (temp.folder.getChildFile ("Diagnostics"), true);
    std::atomic<bool> done { false };
    std::thread audio ([&] {
        for (int i = 0; i < 6000; ++i)
        {
            monitor.updateAt (i, 0.5f, 0.4f, 0.5f);
            if (i % 64 == 0)
                std::this_thread::yield();
        }
        done = true;
    });

    size_t seen = 0;
    while (! done)
    {
        const auto list = monitor.getEvents();
        ASSERT_GE (list.size(), seen);
        for (size_t i = 1; i < list.size(); ++i)
            ASSERT_EQ (list[i].timeMs, list[i - 1].timeMs + 1);
        seen = list.size();
    }
    audio.join();
    monitor.collectPending();
    EXPECT_EQ (monitor.getNumEvents(), 6000);
    EXPECT_EQ (monitor.getHeavyLimitingCount(), 6000);
}

//==============================================================================
TEST_F (HealthMonitorTest, ContinuousLogRollsOverAtItsCapKeepingOnePreviousFile)
{
    const auto log = monitor.getContinuousLogFile();
    const auto previous = monitor.getPreviousLogFile();
    // About 2.5 caps' worth of lines, collected as the writer would.
    int blocks = 0;
    while (! previous.existsAsFile() || log.getSize() < HealthMonitor::maxLogBytes / 2)
    {
        for (int i = 0; i < 20000; ++i, ++blocks)
            block (quiet);
        monitor.collectPending();
        ASSERT_LT (blocks, 20000000);
    }

    EXPECT_LE (log.getSize(), HealthMonitor::maxLogBytes);
    EXPECT_LE (previous.getSize(), HealthMonitor::maxLogBytes);
    EXPECT_GT (previous.getSize(), HealthMonitor::maxLogBytes / 2);
    EXPECT_EQ (temp.folder.getChildFile ("Diagnostics").getNumberOfChildFiles (juce::File::findFiles), 2);

    // The two files hold one unbroken run of lines, 50 blocks apart.
    const auto older = linesOf (previous), newer = linesOf (log);
    auto timeOf = [] (const juce::String& line) {
        return line.fromFirstOccurrenceOf ("{\"t\":", false, false).getLargeIntValue();
    };
    ASSERT_FALSE (older.isEmpty());
    ASSERT_FALSE (newer.isEmpty());
    // The rollover splits the run without losing or repeating a line: the newer file starts
    // exactly 50 blocks after the older one ends.
    EXPECT_EQ (timeOf (newer[0]), timeOf (older[older.size() - 1]) + HealthMonitor::logEveryBlocks);
    // blocks equals the fake clock, so the last line is the last multiple of 50 reached, minus
    // one.
    EXPECT_EQ (timeOf (newer[newer.size() - 1]), (blocks / HealthMonitor::logEveryBlocks) * HealthMonitor::logEveryBlocks - 1);

    // Switching logging on again starts fresh: both files go.
    monitor.setLoggingEnabled (false);
    monitor.setLoggingEnabled (true);
    EXPECT_FALSE (log.exists());
    EXPECT_FALSE (previous.exists());
}

// Logging is off and no blocks arrive, so in 400 ms the writer must not wake at all.
TEST (HealthMonitorWriter, SleepsWhileThereIsNothingToWriteAndWakesForNewRecords)
{
    TempFolder temp;
    HealthMonitor monitor (temp.folder.getChildFile ("Diagnostics"), true);
    monitor.setLoggingEnabled (false);
    std::this_thread::sleep_for (std::chrono::milliseconds (400));
    EXPECT_EQ (monitor.getWriterWakeCount(), 0);

    // Quiet blocks queue one event every sixty blocks; the writer wakes for it.
    std::thread audio ([&] {
        for (int i = 0; i < 60; ++i)
            monitor.updateAt (i, 0.1f, 1.0f, 0.1f);
    });
    audio.join();
    for (int attempt = 0; attempt < 300 && monitor.getNumEvents() < 1; ++attempt)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    EXPECT_EQ (monitor.getNumEvents(), 1);
    EXPECT_GE (monitor.getWriterWakeCount(), 1);
    EXPECT_LE (monitor.getWriterWakeCount(), 2);
}

// Blocks at the pace of a live stream: the audio thread wakes the writer when they start;
// afterwards the writer looks by itself, moves every event, and sleeps again once they stop.
TEST (HealthMonitorWriter, AStreamOfBlocksWakesTheWriterOnceAndItSleepsWhenTheyStop)
{
    TempFolder temp;
    HealthMonitor monitor (temp.folder.getChildFile ("Diagnostics"), true);
    monitor.prepare (48000.0);
    // At 48 kHz, 256 samples take 5.333 ms, which matches the sleep below. 240 blocks take about
    // 1.28 s.
    constexpr int blocks = 240; // 1.3 s of 256-sample blocks
    std::thread audio ([&] {
        for (int i = 0; i < blocks; ++i)
        {
            monitor.update (0.1f, 1.0f, 0.1f, 256);
            std::this_thread::sleep_for (std::chrono::microseconds (5333));
        }
    });
    audio.join();
    const int expectedEvents = blocks / HealthMonitor::normalEventEveryBlocks;
    for (int attempt = 0; attempt < 300 && monitor.getNumEvents() < expectedEvents; ++attempt)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    EXPECT_EQ (monitor.getNumEvents(), expectedEvents);
    // Nine records in all; the ones queued before the writer was up each found it asleep.
    const int startWakes = monitor.getAudioWakeCount();
    EXPECT_GE (startWakes, 1);
    EXPECT_LE (startWakes, 2);

    // Two looks find nothing new at most, then it sleeps.
    std::this_thread::sleep_for (HealthMonitor::writerLookInterval * 3);
    // Sampled after three look intervals, then compared three intervals later; an unchanged count
    // means the writer has gone to sleep.
    const int wakes = monitor.getWriterWakeCount();
    std::this_thread::sleep_for (HealthMonitor::writerLookInterval * 3);
    EXPECT_EQ (monitor.getWriterWakeCount(), wakes);

    // Blocks coming again wake it once more.
    for (int i = 0; i < HealthMonitor::normalEventEveryBlocks; ++i)
        monitor.update (0.1f, 1.0f, 0.1f, 256);
    for (int attempt = 0; attempt < 300 && monitor.getNumEvents() < expectedEvents + 1; ++attempt)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    EXPECT_EQ (monitor.getNumEvents(), expectedEvents + 1);
    EXPECT_GT (monitor.getAudioWakeCount(), startWakes);
}

// A render far faster than real time fills the event queue between two looks: the audio
// thread wakes the writer before the queue overflows, so no event is lost.
TEST (HealthMonitorWriter, ARenderFasterThanRealTimeLosesNoEvent)
{
    TempFolder temp;
    HealthMonitor monitor (temp.folder.getChildFile ("Diagnostics"), true);
    monitor.setLoggingEnabled (false);
    constexpr int blocks = HealthMonitor::eventQueueCapacity * 3;
    std::thread audio ([&] {
        for (int i = 0; i < blocks; ++i)
        {
            monitor.updateAt (i, 0.3f, 0.3f, 0.3f); // heavy limiting: an event every block
            if (i % 256 == 255)
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });
    audio.join();
    for (int attempt = 0; attempt < 300 && monitor.getNumEvents() < blocks; ++attempt)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    EXPECT_EQ (monitor.getNumEvents(), blocks);
    EXPECT_GT (monitor.getAudioWakeCount(), 1);
}
