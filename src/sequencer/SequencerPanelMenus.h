#pragma once

#include "sequencer/KeyLock.h"
#include "sequencer/MenuDescription.h"

// The sequencer panel's other menus as data: bank pad, bank knob, loop knob, key / scale and the
// knob menu of the synth controls. Ids are below; the model carries out the chosen one.
namespace SequencerPanelMenus
{
    // Bank pad
    inline constexpr int copyBank = 1;
    inline constexpr int pasteBank = 2;
    inline constexpr int clearBank = 3;

    // "Loop Banks" (bank pad and bank knob): off, then chains of 2, 3 and 4 banks
    inline constexpr int loopOff = 100;
    inline constexpr int loopChainBase = 99;   // + number of banks 2..4
    // "Auto-Advance Banks": 200 + loops (0 = off)
    inline constexpr int autoAdvanceBase = 200;
    inline constexpr int autoAdvanceLast = 209;
    // "Transition Mode"
    inline constexpr int transitionImmediateId = 300;
    inline constexpr int transitionProbabilityBase = 300;   // + 1..3 for 25 %, 50 %, 75 %

    // Loop knob ("NoteCut Options")
    inline constexpr int cutOnEachStep = 1;
    inline constexpr int cutAtLoopEnd = 2;
    inline constexpr int cutAllNotesNow = 3;

    // Key / scale
    inline constexpr int keyBase = 100;     // + key 0..11
    inline constexpr int scaleBase = 200;   // + scale 0..13

    // The sequencer's settings at the end of the step menu: the latency switch and the MIDI
    // output ("Off", then channels 1..16 at base + channel).
    inline constexpr int alignWithHostLatency = 13000;
    inline constexpr int midiOutOff = 13100;
    inline constexpr int midiOutChannelBase = 13100;

    // Knob menu
    inline constexpr int recordAutomation = 1;
    inline constexpr int clearAutomation = 2;
    inline constexpr int switchKnobMode = 3;

    // The LP and HP knobs' two parameters each, and the parameters that choose between them.
    inline const juce::String lowPassId { "eqLowPass" };
    inline const juce::String highPassId { "eqHighPass" };
    inline const juce::String lowBandId { "monoLowBand" };
    inline const juce::String highBandId { "monoHighBand" };
    inline const juce::String lowPassModeId { "lpKnobMonoStereoMode" };
    inline const juce::String highPassModeId { "hpKnobMonoStereoMode" };

    struct BankLoopSettings
    {
        bool enabled = false;
        int startBank = 0;
        int numBanks = 2;
        int autoAdvanceInterval = 0;
        bool probabilityMode = false;
        float probability = 0.5f;
    };

    const char* bankLetter (int bank);   // "A".."D", wrapping

    // "Loop " + the letters of `numBanks` banks from `startBank` joined by arrows + " (32)".
    juce::String loopChainText (int startBank, int numBanks);

    MenuDescription loopBanksMenu (int startBank, const BankLoopSettings& settings);
    MenuDescription bankPadMenu (int bank, bool clipboardValid, const BankLoopSettings& settings);
    MenuDescription bankKnobMenu (int bank, const BankLoopSettings& settings);
    MenuDescription loopKnobMenu (bool cutOnStep, bool cutAtEnd);
    MenuDescription keyScaleMenu (const KeyLock& keyLock);
    // A separator, "Align with host latency compensation" and the "MIDI Out" submenu;
    // `midiOutChannel` 0 means the output is off.
    MenuDescription sequencerOutputItems (bool alignOn, int midiOutChannel);

    // The knob menu for a parameter id: recording always, clearing when some pad holds a
    // recorded value for it, and the LP / HP mode switch for the four filter-band ids.
    MenuDescription knobMenu (const juce::String& parameterId, bool hasRecordedValues);

    // Which mode parameter the knob menu's switch flips for this id (empty: none).
    juce::String knobModeParameterFor (const juce::String& parameterId);
}
