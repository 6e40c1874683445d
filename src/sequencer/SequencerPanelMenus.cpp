/*
 * Builds the sequencer panel's context menus as MenuDescription values. Each item carries an id
 * from the header and a tick taken from the settings passed in. Nothing here changes state: the
 * caller shows the menu and hands the chosen id back to the model. The bank pad and bank knob
 * menus share loopBanksMenu, so both tick the same chain. knobModeParameterFor pairs with knobMenu
 * to name the mode parameter behind its switch item.
 */
#include "sequencer/SequencerPanelMenus.h"
#include "sequencer/SeqStep.h"

namespace SequencerPanelMenus
{
namespace
{
constexpr std::array<const char*, numSeqBanks> letters { "A", "B", "C", "D" };
// These are the auto-advance intervals offered, in loops. Each item's id is autoAdvanceBase plus
// the value, so Off is 200 and "Every 8 loops" is 208.
constexpr std::array<int, 5> autoAdvanceChoices { 0, 1, 2, 4, 8 };
constexpr int minChainBanks = 2;
constexpr int stepsPerBank = 16;
constexpr int numMidiChannels = 16;

// Probability bands that tick the three transition items.
constexpr float lowProbabilityBelow = 0.3f;
constexpr float midProbabilityAbove = 0.4f, midProbabilityBelow = 0.6f;
constexpr float highProbabilityAbove = 0.7f;

juce::String arrow() { return juce::String (juce::CharPointer_UTF8 ("\xe2\x86\x92")); }
}

// The double modulo also wraps negative banks. With four letters, bank -1 gives ((-1 % 4) + 4) % 4
// = 3, so "D", and bank 5 gives "B".
const char* bankLetter (int bank) { return letters[(size_t) (((bank % numSeqBanks) + numSeqBanks) % numSeqBanks)]; }

juce::String loopChainText (int startBank, int numBanks)
{
    juce::StringArray chain;
    for (int k = 0; k < numBanks; ++k)
        chain.add (bankLetter (startBank + k));
    // Each bank adds 16 steps to the bracketed count. startBank 3 with two banks gives the letters
    // D then A, joined by the arrow, followed by " (32)". The chain wraps past the last bank
    // through bankLetter.
    return "Loop " + chain.joinIntoString (arrow()) + " (" + juce::String (stepsPerBank * numBanks) + ")";
}

MenuDescription loopBanksMenu (int startBank, const BankLoopSettings& s)
{
    MenuDescription m;
    m.add ("Off", loopOff, ! s.enabled);
    m.addSeparator();
    // Chains start at two banks, so n = 2 takes id loopChainBase + 2 = 101, one above loopOff. An
    // item is ticked only when looping is on and both its start bank and its length match.
    for (int n = minChainBanks; n <= numSeqBanks; ++n)
        m.add (loopChainText (startBank, n), loopChainBase + n, s.enabled && s.startBank == startBank && s.numBanks == n);
    return m;
}

MenuDescription sequencerOutputItems (bool alignOn, int midiOutChannel)
{
    MenuDescription channels;
    // Channel 0 stands for off. For any midiOutChannel in 0..16, exactly one of Off and channels
    // 1..16 is ticked.
    channels.add ("Off", midiOutOff, midiOutChannel == 0);
    channels.addSeparator();
    for (int c = 1; c <= numMidiChannels; ++c)
        channels.add ("Channel " + juce::String (c), midiOutChannelBase + c, midiOutChannel == c);

    MenuDescription m;
    m.addSeparator();
    m.add ("Align with host latency compensation", alignWithHostLatency, alignOn);
    // The title shows the current state, e.g. "MIDI Out [Ch 3]" or "MIDI Out [Off]".
    m.addSubmenu ("MIDI Out [" + (midiOutChannel == 0 ? juce::String ("Off") : "Ch " + juce::String (midiOutChannel)) + "]",
                  std::move (channels));
    return m;
}

MenuDescription bankPadMenu (int bank, bool clipboardValid, const BankLoopSettings& s)
{
    const juce::String letter = bankLetter (bank);
    MenuDescription m;
    m.addHeader ("Bank " + letter);
    m.addSeparator();
    m.add ("Copy Bank " + letter, copyBank);
    // Paste is never ticked, and it is enabled only when the clipboard holds a bank.
    m.add ("Paste to Bank " + letter, pasteBank, false, clipboardValid);
    m.addSeparator();
    m.add ("Clear Bank " + letter, clearBank);
    // The chains offered start at this pad's bank, so a loop that starts elsewhere ticks only Off
    // or nothing here.
    m.addSubmenu ("Loop Banks", loopBanksMenu (bank, s));
    return m;
}

MenuDescription bankKnobMenu (int bank, const BankLoopSettings& s)
{
    MenuDescription advance;
    for (int n : autoAdvanceChoices)
    {
        // Labels read "Off", then "Every 1 loop", then the plural form, as in "Every 4 loops".
        const juce::String text = n == 0 ? "Off" : "Every " + juce::String (n) + (n == 1 ? " loop" : " loops");
        advance.add (text, autoAdvanceBase + n, s.autoAdvanceInterval == n);
    }

    // The three probability items tick by band, not by exact value. A probability of 0.5 ticks 50%
    // and 0.2 ticks 25%, while 0.35 falls between bands and ticks none of them.
    const float p = s.probability;
    MenuDescription transition;
    // Immediate and the probability items share the 300 range: Immediate is 300 and the three
    // probabilities are 301..303.
    transition.add ("Immediate", transitionImmediateId, ! s.probabilityMode);
    transition.add ("Probability 25%", transitionProbabilityBase + 1, s.probabilityMode && p < lowProbabilityBelow);
    transition.add ("Probability 50%", transitionProbabilityBase + 2,
                    s.probabilityMode && p > midProbabilityAbove && p < midProbabilityBelow);
    transition.add ("Probability 75%", transitionProbabilityBase + 3, s.probabilityMode && p > highProbabilityAbove);

    MenuDescription m;
    m.addHeader ("BANK (Right-click)");
    m.addSeparator();
    m.addSubmenu ("Loop Banks", loopBanksMenu (bank, s));
    m.addSubmenu ("Auto-Advance Banks", std::move (advance));
    m.addSubmenu ("Transition Mode", std::move (transition));
    return m;
}

MenuDescription loopKnobMenu (bool cutOnStep, bool cutAtEnd)
{
    MenuDescription m;
    m.addHeader ("NoteCut Options");
    m.add ("Cut on Each Step (Mono Mode)", cutOnEachStep, cutOnStep);
    m.add ("Cut at Loop End", cutAtLoopEnd, cutAtEnd);
    m.addSeparator();
    m.add ("Cut All Notes Now", cutAllNotesNow);
    return m;
}

MenuDescription keyScaleMenu (const KeyLock& keyLock)
{
    MenuDescription keys, scales;
    for (int k = 0; k < Scales::numKeys; ++k)
        keys.add (Scales::keyName (k), keyBase + k, k == keyLock.key);
    for (int s = 0; s < Scales::numScales; ++s)
        scales.add (Scales::get (s).name, scaleBase + s, s == keyLock.scale);

    MenuDescription m;
    m.addSubmenu ("Key", std::move (keys));
    m.addSubmenu ("Scale", std::move (scales));
    return m;
}

MenuDescription knobMenu (const juce::String& parameterId, bool hasRecordedValues)
{
    MenuDescription m;
    m.add ("Record Automation", recordAutomation);
    if (hasRecordedValues)
        m.add ("Clear Automation for " + parameterId, clearAutomation);

    // Only the four filter-band ids get a switch item. The pass ids offer the mono/stereo switch,
    // the band ids offer reverting to their pass filter, and every other id gets no switch.
    if (parameterId == lowPassId || parameterId == highPassId)
        m.add ("Mono/Stereo control", switchKnobMode);
    else if (parameterId == lowBandId)
        m.add ("Revert to Low Pass", switchKnobMode);
    else if (parameterId == highBandId)
        m.add ("Revert to High Pass", switchKnobMode);
    return m;
}

juce::String knobModeParameterFor (const juce::String& parameterId)
{
    // A pass id and its band counterpart name the same mode parameter, so the switch item on
    // either side acts on one setting.
    if (parameterId == lowPassId || parameterId == lowBandId)
        return lowPassModeId;
    if (parameterId == highPassId || parameterId == highBandId)
        return highPassModeId;
    return {};
}
}
