#include <gtest/gtest.h>

#include "ClapNoteRender.h"

// Every CLAP entry point keeps the format's thread rules: what belongs to the main thread the
// plug-in calls on the main thread, the audio thread never calls what it may not, and the audio
// thread's calls (process, a flush while active) never allocate, whatever the host sends.
namespace
{
using namespace claptest;

TEST (ClapThreads, TheAudioThreadNeitherAllocatesNorCallsWhatItMayNot)
{
    Host host;
    auto clap = restored (host, sessionState (heldSines()), 48000.0, 512);
    ASSERT_NE (clap, nullptr);
    const auto cutoff = clap->paramId ("Cutoff"), pan = clap->paramId ("Pan"), drive = clap->paramId ("Drive");
    const auto room = clap->paramId ("FX Reverb Room");
    Transport transport;

    // Everything at once, block after block: notes with ids (and a ninth, so voices are taken
    // over), note expressions, modulation of single notes and of every note, automation inside
    // the block, controllers the plug-in turns into parameter changes, the transport, and a flush
    // between blocks.
    auto busyBlock = [&] (int b) {
        EventList e;
        const int16_t key = (int16_t) (36 + (b % 9) * 4);
        e.noteOn (3, b, key);
        e.paramMod (3, cutoff, b, -1, -1, 0.2);
        e.expression (40, b, -1, -1, CLAP_NOTE_EXPRESSION_TUNING, 0.5);
        e.expression (41, -1, key, 0, CLAP_NOTE_EXPRESSION_PAN, 0.2);
        e.paramMod (60, drive, -1, -1, -1, 0.1 * (b % 3));
        e.paramValue (100, room, (b % 10) / 10.0);
        e.midi (150, 0xb0, 74, (uint8_t) (b % 128));
        e.paramValue (200, pan, 0.5);
        e.note (CLAP_EVENT_NOTE_CHOKE, 300, b - 5, -1, -1);
        e.noteOff (400, b - 3, (int16_t) (36 + ((b + 6) % 9) * 4));
        e.note (CLAP_EVENT_NOTE_OFF, 450, -1, -1, 0);
        OutputList out;
        clap->process (512, e, out, &transport);
        transport.advance (512, 48000.0);
        EventList flushed;
        flushed.paramValue (0, room, 0.5);
        flushed.paramMod (0, cutoff, -1, -1, -1, 0.0);
        clap->flush (flushed, out);
    };
    for (int b = 0; b < 20; ++b)
        busyBlock (b);   // whatever is made once, on first use
    clap->allocationsInProcess = 0;
    for (int b = 20; b < 220; ++b)
        busyBlock (b);
    EXPECT_EQ (clap->allocationsInProcess, 0);

    // The main thread's calls come back on the main thread: a state restore, a re-activation at
    // another rate, the host's idle loop.
    const auto saved = clap->saveState();
    ASSERT_TRUE (clap->loadState (saved.data(), saved.size()));
    ASSERT_TRUE (clap->activate (44100.0, 512));
    for (int i = 0; i < 5; ++i)
        clap->idle();
    busyBlock (0);
    EXPECT_EQ (host.count ("request_restart"), 0);
    const auto v = host.violations();
    EXPECT_TRUE (v.empty()) << v.size() << " violations, the first: " << v.front();
}

TEST (ClapThreads, TheCounterSeesThePluginsAllocations)
{
    // Saving the state builds a document inside the plug-in: the counter must see that.
#ifdef __SANITIZE_THREAD__
    GTEST_SKIP() << "the thread-sanitized build counts no allocations";
#endif
    Host host;
    Instance clap (host);
    ASSERT_TRUE (clap.ok());
    allocations::begin();
    clap.saveState();
    EXPECT_GT (allocations::end(), 0);
}
}
