// How patterns reach the audio thread: the latest-value slot between one writer and the audio
// thread, and the turn-taking of its two writers (the model after edits, a restore on a host
// thread). The threaded cases are run under ThreadSanitizer too (scripts/sanitize.sh thread).
#include <gtest/gtest.h>

#include "core/PatternHandover.h"
#include "sequencer/LatestSnapshot.h"

#include <atomic>
#include <thread>

namespace
{
PlayerPattern taggedPattern (int tag)
{
    PlayerPattern p;
    p.bpm = 60.0 + tag % 200;
    for (auto& bank : p.banks)
        for (auto& step : bank)
            step.note = tag % 128;
    return p;
}

TEST (PatternHandover, AModelBehindTheNewestRestoreCannotPublishOverIt)
{
    StepPlayer player;
    PatternHandover handover (player);

    EXPECT_TRUE (handover.publishFromModel (taggedPattern (1), 0));
    handover.publishRestore (taggedPattern (2), 1);
    EXPECT_FALSE (handover.publishFromModel (taggedPattern (3), 0)) << "the model has not taken restore 1";
    EXPECT_TRUE (handover.publishFromModel (taggedPattern (4), 1));

    // Two restores racing: the older one arriving second is dropped, and the model that took
    // only the older one is still behind.
    handover.publishRestore (taggedPattern (5), 3);
    handover.publishRestore (taggedPattern (6), 2);
    EXPECT_FALSE (handover.publishFromModel (taggedPattern (7), 2));
    EXPECT_TRUE (handover.publishFromModel (taggedPattern (8), 3));
}

// A value the reader takes is always one the writer wrote whole, and never older than the one
// it took before.
TEST (LatestSnapshotHandover, TheReaderNeverSeesATornOrOlderValue)
{
    struct Value
    {
        std::array<int, 512> words {};
    };
    auto slot = std::make_unique<LatestSnapshot<Value>>();
    std::atomic<bool> stop { false };
    std::atomic<int> torn { 0 }, backwards { 0 }, reads { 0 };

    std::thread reader ([&] {
        int last = -1;
        while (! stop.load())
        {
            if (const auto* v = slot->read())
            {
                const int first = v->words[0];
                for (int w : v->words)
                    if (w != first)
                    {
                        torn.fetch_add (1);
                        break;
                    }
                if (first < last)
                    backwards.fetch_add (1);
                last = first;
                reads.fetch_add (1);
            }
        }
    });

    Value v;
    for (int i = 0; i < 200000; ++i)
    {
        v.words.fill (i);
        slot->write (v);
    }
    stop.store (true);
    reader.join();
    EXPECT_GT (reads.load(), 0);
    EXPECT_EQ (torn.load(), 0);
    EXPECT_EQ (backwards.load(), 0);
}

// The model and two restoring host threads publish while the audio thread plays: nothing
// tears, nothing blocks the audio thread, and the model is refused exactly while it is behind.
TEST (PatternHandover, TwoKindsOfWriterAndTheAudioThreadTogether)
{
    auto player = std::make_unique<StepPlayer>();
    player->prepare (48000.0);
    PatternHandover handover (*player);
    std::atomic<std::uint32_t> restores { 0 };
    std::atomic<bool> stop { false };
    std::atomic<int> refusedWhileCurrent { 0 }, blocks { 0 };

    std::thread audio ([&] {
        PlayerTiming timing;
        timing.numSamples = 256;
        timing.sampleRate = 48000.0;
        auto events = std::make_unique<PlayerEvents>();
        while (! stop.load())
        {
            events->clear();
            player->process (timing, *events);
            blocks.fetch_add (1);
        }
    });

    std::vector<std::thread> hosts;
    for (int h = 0; h < 2; ++h)
        hosts.emplace_back ([&] {
            for (int i = 0; i < 2000 && ! stop.load(); ++i)
                handover.publishRestore (taggedPattern (i), restores.fetch_add (1) + 1);
        });

    // The model: it takes a restore now and then and publishes edits in between.
    std::uint32_t taken = 0;
    for (int i = 0; i < 4000; ++i)
    {
        if (i % 7 == 0)
            taken = restores.load();
        const bool current = taken == restores.load();
        const bool published = handover.publishFromModel (taggedPattern (1000 + i), taken);
        if (! published && current && taken == restores.load())
            refusedWhileCurrent.fetch_add (1);
    }
    for (auto& t : hosts)
        t.join();
    stop.store (true);
    audio.join();

    EXPECT_GT (blocks.load(), 0);
    EXPECT_EQ (refusedWhileCurrent.load(), 0) << "a model that took the newest restore was refused";
    EXPECT_TRUE (handover.publishFromModel (taggedPattern (9999), restores.load()));
}
}
