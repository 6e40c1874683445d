// SequencerModel: the menus of the sequencer panel and the synth knobs, as descriptions and
// result handlers.
#include "sequencer/PatternToolMenus.h"
#include "sequencer/SequencerModel.h"

namespace Ids = SequencerPanelMenus;

namespace
{
// Read by handleBankKnobMenu at index id - transitionProbabilityBase - 1, so ids base+1, base+2
// and base+3 choose 0.25, 0.5 and 0.75.
constexpr std::array<float, 3> transitionProbabilities { 0.25f, 0.5f, 0.75f };

// Pulls a knob's bank into 0..numSeqBanks-1: for example, -1 becomes 0 and numSeqBanks becomes
// numSeqBanks-1.
int clampBank (int bank) { return juce::jlimit (0, numSeqBanks - 1, bank); }

// Loop-bank items shared by the bank pad and the bank knob; true when the id was one of them.
bool applyLoopBanks (SequencerModel& model, int startBank, int id)
{
    if (id == Ids::loopOff)
    {
        model.setBankLoopOff();
        return true;
    }
    // The id carries the bank count as its offset from loopChainBase, so loopChainBase+3 loops
    // three banks from startBank. Counts below 2 or above numSeqBanks return false, which lets the
    // caller try its own items.
    const int numBanks = id - Ids::loopChainBase;
    if (numBanks >= 2 && numBanks <= numSeqBanks)
    {
        model.setBankLoop (startBank, numBanks);
        return true;
    }
    return false;
}
}

SequencerPanelMenus::BankLoopSettings SequencerModel::bankLoopSettings() const
{
    // The transition mode reaches the menu only as a flag that says whether probability mode is
    // on.
    return { bankLoopEnabled, bankLoopStartBank, bankLoopNumBanks, autoAdvanceInterval,
             transitionMode == transitionProbability, transitionProbabilityValue };
}

//==============================================================================
MenuDescription SequencerModel::describeStepMenu (int step) const
{
    // An out-of-range step gets an empty description rather than a menu.
    if (! isValidStep (step))
        return {};
    // The pad's own items, then the sequencer's settings that reach the host.
    auto menu = StepMenu::describe (pads[(size_t) step], keyLock, stepClipboard.valid);
    // When MIDI out is off, channel 0 is passed, so the output items show no channel as chosen.
    for (auto& item : Ids::sequencerOutputItems (alignWithHostLatency, midiOutOn ? midiOutChannel : 0).items)
        menu.items.push_back (std::move (item));
    return menu;
}

bool SequencerModel::handleSequencerOutputItem (int id)
{
    // Returns true only when the id was the latency toggle or a MIDI-out item, so the caller can
    // go on to its other items. The channel is the id's offset from midiOutChannelBase.
    if (id == Ids::alignWithHostLatency)
        setAlignWithHostLatency (! alignWithHostLatency);
    else if (id >= Ids::midiOutOff && id <= Ids::midiOutChannelBase + maxMidiChannel)
        setMidiOutChannel (id - Ids::midiOutChannelBase);
    else
        return false;
    return true;
}

MenuDescription SequencerModel::describeBankPadMenu (int bank) const
{
    // An invalid bank gives an empty menu; handleBankPadMenu makes the same check before acting.
    if (! isValidBank (bank))
        return {};
    return Ids::bankPadMenu (bank, bankClipboardValid, bankLoopSettings());
}

void SequencerModel::handleBankPadMenu (int bank, int id)
{
    if (! isValidBank (bank))
        return;

    switch (id)
    {
        case Ids::copyBank: copyBank (bank); break;
        case Ids::pasteBank: pasteToBank (bank); break;
        case Ids::clearBank: clearBank (bank); break;
        // Every other id is tried as a loop item that starts at this bank. Ids that match nothing
        // are ignored, because the result is dropped.
        default: applyLoopBanks (*this, bank, id); break;
    }
}

MenuDescription SequencerModel::describeBankKnobMenu (int knobBank) const
{
    return Ids::bankKnobMenu (clampBank (knobBank), bankLoopSettings());
}

void SequencerModel::handleBankKnobMenu (int knobBank, int id)
{
    // Loop items are checked first; an id they take ends the handler there.
    if (applyLoopBanks (*this, clampBank (knobBank), id))
        return;

    // The auto-advance interval is the id's offset from autoAdvanceBase, so autoAdvanceBase itself
    // gives 0.
    if (id >= Ids::autoAdvanceBase && id <= Ids::autoAdvanceLast)
        setAutoAdvanceInterval (id - Ids::autoAdvanceBase);
    else if (id == Ids::transitionImmediateId)
        setTransitionImmediate();
    else if (id > Ids::transitionProbabilityBase && id <= Ids::transitionProbabilityBase + (int) transitionProbabilities.size())
        setTransitionProbability (transitionProbabilities[(size_t) (id - Ids::transitionProbabilityBase - 1)]);
}

MenuDescription SequencerModel::describeLoopKnobMenu() const
{
    return Ids::loopKnobMenu (noteCutOnStep, noteCutOnLoopEnd);
}

void SequencerModel::handleLoopKnobMenu (int id)
{
    // Both cut items flip the current flag. cutAllNotesNow acts at once and changes no setting.
    switch (id)
    {
        case Ids::cutOnEachStep: setNoteCutOnStep (! noteCutOnStep); break;
        case Ids::cutAtLoopEnd: setNoteCutOnLoopEnd (! noteCutOnLoopEnd); break;
        case Ids::cutAllNotesNow: allSequencerNotesOff(); break;
        default: break;
    }
}

MenuDescription SequencerModel::describeKeyScaleMenu() const
{
    return Ids::keyScaleMenu (keyLock);
}

void SequencerModel::handleKeyScaleMenu (int id)
{
    // Keys and scales are two separate id ranges, each half-open. An id outside both does nothing.
    if (id >= Ids::keyBase && id < Ids::keyBase + Scales::numKeys)
        setKey (id - Ids::keyBase);
    else if (id >= Ids::scaleBase && id < Ids::scaleBase + Scales::numScales)
        setScale (id - Ids::scaleBase);
}

//==============================================================================
void SequencerModel::toolButtonClicked (ToolButton tool)
{
    // A left click runs each tool's default operation at once; the menus give its variants.
    switch (tool)
    {
        case ToolButton::noteRan: randomiseNotes(); break;
        case ToolButton::panRan: randomisePans(); break;
        case ToolButton::stepRan: shuffleSteps(); break;
        case ToolButton::veloRan: randomiseVelocities(); break;
        case ToolButton::invert: invertPattern(); break;
        case ToolButton::behavRan: randomiseBehaviours(); break;
    }
}

bool SequencerModel::toolButtonRightClicked (ToolButton tool)
{
    // Returns true for every tool but stepRan. On stepRan a right click undoes the last edit and
    // returns false, matching describeToolMenu, which has no menu for it.
    if (tool != ToolButton::stepRan)
        return true;
    undo();
    return false;
}

MenuDescription SequencerModel::describeToolMenu (ToolButton tool) const
{
    switch (tool)
    {
        case ToolButton::noteRan: return PatternToolMenus::noteMenu (tools.getSeverity());
        case ToolButton::panRan: return PatternToolMenus::panMenu();
        case ToolButton::veloRan: return PatternToolMenus::velocityMenu();
        case ToolButton::invert: return PatternToolMenus::mutateMenu();
        case ToolButton::behavRan: return PatternToolMenus::behaviourMenu();
        // stepRan falls through to the empty description.
        case ToolButton::stepRan: break;
    }
    return {};
}

std::optional<SequencerModel::ButtonFlash> SequencerModel::handleToolMenu (ToolButton tool, int id)
{
    switch (tool)
    {
        case ToolButton::noteRan:
            noteMenuResult (id);
            // Severity items go through noteMenuResult as well, then ask for the button to flash.
            if (id >= PatternTools::NoteMenu::severityFirst && id <= PatternTools::NoteMenu::severityLast)
                return ButtonFlash { severityFlashColour, severityFlashMs };
            break;
        case ToolButton::panRan: panMenuResult (id); break;
        case ToolButton::veloRan: velocityMenuResult (id); break;
        case ToolButton::invert: mutateMenuResult (id); break;
        case ToolButton::behavRan: behaviourMenuResult (id); break;
        case ToolButton::stepRan: break;
    }
    return std::nullopt;
}

//==============================================================================
MenuDescription SequencerModel::describeKnobMenu (const juce::String& parameterId) const
{
    // The menu takes account of whether any pad holds recorded values for this parameter.
    return Ids::knobMenu (parameterId, KnobAutomation::anyRecordedValues (parameterId, pads));
}

SequencerModel::KnobMenuAction SequencerModel::handleKnobMenu (const juce::String& parameterId, int id)
{
    switch (id)
    {
        case Ids::recordAutomation: armKnobRecording (parameterId); break;
        case Ids::clearAutomation: clearRecordedValues (parameterId); break;
        case Ids::switchKnobMode:
        {
            const auto modeId = Ids::knobModeParameterFor (parameterId);
            // A knob with no mode parameter ignores the item and reports KnobMenuAction::none.
            if (modeId.isEmpty())
                break;
            // The undo step is named with the menu item's text, or "Knob mode" when the item is
            // not found.
            const auto menu = describeKnobMenu (parameterId);
            const auto* item = menu.findId (id);
            const ScopedEdit edit (*this, item != nullptr ? item->text : juce::String ("Knob mode"));
            // Toggles the mode by its normalised value: above 0.5 goes to 0, otherwise to 1. For
            // example, 0.7 becomes 0.0 and 0.5 becomes 1.0.
            setParameterAsEdit (modeId, host.getParameterNormalised (modeId) > 0.5f ? 0.0f : 1.0f);
            // Only lowPassModeId rebinds the low-pass knob; any other mode id rebinds the
            // high-pass knob.
            return modeId == Ids::lowPassModeId ? KnobMenuAction::rebindLowPassKnob : KnobMenuAction::rebindHighPassKnob;
        }
        default: break;
    }
    return KnobMenuAction::none;
}
