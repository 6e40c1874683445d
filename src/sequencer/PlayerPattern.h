#pragma once

#include "sequencer/SeqStep.h"

#include <array>
#include <cstdint>

// What the audio thread's step player needs of the pattern, as plain fixed-size data that can
// be copied through a lock-free queue. The model builds it on the message thread after each edit.

// One parameter write of a step's automation layer (recorded values, then the step sound),
// addressed by the parameter's index in the processor's list.
struct PlayerParamWrite
{
    int parameterIndex = -1;
    float normalised = 0.0f;
};

struct PlayerStep
{
    static constexpr int maxWrites = 40;

    bool active = false;
    int note = 60;                  // sounding note, already clamped 0..127
    int behaviour = StepBehaviour::normal;
    int stutterCount = 2;
    float pan = 0.0f;               // -1..+1
    int velocity = 80;              // percent
    std::array<int, 4> envelope { 10, 30, 70, 30 };   // attack, decay, sustain, release, percent
    std::array<OverTimeRamp, StepRamp::count> ramps {};

    int numWrites = 0;
    std::array<PlayerParamWrite, maxWrites> writes {};
};

struct PlayerPattern
{
    std::array<std::array<PlayerStep, numSeqSteps>, numSeqBanks> banks {};
    std::array<int, numSeqBanks> loopLengths { 16, 16, 16, 16 };

    double bpm = 120.0;
    int noteDivision = 2;
    bool noteCutOnStep = false;
    bool noteCutOnLoopEnd = false;
    bool bankLoopEnabled = false;
    int bankLoopStartBank = 0;
    int bankLoopNumBanks = 2;
    int autoAdvanceInterval = 0;          // loops, 0 = off
    bool transitionByProbability = false;
    float transitionProbability = 0.5f;
    bool dawSync = false;
    bool midiSync = false;
    bool seqMode = false;                 // input mode SEQ: host notes pick banks, the host's transport starts it
    bool soundCaptureOn = false;          // steps are being captured: their stored sounds are not played
    // With "DAW" on, the host's position plus the plug-in's latency is the time the notes are
    // for (hosts that compensate latency send their own notes that much early).
    bool alignWithHostLatency = true;
    int midiOutChannel = 1;               // the notes out to the host: 1..16, 0 off; taken at once
    // The bank the model shows; a change the player did not make itself makes it current.
    int currentBank = 0;
    std::uint32_t bankSelection = 0;      // counts the model's own bank choices
};
