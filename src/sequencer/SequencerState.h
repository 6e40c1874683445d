#pragma once

#include "sequencer/AutomationBank.h"
#include "sequencer/FxBankSnapshot.h"
#include "sequencer/SeqStep.h"

// The sequencer settings and patterns as the processor keeps them for the session and presets.
// Values are stored as written; readers clamp them.
struct SequencerStateFields
{
    int currentBank = 0;
    int loopLength = 16;                               // loop length of the current bank
    std::array<int, numSeqBanks> bankLoopLengths { 16, 16, 16, 16 };
    double bpm = 120.0;
    int noteDivision = 2;
    bool keyLockEnabled = false;
    int selectedKey = 0;
    int selectedScale = 0;
    bool noteCutOnStep = false;
    bool noteCutOnLoopEnd = false;
    bool bankLoopEnabled = false;
    int bankLoopStartBank = 0;
    int bankLoopNumBanks = 2;

    // FREE (0) or SEQ (1) as the user last chose it; the processor's sequencer applies it when
    // it takes the state, with or without a window.
    int noteInputMode = 0;

    // "DAW": the host's tempo and transport drive the sequencer.
    bool dawSync = false;

    // Whole steps: pattern fields, ramps, step sounds and recorded values.
    std::array<std::array<SeqStep, numSeqSteps>, numSeqBanks> banks {};

    // Per-bank FX snapshots A and B, and which set is active.
    FxBankSnapshotSets fxBankSnapshots {};
    int activeFxSet = 0;

    // The knob automation layer's four banks; the current one holds what the pads hold.
    std::array<AutomationBank, numAutomationBanks> automationBanks {};
    int currentAutomationBank = 0;
};

// The processor's copy. setStateInformation may run on any thread while the editor's model
// pushes or refreshes on the message thread: both sides hold `lock` while they touch the fields.
// The lock is re-entrant, and the model also holds it while it reads or writes the processor's
// FX snapshot, so the processor can guard that snapshot with the same lock.
struct SequencerState : SequencerStateFields
{
    mutable juce::CriticalSection lock;

    SequencerState() = default;
    SequencerState (const SequencerState&) = delete;
    SequencerState& operator= (const SequencerState&) = delete;

    SequencerStateFields copyFields() const
    {
        const juce::ScopedLock sl (lock);
        return static_cast<const SequencerStateFields&> (*this);
    }

    void assignFields (const SequencerStateFields& fields)
    {
        const juce::ScopedLock sl (lock);
        static_cast<SequencerStateFields&> (*this) = fields;
    }
};
