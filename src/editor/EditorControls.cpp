// The editor's header, TOOLS and sequencer-strip controls: how each is styled, what it forwards
// to the model, the preset manager or the processor, and how it shows what they hold.
#include "editor/PluginEditor.h"

#include "core/Parameters.h"
#include "core/PluginProcessor.h"
#include "editor/EditorMouseListeners.h"
#include "editor/PopupMenuBuilder.h"
#include "editor/look/ZelvoraFonts.h"
#include "editor/sequencer/SequencerPopups.h"
#include "editor/synth/HealthMeter.h"
#include "presets/FxPresetFile.h"

namespace
{
// Colours shared by the header, strip and TOOLS controls; the lit colours of the DAW, sync and
// compare buttons are set again when their state is shown.
constexpr juce::uint32 silver = 0xffc0c0c0;
constexpr juce::uint32 black = 0xff000000;
constexpr juce::uint32 white = 0xffffffff;
constexpr juce::uint32 darkButton = 0xff3a3a3a;
constexpr juce::uint32 dawOnColour = 0xff00aaaa;
constexpr juce::uint32 syncOnColour = 0xffcc7700;
constexpr juce::uint32 currentAutomationBank = 0xff2244aa;
constexpr juce::uint32 compareAColour = 0xff00aaaa, compareBColour = 0xffaa00aa;
// Both input-mode buttons share this id and so form one radio pair: turning one on turns the other
// off.
constexpr int inputModeRadioGroup = 9017;
constexpr juce::uint32 qualityOffColour = 0xff3a3a3a, qualityOnColour = 0xffe08a00;
// ComboBox item ids must be non-zero, so the heading takes id 1 and library entries start at id 2.
constexpr int presetFactoryItem = 1;

// Sets the resting background and both text colours; the background drawn while toggled on is left
// to setSwitchColours or to the refresh methods.
void setButtonColours (juce::TextButton& b, juce::uint32 button, juce::uint32 textOff, juce::uint32 textOn)
{
    b.setColour (juce::TextButton::buttonColourId, juce::Colour (button));
    b.setColour (juce::TextButton::textColourOffId, juce::Colour (textOff));
    b.setColour (juce::TextButton::textColourOnId, juce::Colour (textOn));
}

// Clicking flips the toggle state before onClick runs, so a switch's handler reads the new state
// with getToggleState.
void setSwitchColours (juce::TextButton& b, juce::uint32 off, juce::uint32 on, juce::uint32 textOff, juce::uint32 textOn)
{
    setButtonColours (b, off, textOff, textOn);
    b.setColour (juce::TextButton::buttonOnColourId, juce::Colour (on));
    b.setClickingTogglesState (true);
}

// A caption takes no mouse clicks, so clicks pass to the control drawn beneath it.
void styleSmallCaption (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (ZelvoraFonts::serifItalic (9.0f));
    label.setColour (juce::Label::textColourId, juce::Colour (silver));
    label.setJustificationType (juce::Justification::centred);
    label.setBorderSize ({});
    label.setInterceptsMouseClicks (false, false);
}

// One dark style shared by the division and signature boxes.
void styleSleekBox (juce::ComboBox& box)
{
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff2a2a2a));
    box.setColour (juce::ComboBox::textColourId, juce::Colour (silver));
    box.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff505050));
    box.setColour (juce::ComboBox::arrowColourId, juce::Colour (silver));
}
}

//==============================================================================
void ZelvoraAudioProcessorEditor::setUpHeader()
{
    // Save and Load are ClickButtons: the left button opens the file dialogs and the right button
    // opens the scene menus.
    for (auto* b : { &saveButton, &loadButton })
    {
        b->setLookAndFeel (&seqButtonLook);
        setButtonColours (*b, silver, black, black);
    }
    saveButton.setComponentID ("save");
    loadButton.setComponentID ("load");
    saveButton.onLeftClick = [this] { savePresetToFile(); };
    saveButton.onRightClick = [this] { showSaveSceneMenu(); };
    loadButton.onLeftClick = [this] { loadPresetFromFile(); };
    loadButton.onRightClick = [this] { showLoadSceneMenu(); };
    addAndMakeVisible (saveButton);
    addAndMakeVisible (loadButton);

    presetBox.setComponentID ("presetBox");
    presetBox.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff1a1a1a));
    presetBox.setColour (juce::ComboBox::textColourId, juce::Colour (silver));
    presetBox.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff333333));
    presetBox.addItem ("-- Factory --", presetFactoryItem);
    // The library by category: entry i is item i + 2.
    const auto& library = FactoryLibrary::get();
    juce::String category;
    // A separator and a heading are added whenever an entry's category differs from the previous
    // entry's. With categories Bass, Bass, Lead, one heading comes before item 2, the next before
    // item 4, and items 2, 3 and 4 hold the three entries.
    for (int i = 0; i < library.size(); ++i)
    {
        if (library[i].category != category)
        {
            category = library[i].category;
            presetBox.addSeparator();
            presetBox.addSectionHeading (category);
        }
        presetBox.addItem (library[i].name, i + 2);
    }
    presetBox.setLookAndFeel (&presetBoxLook);
    showPresetName();
    presetBox.onChange = [this] { factoryPresetChosen(); };
    addAndMakeVisible (presetBox);

    for (auto* b : { &previousButton, &nextButton })
    {
        b->setLookAndFeel (&seqButtonLook);
        setButtonColours (*b, silver, black, black);
        addAndMakeVisible (*b);
    }
    previousButton.setComponentID ("previous");
    nextButton.setComponentID ("next");
    // browsePresets steps through the presets: -1 goes back, +1 goes forward.
    previousButton.onClick = [this] { browsePresets (-1); };
    nextButton.onClick = [this] { browsePresets (1); };

    playButton.setComponentID ("play");
    playButton.setLookAndFeel (&seqButtonLook);
    // The play button starts in the idle colour; refreshTransport later replaces its text and
    // colour with what the model reports.
    setButtonColours (playButton, SequencerModel::playIdleColour, silver, silver);
    playButton.onClick = [this] { model.playButtonClicked(); };
    addAndMakeVisible (playButton);

    bpmBox.setComponentID ("bpm");
    bpmBox.setJustification (juce::Justification::centred);
    bpmBox.setFont (ZelvoraFonts::serifItalic (13.0f));
    bpmBox.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff2a2a2a));
    bpmBox.setColour (juce::TextEditor::textColourId, juce::Colour (silver));
    bpmBox.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff505050));
    bpmBox.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xff707070));
    // refreshTransport later shows the model's tempo through showTempo, which leaves the box alone
    // while the musician is typing in it.
    bpmBox.setText ("120", false);
    // The box compares the typed text with getBpmText and calls setBpmText only when they differ;
    // Escape puts back getBpmText.
    bpmBox.onApply = [this] (const juce::String& text) { model.setBpmText (text); };
    bpmBox.currentText = [this] { return model.getBpmText(); };
    addAndMakeVisible (bpmBox);
    styleSmallCaption (bpmCaption, "BPM");
    addAndMakeVisible (bpmCaption);

    divisionBox.setComponentID ("division");
    divisionBox.setLookAndFeel (&sleekComboLook);
    styleSleekBox (divisionBox);
    // Item ids start at 1 and the model's division index is id - 1: "1/16" has id 3 and sends
    // division 2.
    divisionBox.addItemList ({ "1/4", "1/8", "1/16", "1/32", "1/8T", "1/16T" }, 1);
    // dontSendNotification keeps the initial selection from reaching the model through onChange.
    divisionBox.setSelectedId (3, juce::dontSendNotification);
    divisionBox.onChange = [this] { model.setNoteDivision (divisionBox.getSelectedId() - 1); };
    addAndMakeVisible (divisionBox);
    styleSmallCaption (divisionCaption, "Div");
    addAndMakeVisible (divisionCaption);

    signatureBox.setComponentID ("signature");
    signatureBox.setLookAndFeel (&sleekComboLook);
    styleSleekBox (signatureBox);
    // The same id - 1 mapping holds here: "6/8" has id 3 and sends signature 2.
    signatureBox.addItemList ({ "4/4", "3/4", "6/8", "5/4", "7/8", "3/8" }, 1);
    signatureBox.setSelectedId (1, juce::dontSendNotification);
    signatureBox.onChange = [this] { model.setTimeSignature (signatureBox.getSelectedId() - 1); };
    addAndMakeVisible (signatureBox);
    styleSmallCaption (signatureCaption, "Sig");
    addAndMakeVisible (signatureCaption);

    // The buttons are labelled A1, A2 and so on, and only the first starts in the current-bank
    // colour.
    for (size_t k = 0; k < automationBankButtons.size(); ++k)
    {
        auto& b = automationBankButtons[k];
        b.setButtonText ("A" + juce::String ((int) k + 1));
        b.setComponentID ("automationBank" + juce::String ((int) k + 1));
        b.setLookAndFeel (&seqButtonLook);
        setButtonColours (b, k == 0 ? currentAutomationBank : darkButton, silver, silver);
        // k is captured by value, so each button switches its own bank.
        b.onClick = [this, k] { model.switchAutomationBank ((int) k); };
        addAndMakeVisible (b);
    }

    for (auto* b : { &dawButton, &syncButton })
    {
        b->setLookAndFeel (&seqButtonLook);
        setButtonColours (*b, darkButton, silver, black);
        addAndMakeVisible (*b);
    }
    dawButton.setComponentID ("daw");
    syncButton.setComponentID ("sync");
    // These buttons do not toggle on click: each handler flips the model's state, and
    // refreshSettings sets the toggle state that lights them.
    dawButton.onClick = [this] { model.setDawSync (! model.isDawSyncOn()); };
    syncButton.onClick = [this] { model.setMidiSync (! model.isMidiSyncOn()); };
}

//==============================================================================
void ZelvoraAudioProcessorEditor::setUpSequencerStrip()
{
    addAndMakeVisible (midiDragHandle);

    keyLockButton.setComponentID ("keyLock");
    keyLockButton.setLookAndFeel (&seqButtonLook);
    setButtonColours (keyLockButton, silver, black, black);
    // Key lock toggles against the model's state, not against the button's.
    keyLockButton.onClick = [this] { model.setKeyLockEnabled (! model.getKeyLock().enabled); };
    addAndMakeVisible (keyLockButton);

    keyScaleButton.setComponentID ("keyScale");
    keyScaleButton.setLookAndFeel (&seqButtonLook);
    setButtonColours (keyScaleButton, silver, white, black);
    keyScaleButton.onClick = [this] { SequencerPopups::showKeyScaleMenu (model, keyScaleButton); };
    // Added hidden; refreshSettings shows it only while key lock is on.
    addChildComponent (keyScaleButton);

    using Tool = SequencerModel::ToolButton;
    // Each tool is a button, its component id and the tool value the model receives.
    const std::tuple<ClickButton*, const char*, Tool> tools[] = {
        { &noteRandomButton, "noteRandom", Tool::noteRan },     { &panRandomButton, "panRandom", Tool::panRan },
        { &stepShuffleButton, "stepShuffle", Tool::stepRan },   { &velocityRandomButton, "velocityRandom", Tool::veloRan },
        { &invertButton, "invert", Tool::invert },              { &behaviourRandomButton, "behaviourRandom", Tool::behavRan },
    };
    for (const auto& [button, id, tool] : tools)
    {
        button->setComponentID (id);
        button->setLookAndFeel (&seqButtonLook);
        setButtonColours (*button, silver, black, black);
        // Structured bindings cannot be captured directly in C++17, so each lambda copies its own
        // tool and button.
        button->onLeftClick = [this, tool = tool] { model.toolButtonClicked (tool); };
        button->onRightClick = [this, button = button, tool = tool] {
            SequencerPopups::toolRightClicked (model, tool, *button);
        };
        addAndMakeVisible (*button);
    }

    // The octave buttons get a transparent background.
    for (auto* b : { &octaveUpButton, &octaveDownButton })
    {
        b->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        addAndMakeVisible (*b);
    }
    octaveUpButton.setComponentID ("octaveUp");
    octaveDownButton.setComponentID ("octaveDown");
    octaveUpButton.onClick = [this] { model.shiftOctave (1); };
    octaveDownButton.onClick = [this] { model.shiftOctave (-1); };

    // Strip knobs step by whole numbers from 1 to max; the value pops up while a knob turns.
    auto setUpStripKnob = [this] (juce::Slider& knob, juce::Label& caption, MasterVolumeLookAndFeel& look,
                                  const char* id, const char* text, double max, double value) {
        knob.setComponentID (id);
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        knob.setLookAndFeel (&look);
        knob.setRange (1.0, max, 1.0);
        knob.setValue (value, juce::dontSendNotification);
        // The value shows while the knob turns; at rest the tooltip says what it is.
        knob.setPopupDisplayEnabled (true, false, this);
        addAndMakeVisible (knob);
        caption.setText (text, juce::dontSendNotification);
        caption.setFont (ZelvoraFonts::serifItalic (10.0f));
        caption.setColour (juce::Label::textColourId, juce::Colour (SynthPanel::volumeCaptionColour));
        caption.setJustificationType (juce::Justification::centred);
        caption.setBorderSize ({});
        caption.setInterceptsMouseClicks (false, false);
        addAndMakeVisible (caption);
    };
    // The bank knob shows banks 1 to 4 and starts at 1; the loop knob runs from 1 to 16 and starts
    // at 16.
    setUpStripKnob (bankKnob, bankCaption, bankKnobLook, "bankKnob", "BANK", 4.0, 1.0);
    setUpStripKnob (loopKnob, loopCaption, loopKnobLook, "loopKnob", "LOOP", 16.0, 16.0);
    bankCaption.setComponentID ("bankCaption");
    loopCaption.setComponentID ("loopCaption");
    // The bank index is the knob value - 1, so a value of 3 selects bank 2. The switch happens
    // only when the bank differs, so turning the knob back to the bank in force does nothing.
    bankKnob.onValueChange = [this] {
        const int bank = (int) bankKnob.getValue() - 1;
        if (bank != model.getCurrentBank())
            model.switchToBank (bank);
    };
    loopKnob.onValueChange = [this] { model.setLoopLength ((int) loopKnob.getValue()); };
    // The editor owns these listeners. With false as the second argument, each one hears only its
    // own knob and not the knob's children.
    bankKnobListener = std::make_unique<BankKnobMouseListener> (*this);
    loopKnobListener = std::make_unique<LoopKnobMouseListener> (*this);
    bankKnob.addMouseListener (bankKnobListener.get(), false);
    loopKnob.addMouseListener (loopKnobListener.get(), false);
}

//==============================================================================
void ZelvoraAudioProcessorEditor::setUpTools()
{
    for (auto* b : { &fxSaveButton, &fxLoadButton, &fxLockButton })
    {
        setButtonColours (*b, silver, black, black);
        addAndMakeVisible (*b);
    }
    fxSaveButton.setComponentID ("fxSave");
    fxLoadButton.setComponentID ("fxLoad");
    fxLockButton.setComponentID ("fxLock");
    fxSaveButton.onClick = [this] { fxSaveClicked(); };
    // The lock button opens the FX web's lock menu, anchored to that button.
    fxLockButton.onClick = [this] { fxWebView.showLockMenu (fxLockButton); };
    fxLoadButton.onClick = [this] { fxLoadClicked(); };

    fxCompareButton.setComponentID ("fxCompare");
    setButtonColours (fxCompareButton, compareAColour, white, white);
    // The compare button flips between the two FX snapshot sets; refreshFxButtons then shows A or
    // B.
    fxCompareButton.onClick = [this] { model.toggleFxSnapshotSet(); };
    addAndMakeVisible (fxCompareButton);

    // Each processor switch is a button, its component id and the atomic flag it drives.
    struct Switch
    {
        juce::TextButton* button;
        const char* id;
        std::atomic<bool>* target;
    };
    const Switch switches[] = { { &deClickButton, "deClick", &zelvora.switches.deClickOn },
                                { &deZipButton, "deZip", &zelvora.switches.deZipOn },
                                { &safeButton, "safe", &zelvora.switches.safeOn } };
    for (const auto& s : switches)
    {
        s.button->setComponentID (s.id);
        setSwitchColours (*s.button, 0xff661111, 0xffcc2222, 0xff999999, white);
        // The handler captures the button and the flag, not the editor. Because the click has
        // already toggled the button, the flag stores the new state.
        s.button->onClick = [b = s.button, target = s.target] { target->store (b->getToggleState()); };
        addAndMakeVisible (*s.button);
    }

    seqButton.setComponentID ("seq");
    freeButton.setComponentID ("free");
    setSwitchColours (seqButton, 0xff222222, 0xff2255aa, 0xffaaaaaa, white);
    setSwitchColours (freeButton, 0xff222222, 0xff2d5a2d, 0xffaaaaaa, white);
    seqButton.setRadioGroupId (inputModeRadioGroup);
    freeButton.setRadioGroupId (inputModeRadioGroup);
    // The guard lets only the button that is now on set the input mode, whichever handler of the
    // pair runs.
    seqButton.onClick = [this] {
        if (seqButton.getToggleState())
            model.setInputMode (SequencerHost::seqMode);
    };
    freeButton.onClick = [this] {
        if (freeButton.getToggleState())
            model.setInputMode (SequencerHost::freeMode);
    };
    addAndMakeVisible (seqButton);
    addAndMakeVisible (freeButton);

    oversample4xButton.setComponentID ("oversample4x");
    render2xButton.setComponentID ("render2x");
    // Both quality switches in one look: lit amber with black text when on, a plain dark
    // button with light text when off (never the greyed look of a disabled control).
    for (auto* b : { &oversample4xButton, &render2xButton })
        setSwitchColours (*b, qualityOffColour, qualityOnColour, silver, black);
    // 4x acts on the FX web's Distortion alone, while 2x requests oversampling of the whole
    // render; the two are refreshed in separate methods.
    oversample4xButton.onClick = [this] { zelvora.setDistortionOversample4x (oversample4xButton.getToggleState()); };
    render2xButton.onClick = [this] { zelvora.requestOversample (render2xButton.getToggleState()); };
    addAndMakeVisible (oversample4xButton);
    addAndMakeVisible (render2xButton);

    limiterCaption.setComponentID ("limiterCaption");
    limiterCaption.setText ("Limiter:", juce::dontSendNotification);
    limiterCaption.setFont (juce::Font (10.0f));
    limiterCaption.setColour (juce::Label::textColourId, juce::Colour (0xff808080));
    limiterCaption.setJustificationType (juce::Justification::centredRight);
    limiterCaption.setBorderSize ({});
    addAndMakeVisible (limiterCaption);

    limiterBox.setComponentID ("limiterBox");
    limiterBox.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff333333));
    limiterBox.setColour (juce::ComboBox::textColourId, juce::Colours::white);
    limiterBox.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff555555));
    // Item id - 1 is the stored limiter mode, so "True Peak", id 3, stores 2.
    limiterBox.addItemList ({ "Off", "Basic", "True Peak", "Adaptive" }, 1);
    limiterBox.onChange = [this] { zelvora.switches.limiterMode.store (limiterBox.getSelectedId() - 1); };
    addAndMakeVisible (limiterBox);

    // The health meter is held by pointer and is only placed here.
    addAndMakeVisible (*healthMeter);
}

void ZelvoraAudioProcessorEditor::setUpTooltips()
{
    saveButton.setTooltip ("Save preset to file (Right-click: save to Scene 1-4)");
    loadButton.setTooltip ("Load preset from file (Right-click: load Scene 1-4)");
    previousButton.setTooltip ("Previous preset");
    nextButton.setTooltip ("Next preset");
    // Each tooltip's number matches the number on its button, A1 onwards.
    for (size_t k = 0; k < automationBankButtons.size(); ++k)
        automationBankButtons[k].setTooltip ("Automation Bank " + juce::String ((int) k + 1)
                                             + " (independent automation layer)");
    dawButton.setTooltip ("Sync BPM to DAW tempo");
    syncButton.setTooltip ("Sync sequencer to external MIDI clock");
    // fromUTF8 reads the escaped bytes as UTF-8 text.
    signatureBox.setTooltip (juce::String::fromUTF8 ("Time signature \xe2\x80\x94 adjusts loop length to match meter"));
    playButton.setTooltip ("Start / Stop sequencer");

    fxCompareButton.setTooltip ("FX A / B: two settings of the FX web for this bank; a click switches to the other");
    fxLockButton.setTooltip ("Lock effects: FxRan and FxShift leave a locked effect as it is");
    deClickButton.setTooltip ("DeClick: Adaptive de-pop (spike detection + interpolation)");
    deZipButton.setTooltip ("DeZip: Parameter smoothing (15ms one-pole on controls)");
    safeButton.setTooltip ("Safety: DC block + true-peak limiting (0.98 ceiling)");
    seqButton.setTooltip ("SEQ: DAW notes trigger sequencer banks (C4=A, C#4=B, D4=C, D#4=D)");
    freeButton.setTooltip ("FREE: DAW notes play synth directly (standard VST)");
    oversample4xButton.setTooltip ("4x OS: the FX web's Distortion runs 4x oversampled (less aliasing from its drive); "
                                   "on or off independently of 2x HQ");
    render2xButton.setTooltip ("Global 2x oversampling - Maximum quality at higher CPU cost");
    limiterBox.setTooltip ("Master limiter mode:\nOff = Hard clip only\nBasic = Look-ahead (transparent)\n"
                           "True Peak = Broadcast-safe\nAdaptive = Auto attack/release");

    keyLockButton.setTooltip ("Lock notes to a musical key/scale");
    octaveUpButton.setTooltip ("Shift all steps up 1 octave");
    octaveDownButton.setTooltip ("Shift all steps down 1 octave");
    noteRandomButton.setTooltip ("Randomize notes (Right-click: severity & constraints)");
    panRandomButton.setTooltip ("Randomize pan positions (Right-click: constraints)");
    stepShuffleButton.setTooltip ("Shuffle step order (Right-click: undo)");
    velocityRandomButton.setTooltip ("Randomize velocities (Right-click: constraints)");
    invertButton.setTooltip ("Invert velocity, octave, and pan (Right-click: MUTATE menu)");
    behaviourRandomButton.setTooltip ("Randomize step behaviors (Right-click: constraints)");
    bankKnob.setTooltip ("Bank Selector (Right-click: Loop Banks)");
    loopKnob.setTooltip ("Loop Length (Right-click for NoteCut)");
}

//==============================================================================
void ZelvoraAudioProcessorEditor::refreshTransport()
{
    // Play's text, colour and enabled state all come from the model.
    const auto look = model.getPlayButtonLook();
    playButton.setButtonText (look.text);
    playButton.setColour (juce::TextButton::buttonColourId, juce::Colour (look.colour));
    playButton.setEnabled (model.isPlayEnabled());

    // showTempo does not overwrite the box while the musician is typing in it.
    bpmBox.showTempo (model.getBpmText());
}

void ZelvoraAudioProcessorEditor::refreshSettings()
{
    // Model index + 1 gives the item id; dontSendNotification keeps the display from echoing back
    // into the setters.
    divisionBox.setSelectedId (model.getNoteDivision() + 1, juce::dontSendNotification);
    signatureBox.setSelectedId (model.getTimeSignature() + 1, juce::dontSendNotification);

    const bool daw = model.isDawSyncOn(), sync = model.isMidiSyncOn();
    dawButton.setToggleState (daw, juce::dontSendNotification);
    syncButton.setToggleState (sync, juce::dontSendNotification);
    // A toggled button draws its "on" colour: that is where the lit colours go.
    dawButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (dawOnColour));
    syncButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (syncOnColour));

    const bool locked = model.getKeyLock().enabled;
    refreshKeyLockLook();
    // The scale button is visible only while key lock is on, and its text follows the model's key
    // and scale.
    keyScaleButton.setVisible (locked);
    keyScaleButton.setButtonText (model.getKeyScaleText());

    // The loop knob's tooltip is rebuilt from the model on every refresh.
    loopKnob.setTooltip (SequencerPopups::loopKnobTooltip (model));
}

void ZelvoraAudioProcessorEditor::refreshBankControls()
{
    // The bank is clamped to 0 to 3 before + 1, so the knob always holds a value in its 1 to 4
    // range; bank 5 would show as 4.
    bankKnob.setValue (juce::jlimit (0, 3, model.getCurrentBank()) + 1, juce::dontSendNotification);
    loopKnob.setValue (model.getCurrentLoopLength(), juce::dontSendNotification);
}

void ZelvoraAudioProcessorEditor::refreshAutomationBanks()
{
    // Each button other than the current automation bank is set to the dark colour.
    const int current = model.getKnobAutomation().getCurrentAutomationBank();
    for (size_t k = 0; k < automationBankButtons.size(); ++k)
        if ((int) k != current)
            automationBankButtons[k].setColour (juce::TextButton::buttonColourId, juce::Colour (darkButton));
}

void ZelvoraAudioProcessorEditor::refreshFxButtons()
{
    // Set 0 is shown as A and any other set as B.
    const bool showingA = model.getActiveFxSet() == 0;
    fxCompareButton.setButtonText (showingA ? "A" : "B");
    fxCompareButton.setColour (juce::TextButton::buttonColourId, juce::Colour (showingA ? compareAColour : compareBColour));
    oversample4xButton.setToggleState (zelvora.getFxWeb().getDistortionOversample4x(), juce::dontSendNotification);
}

void ZelvoraAudioProcessorEditor::refreshInputModeButtons()
{
    // The input mode is read from the processor; FREE is lit whenever SEQ is not.
    const bool seq = zelvora.sequencerLink.noteInputMode.load() == SequencerHost::seqMode;
    seqButton.setToggleState (seq, juce::dontSendNotification);
    freeButton.setToggleState (! seq, juce::dontSendNotification);
    // Play's enabled state is refreshed here too, through the same model call refreshTransport
    // uses.
    playButton.setEnabled (model.isPlayEnabled());
}

void ZelvoraAudioProcessorEditor::refreshProcessorSwitches()
{
    // The buttons show what the processor really runs, including after the window reopens.
    deClickButton.setToggleState (zelvora.switches.deClickOn.load(), juce::dontSendNotification);
    deZipButton.setToggleState (zelvora.switches.deZipOn.load(), juce::dontSendNotification);
    safeButton.setToggleState (zelvora.switches.safeOn.load(), juce::dontSendNotification);
    // The 2x button shows the requested oversampling state, not the state the render has reached.
    render2xButton.setToggleState (zelvora.isOversampleRequested(), juce::dontSendNotification);
    // The stored mode is clamped to 0 to 3 and then shifted to an id, so an out-of-range 7 shows
    // as "Adaptive".
    limiterBox.setSelectedId (juce::jlimit (0, 3, zelvora.switches.limiterMode.load()) + 1, juce::dontSendNotification);
}

//==============================================================================
void ZelvoraAudioProcessorEditor::factoryPresetChosen()
{
    // Item id - 2 is the library index. The "-- Factory --" item, id 1, gives -1, and with nothing
    // selected the id is 0, giving -2; neither applies a preset.
    const int index = presetBox.getSelectedId() - 2;
    if (index >= 0 && presets.applyFactoryPreset (index))
        presetLoaded (FactoryLibrary::get().getProgramName (index));
    // The name is shown again whether or not a preset was applied, so the box never keeps a choice
    // that did not load.
    showPresetName();
    repaint();
}

void ZelvoraAudioProcessorEditor::chooseFile (const juce::String& title, const juce::String& wildcard, bool saving,
                                              std::function<void (const juce::File&)> use)
{
    // A save dialog asks before overwriting a file; an open dialog only lets the user pick a file.
    const int flags = juce::FileBrowserComponent::canSelectFiles
                    | (saving ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting
                              : juce::FileBrowserComponent::openMode);
    // The framework's own dialog, inside the window, so it opens centred on it.
    fileChooser = std::make_unique<juce::FileChooser> (title, presets.getPresetFolder(), wildcard, false, false, this);
    // The dialog can finish after the editor is gone; the SafePointer then reads null and the
    // callback does nothing.
    juce::Component::SafePointer<ZelvoraAudioProcessorEditor> safe (this);
    fileChooser->launchAsync (flags, [safe, saving, use = std::move (use)] (const juce::FileChooser& fc) {
        const auto file = fc.getResult();
        // A cancelled dialog gives no file; a file to open must exist.
        if (safe != nullptr && file != juce::File() && (saving || file.existsAsFile()))
            use (file);
    });
    // The dialog is centred after launch, once it exists.
    centreFileDialog();
}

void ZelvoraAudioProcessorEditor::showSaveSceneMenu()
{
    // The chosen menu id is passed to the scenes object, which interprets it.
    PopupMenuBuilder::showAt (saveButton, presets.getScenes().saveMenu(),
                              [this] (int id) { presets.getScenes().saveMenuResult (id); });
}

void ZelvoraAudioProcessorEditor::showLoadSceneMenu()
{
    PopupMenuBuilder::showAt (loadButton, presets.getScenes().loadMenu(), [this] (int id) {
        presets.getScenes().loadMenuResult (id);
        // A loaded scene can change what every control shows, so the whole editor is repainted.
        repaint();
    });
}

void ZelvoraAudioProcessorEditor::fxSaveClicked()
{
    // Before saving, the chosen file passes through FxPresetFile::withExtension; loading uses the
    // file exactly as picked.
    chooseFile ("Save FX preset", juce::String ("*") + FxPresetFile::extension, true,
                [this] (const juce::File& f) { presets.saveFxPreset (FxPresetFile::withExtension (f)); });
}

void ZelvoraAudioProcessorEditor::fxLoadClicked()
{
    chooseFile ("Load FX preset", juce::String ("*") + FxPresetFile::extension, false,
                [this] (const juce::File& f) { presets.loadFxPreset (f); });
}

//==============================================================================
void ZelvoraAudioProcessorEditor::applyLpKnobMode()
{
    // Once the knob has been rebound, the recorded-automation marks are redrawn to match.
    synthPanel.applyLpKnobMode();
    refreshRecordedMarks();
}

void ZelvoraAudioProcessorEditor::applyHpKnobMode()
{
    synthPanel.applyHpKnobMode();
    refreshRecordedMarks();
}


void ZelvoraAudioProcessorEditor::showKnobMenu (juce::Slider& knob)
{
    // The model has already flipped the mode parameter when it asks for a rebind.
    SequencerPopups::showKnobMenu (model, knob, [this] (SequencerModel::KnobMenuAction action) {
        // Only the two rebind actions need any work in the editor; every other action is ignored
        // here.
        if (action == SequencerModel::KnobMenuAction::rebindLowPassKnob)
            applyLpKnobMode();
        else if (action == SequencerModel::KnobMenuAction::rebindHighPassKnob)
            applyHpKnobMode();
    });
}

void ZelvoraAudioProcessorEditor::showBankKnobMenu()
{
    SequencerPopups::showBankKnobMenu (model, bankKnob);
}

void ZelvoraAudioProcessorEditor::showLoopKnobMenu()
{
    SequencerPopups::showLoopKnobMenu (model, loopKnob);
}

void ZelvoraAudioProcessorEditor::createPads()
{
    for (int i = 0; i < numSeqSteps; ++i)
    {
        auto* pad = stepPads.add (new StepPadButton (model, i));
        // Step pads get ids stepPad1 upwards, and bank pads get letters: j = 2 gives "bankPadC".
        pad->setComponentID ("stepPad" + juce::String (i + 1));
        // A right click on a pad opens the step menu or the bank menu for that pad.
        pad->onRightClick = [this] (StepPadButton& p) { SequencerPopups::showStepMenu (model, p); };
        addAndMakeVisible (pad);
    }
    for (int j = 0; j < numSeqBanks; ++j)
    {
        auto* pad = bankPads.add (new BankPadButton (model, j));
        pad->setComponentID ("bankPad" + juce::String::charToString ((juce::juce_wchar) ('A' + j)));
        pad->onRightClick = [this] (BankPadButton& p) { SequencerPopups::showBankPadMenu (model, p); };
        addAndMakeVisible (pad);
    }
}
