#pragma once

#include "sequencer/PlayerPattern.h"
#include "sequencer/SequencerState.h"

class SequencerHost;

// The pattern the step player plays, made from the sequencer's stored fields. The model builds
// it after every edit from what it shows; a restore or a program change builds it on the host's
// thread from what it restored, so the player hears it from the next block either way.
namespace PlayerPatternBuilder
{
// What the stored fields do not say: the input mode in force, whether sound capture runs, and
// the count of bank choices the player follows.
struct Context
{
    bool seqMode = false;
    bool soundCaptureOn = false;
    std::uint32_t bankSelection = 0;
};

// Parameters are found through the host, which must answer from the calling thread.
PlayerPattern build (const SequencerStateFields& fields, const Context& context, const SequencerHost& host);
}
