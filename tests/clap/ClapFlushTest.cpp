#include <gtest/gtest.h>

#include "ClapSession.h"

// Parameter flushes, which a host sends instead of a block when the plug-in does not process:
// values take effect and read back, whether the plug-in is inactive (the main thread flushes) or
// active and stopped (the audio thread does), and what the plug-in changed itself reaches the host
// through the events a flush or a block returns, never through a flush request from the audio
// thread.
namespace
{
using namespace claptest;

std::vector<clap_event_param_value> valuesOut (const OutputList& out)
{
    return out.all<clap_event_param_value> (CLAP_EVENT_PARAM_VALUE);
}

TEST (ClapFlush, ValuesTakeEffectWhileInactiveAndWhileStopped)
{
    Host host;
    Instance clap (host);
    ASSERT_TRUE (clap.ok());
    const auto cutoff = clap.paramId ("Cutoff");
    const auto wave = clap.paramId ("Osc1 Wave");
    const auto room = clap.paramId ("FX Reverb Room");

    // Inactive: on the main thread.
    EventList events;
    events.paramValue (0, cutoff, 0.25);
    events.paramValue (0, wave, 3.0);
    OutputList out;
    clap.flush (events, out);
    EXPECT_NEAR (clap.paramValue (cutoff), 0.25, 1e-6);
    EXPECT_EQ (clap.paramValue (wave), 3.0);
    EXPECT_EQ (clap.paramText (wave, 3.0), "Triangle");
    EXPECT_TRUE (valuesOut (out).empty()) << "the host's own values do not come back";

    // Active and stopped: on the audio thread. A block played before it makes the voices real.
    ASSERT_TRUE (clap.activate (48000.0));
    EventList none;
    clap.process (256, none, out);
    events.clear();
    events.paramValue (0, room, 0.8);
    events.paramValue (0, cutoff, 0.5);
    clap.flush (events, out);
    EXPECT_NEAR (clap.paramValue (room), 0.8, 1e-6);
    EXPECT_NEAR (clap.paramValue (cutoff), 0.5, 1e-6);
    EXPECT_TRUE (host.violations().empty()) << host.violations().front();
}

TEST (ClapFlush, WhatThePluginChangesReachesTheHostInTheEventsItReturns)
{
    Host host;
    auto clap = restored (host, sessionState (heldSines()));
    ASSERT_NE (clap, nullptr);
    const auto cutoff = clap->paramId ("Cutoff");
    const double before = clap->paramValue (cutoff);
    // The restore announced every parameter; the host takes those first.
    EventList none;
    OutputList restoredValues;
    clap->flush (none, restoredValues);
    EXPECT_EQ (valuesOut (restoredValues).size(), (size_t) clap->paramCount());

    // Controller 74 moves the cutoff from inside the block, on the audio thread.
    EventList events;
    events.midi (10, 0xb0, 74, 32);
    OutputList first;
    clap->process (256, events, first);
    const double moved = clap->paramValue (cutoff);
    EXPECT_NEAR (moved, 32.0 / 127.0, 1e-6);
    EXPECT_NE (moved, before);

    // The host hears of it in what the next flush (or block) returns; the plug-in asked for no
    // flush from the audio thread (the host counts that as a violation).
    OutputList out;
    clap->flush (none, out);
    const auto values = valuesOut (out);
    ASSERT_EQ (values.size() + valuesOut (first).size(), 1u);
    const auto& v = values.empty() ? valuesOut (first).front() : values.front();
    EXPECT_EQ (v.param_id, cutoff);
    EXPECT_NEAR (v.value, moved, 1e-6);
    EXPECT_TRUE (host.violations().empty()) << host.violations().front();
}
}
