#pragma once

#include "sequencer/AutomationBank.h"
#include "sequencer/FxBankSnapshot.h"

#include <array>
#include <map>
#include <optional>
#include <vector>

// The part of the sequencer model that the musician's edits change, held the way a saved
// session keeps it: the pads inside the bank they show, the pads' step sounds and recorded
// values inside the automation bank they belong to. What only selects (the current automation
// bank, playing, DAW / SYNC / SEQ) is not in it; the current bank is, for the edits that choose
// one on the way (looping banks from one that is not shown).
struct SequencerSettings
{
    double bpm = 120.0;
    juce::String bpmText { "120" };
    int noteDivision = 2;
    int timeSignature = 0;
    bool keyLockEnabled = false;
    int key = 0;
    int scale = 0;
    bool noteCutOnStep = false;
    bool noteCutOnLoopEnd = false;
    bool bankLoopEnabled = false;
    int bankLoopStartBank = 0;
    int bankLoopNumBanks = 2;
    int autoAdvanceInterval = 0;
    int transitionMode = 0;
    float transitionProbability = 0.5f;
    bool alignWithHostLatency = true;
    bool midiOutOn = true;
    int midiOutChannel = 1;

    bool operator== (const SequencerSettings& o) const;
    bool operator!= (const SequencerSettings& o) const { return ! (*this == o); }

    // Writes into `target` each field in which `from` and `to` differ, taking its value from
    // `to`: an edit's own fields go back or forward, fields others changed since stay.
    static void applyChangedFields (SequencerSettings& target, const SequencerSettings& from, const SequencerSettings& to);
};

// One step's place in an automation bank.
struct AutomationStep
{
    StepSound sound;
    std::map<juce::String, float> recordedValues;

    bool operator== (const AutomationStep& o) const { return sound == o.sound && recordedValues == o.recordedValues; }
    bool operator!= (const AutomationStep& o) const { return ! (*this == o); }
};

struct ModelState
{
    std::array<SeqBank, numSeqBanks> banks {};
    std::array<AutomationBank, numAutomationBanks> automationBanks {};
    SequencerSettings settings;
    // The A / B sets with the FX web's mix settings in the current bank's place of the active set.
    FxBankSnapshotSets fxSets {};
    int activeFxSet = 0;
    FxConnections connections {};
    int currentBank = 0;
    // What each knob held before captured step sounds took it (normalised, by parameter id).
    std::map<juce::String, float> stepSoundBase;
};

// What one edit changed in the model: each element that differs, with its value before and
// after. Undo puts the befores back, redo the afters; elements the edit did not touch stay as
// they are, whoever changed them since.
struct ModelDelta
{
    template <typename T>
    struct Change
    {
        int a = 0, b = 0;   // bank and step, set and bank, source and target
        T before {}, after {};
    };

    std::vector<Change<SeqStep>> steps;
    std::vector<Change<int>> loopLengths;
    std::vector<Change<AutomationStep>> automation;
    std::optional<Change<SequencerSettings>> settings;
    std::vector<Change<FxBankSnapshot>> fxSets;
    std::optional<Change<int>> activeFxSet;
    std::vector<Change<bool>> connections;
    std::optional<Change<int>> currentBank;
    std::optional<Change<std::map<juce::String, float>>> stepSoundBase;

    static ModelDelta between (const ModelState& before, const ModelState& after);
    bool isEmpty() const;
    // What it holds, roughly, in bytes (for the history's memory budget).
    size_t bytes() const;

    // Writes the FX fields in which `from` and `to` differ into `target`, from `to`.
    static void applyChangedFields (FxBankSnapshot& target, const FxBankSnapshot& from, const FxBankSnapshot& to);
};

// Equality of the stored fields the history compares (steps whole: pattern, ramps, sound and
// recorded values).
bool sameStep (const SeqStep& a, const SeqStep& b);
// The same for the FX web's settings, bit for bit (a session stores -0.0 as it is).
bool sameFx (const FxBankSnapshot& a, const FxBankSnapshot& b);

// Writes into `target` what differs between `from` and `to`, field by field (a recorded value
// by its parameter), taking it from `to`: an edit puts back its own fields only, and what the
// knob recorder or sound capture wrote into the same step since stays.
void applyChangedFields (SeqStep& target, const SeqStep& from, const SeqStep& to, bool withSound = true);
void applyChangedFields (AutomationStep& target, const AutomationStep& from, const AutomationStep& to);

// Sizes of what the history holds, roughly, in bytes.
namespace HistoryBytes
{
    size_t of (const juce::String& s);
    size_t of (const std::map<juce::String, float>& m);
    size_t of (const SeqStep& s);
    size_t of (const AutomationBank& b);
}
