/*
 * Builds the plug-in window, places it from the fixed design layout, paints its background,
 * titles, frames, status dot and octave arrows, and routes keys, right-clicks and model changes.
 * The constructor sets up each region, then registers with the model and calls
 * sequencerModelChanged with every bit set, so the window starts out showing the model's whole
 * state. One DisplayDriver drives all animation: displayFrame handles blinking, pulsing and meter
 * readings on each frame, while sequencerModelChanged wakes the driver and runs only the refreshes
 * its change bits ask for. The destructor takes this apart in reverse: it releases held parameters
 * and listeners first, then look-and-feels, then the owned components.
 */
#include "editor/PluginEditor.h"

#include "core/PluginProcessor.h"
#include "editor/EditorMouseListeners.h"
#include "editor/PopupMenuBuilder.h"
#include "editor/synth/RecordedMark.h"
#include "editor/look/ZelvoraFonts.h"
#include "editor/synth/HealthMeter.h"
#include "editor/synth/Meters.h"

namespace
{
constexpr juce::uint32 backgroundColour = 0xff1a1a1a;
constexpr juce::uint32 frameColour = 0xff333333;
constexpr juce::uint32 regionTitleColour = 0xff666666;
constexpr juce::uint32 arrowColour = 0xffd3d3d3;
constexpr juce::uint32 recBright = 0xffff0000, recDim = 0xff880000, autoColour = 0xff00aa00;
constexpr juce::uint32 automationBankColour = 0xff2244aa, automationBankPulse = 0xff1a3366;
constexpr juce::uint32 armedPlayColour = 0xff2244aa, armedPlayPulse = 0xff112244;

// A frame's line can paint this many pixels either side of its rectangle's edge, so an edge strip
// is 2 × 3 = 6 pixels wide.
constexpr int frameEdgeReach = 3;   // a frame's 1-pixel line, its rounded corners and anti-aliasing
constexpr int recBlinkMs = 500;
constexpr int automationBlinkMs = 600;
constexpr int armedBlinkMs = 500;

// True in the second half of each 2 × period cycle; with a 500 ms period, 1250 gives 2 (false) and
// 1600 gives 3 (true).
bool oddPeriod (juce::uint32 ms, juce::uint32 period) { return (ms / period) % 2 == 1; }

struct UiScaleItem
{
    int id;
    const char* text;
    float scale;
};
// Menu item IDs start at 1, so 0 is left free for uiScaleForMenuItem's "no scale" result.
constexpr UiScaleItem uiScaleItems[] = { { 1, "75%", 0.75f }, { 2, "100%", 1.0f }, { 3, "125%", 1.25f }, { 4, "150%", 1.5f } };
}

ZelvoraAudioProcessorEditor::ZelvoraAudioProcessorEditor (ZelvoraAudioProcessor& p,
                                                          juce::AudioProcessorValueTreeState& parameters,
                                                          juce::MidiKeyboardState& keyboardState)
    : juce::AudioProcessorEditor (p),
      zelvora (p),
      parameterTree (parameters),
      keyboard (keyboardState),
      model (p.getSequencerModel()),
      presets (model, parameters),
      browser (PresetBrowserModel::of (p)),
      synthPanel (parameters),
      healthMeter (std::make_unique<HealthMeter> (p)),
      spectrumDisplay (std::make_unique<SpectrumDisplay>()),
      cpuMeter (std::make_unique<CpuMeter>())
{
    setLookAndFeel (&zelvoraLook);
    setWantsKeyboardFocus (true);

    setUpHeader();
    setUpHistory();
    setUpSequencerStrip();
    fxWebView.setComponentID ("fxWeb");
    addAndMakeVisible (fxWebView);
    setUpTools();

    // The synth, master and volume knobs with their attachments (the decimals rule follows each
    // attachment), then the CPU meter; the spectrum display stays hidden and never joins.
    synthPanel.addTo (*this, volumeLook);
    addAndMakeVisible (*cpuMeter);
    spectrumDisplay->setVisible (false);

    setUpTooltips();

    tooltipWindow = std::make_unique<ZelvoraTooltipWindow> (*this);
    tooltipWindow->setLookAndFeel (&tooltipLook);
    knobListener = std::make_unique<KnobAutoListener> (*this);
    for (auto* knob : synthPanel.automatableKnobs())
        knob->addMouseListener (knobListener.get(), false);
    applyLpKnobMode();
    applyHpKnobMode();
    // The knobs are bound to their current modes before the followers are attached, so a mode
    // change from now on rebinds them.
    followKnobModes();
    setUpWindowExtras();

    createPads();
    setUpPresetBrowser();

    presets.onKnobModesReset = [this] {
        applyLpKnobMode();
        applyHpKnobMode();
    };

    // The forwarder is created after every attached control exists; the destructor resets it
    // before anything else it depends on.
    gestureForwarder = std::make_unique<HistoryGestureForwarder> (p, model);

    // The model has already taken the processor's sequencer state; show it.
    model.addListener (this);
    // ~0 sets every change bit, so each refresh branch in sequencerModelChanged runs once.
    sequencerModelChanged (model, ~0);
    refreshProcessorSwitches();

    // Setting the size triggers resized, which fills in the layout that paint and displayFrame
    // read.
    setSize (defaultWidth, defaultHeight);

    // One clock for everything the window shows; each part repaints only what changed. At rest
    // it looks when the processor's sequencer polls its player, which it does anyway.
    displayDriver.setLooksFromOutside (true);
    displayDriver.addClient (*this);
    for (auto* pad : stepPads)
        displayDriver.addClient (*pad);
    displayDriver.addClient (fxWebView);
    displayDriver.addClient (*healthMeter);
    displayDriver.addClient (*cpuMeter);
}

ZelvoraAudioProcessorEditor::~ZelvoraAudioProcessorEditor()
{
    // A knob still held by the mouse lets go with the window; what it did so far is a step.
    zelvora.heldParameters.releaseAll();
    gestureForwarder.reset();
    model.removeListener (this);
    // The mode followers are dropped here, so a mode change cannot call applyLpKnobMode or
    // applyHpKnobMode on a window being torn down.
    lpModeFollower.reset();
    hpModeFollower.reset();

    displayDriver.removeClient (*this);

    // Detach the look-and-feels before the objects die.
    tooltipWindow->setLookAndFeel (nullptr);
    synthPanel.releaseLookAndFeels();
    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);

    // Mouse listeners come off their knobs before the listener objects are reset below.
    for (auto* knob : synthPanel.automatableKnobs())
        knob->removeMouseListener (knobListener.get());
    bankKnob.removeMouseListener (bankKnobListener.get());
    loopKnob.removeMouseListener (loopKnobListener.get());

    healthMeter.reset();
    stepPads.clear();
    bankPads.clear();
    knobListener.reset();
    bankKnobListener.reset();
    loopKnobListener.reset();
    tooltipWindow.reset();
}

//==============================================================================
void ZelvoraAudioProcessorEditor::resized()
{
    // Always the designed size: a UI or host scale is the window's transform, never its layout.
    layout = EditorLayout::compute (defaultWidth, defaultHeight);
    const auto& l = layout;

    saveButton.setBounds (l.save);
    loadButton.setBounds (l.load);
    presetBox.setBounds (l.presetBox);
    previousButton.setBounds (l.previous);
    nextButton.setBounds (l.next);
    undoButton.setBounds (l.undo);
    redoButton.setBounds (l.redo);
    for (size_t k = 0; k < automationBankButtons.size(); ++k)
        automationBankButtons[k].setBounds (l.automationBanks[k]);
    dawButton.setBounds (l.daw);
    syncButton.setBounds (l.sync);
    divisionBox.setBounds (l.division);
    divisionCaption.setBounds (l.divisionCaption);
    signatureBox.setBounds (l.signature);
    signatureCaption.setBounds (l.signatureCaption);
    bpmBox.setBounds (l.bpm);
    bpmCaption.setBounds (l.bpmCaption);
    playButton.setBounds (l.play);

    fxSaveButton.setBounds (l.fxSave);
    fxLoadButton.setBounds (l.fxLoad);
    fxCompareButton.setBounds (l.fxCompare);
    fxLockButton.setBounds (l.fxLock);
    deClickButton.setBounds (l.deClick);
    deZipButton.setBounds (l.deZip);
    safeButton.setBounds (l.safe);
    seqButton.setBounds (l.seq);
    freeButton.setBounds (l.free);
    oversample4xButton.setBounds (l.oversample4x);
    render2xButton.setBounds (l.render2x);
    limiterCaption.setBounds (l.limiterCaption);
    limiterBox.setBounds (l.limiterBox);
    healthMeter->setBounds (l.healthMeter);
    cpuMeter->setBounds (l.cpuMeter);

    keyLockButton.setBounds (l.keyLock);
    noteRandomButton.setBounds (l.noteRandom);
    panRandomButton.setBounds (l.panRandom);
    keyScaleButton.setBounds (l.keyScale);
    stepShuffleButton.setBounds (l.stepShuffle);
    behaviourRandomButton.setBounds (l.behaviourRandom);
    octaveUpButton.setBounds (l.octaveUp);
    octaveDownButton.setBounds (l.octaveDown);
    velocityRandomButton.setBounds (l.velocityRandom);
    invertButton.setBounds (l.invert);
    for (int i = 0; i < stepPads.size(); ++i)
        stepPads[i]->setBounds (l.stepPads[(size_t) i]);
    for (int j = 0; j < bankPads.size(); ++j)
        bankPads[j]->setBounds (l.bankPads[(size_t) j]);
    bankKnob.setBounds (l.bankKnob);
    bankCaption.setBounds (l.bankCaption);
    loopKnob.setBounds (l.loopKnob);
    loopCaption.setBounds (l.loopCaption);
    midiDragHandle.setBounds (l.midiDrag);

    fxWebView.setBounds (l.fxWeb);
    placePresetBrowser();
    synthPanel.place (l);
    placeWindowExtras();
}

void ZelvoraAudioProcessorEditor::paint (juce::Graphics& g)
{
    const auto& l = layout;
    g.fillAll (juce::Colour (backgroundColour));

    // Title in three layers: shadow, red face, faint highlight
    g.setFont (ZelvoraFonts::serifBoldItalic (26.0f));
    const auto title = l.titleBox;
    g.setColour (juce::Colour (0xff1a0000));
    g.drawText ("ZELVORA", title.translated (1, 2), juce::Justification::centred, false);
    g.setColour (juce::Colour (0xffcc2222));
    g.drawText ("ZELVORA", title, juce::Justification::centred, false);
    g.setColour (juce::Colour (0x30ffffff));
    g.drawText ("ZELVORA", title.translated (0, -1), juce::Justification::centred, false);

    paintStatusIndicator (g);

    // A display frame repaints small areas; the renderer sizes a stroke's work by the whole clip,
    // so a frame line is only drawn when one of its four edges lies in an area being repainted.
    g.setColour (juce::Colour (frameColour));
    // For a frame at (10, 10, 100, 50), band is (7, 7, 106, 56) and inner is (13, 13, 94, 44); the
    // top strip is then y 7 to 13, and a repaint wholly inside inner skips the stroke.
    for (const auto* r : { &l.oscAmp, &l.mod, &l.tools, &l.filter, &l.fxWeb, &l.sequencerStrip })
    {
        const auto band = r->expanded (frameEdgeReach);
        const auto inner = r->reduced (frameEdgeReach);
        const bool touched = g.clipRegionIntersects (band.withBottom (inner.getY()))
                          || g.clipRegionIntersects (band.withTop (inner.getBottom()))
                          || g.clipRegionIntersects (band.withRight (inner.getX()))
                          || g.clipRegionIntersects (band.withLeft (inner.getRight()));
        if (touched)
            g.drawRoundedRectangle (r->toFloat(), 3.0f, 1.0f);
    }

    g.setColour (juce::Colour (regionTitleColour));
    g.setFont (ZelvoraFonts::serifItalic (10.0f));
    const std::pair<const char*, const juce::Rectangle<int>*> titles[] = {
        { "OSC / AMP", &l.oscAmpTitle }, { "MOD", &l.modTitle }, { "TOOLS", &l.toolsTitle },
        { "FILTER", &l.filterTitle }, { "SEQ", &l.seqTitle }
    };
    for (const auto& [text, area] : titles)
        g.drawText (text, *area, juce::Justification::centredLeft, false);

    paintOctaveArrows (g);
}

void ZelvoraAudioProcessorEditor::paintStatusIndicator (juce::Graphics& g)
{
    const auto& automation = model.getKnobAutomation();
    juce::Colour colour;
    juce::String text;
    int textWidth = 35;

    // REC outranks AUTO; when neither applies nothing is drawn, and the area keeps the background
    // from fillAll.
    if (automation.isSoundCaptureOn())
    {
        colour = juce::Colour (oddPeriod (juce::Time::getMillisecondCounter(), recBlinkMs) ? recBright : recDim);
        text = "REC";
        textWidth = 30;
    }
    else if (model.anyPadHasStepSound())
    {
        colour = juce::Colour (autoColour);
        text = "AUTO";
    }
    else
    {
        return;
    }

    g.setColour (colour);
    g.fillEllipse (layout.statusDot.toFloat());
    // Only the dot blinks; the REC text stays bright red in both phases.
    if (text == "REC")
        g.setColour (juce::Colour (recBright));
    g.setFont (juce::Font (10.0f, juce::Font::bold));
    g.drawText (text, layout.statusText.withWidth (textWidth), juce::Justification::centredLeft, false);
}

void ZelvoraAudioProcessorEditor::paintOctaveArrows (juce::Graphics& g)
{
    g.setColour (juce::Colour (arrowColour));
    // Each arrow is a triangle inset by 3 pixels inside its button; a button 6 pixels or smaller
    // gives zero width or height.
    auto arrow = [&g] (juce::Rectangle<int> b, bool up) {
        if (! g.clipRegionIntersects (b))
            return;
        const float x = (float) b.getX(), y = (float) b.getY();
        const float w = (float) std::max (b.getWidth() - 6, 0), h = (float) std::max (b.getHeight() - 6, 0);
        juce::Path p;
        if (up)
            p.addTriangle (x + 3 + w / 2, y + 3, x + 3, y + 3 + h, x + 3 + w, y + 3 + h);
        else
            p.addTriangle (x + 3, y + 3, x + 3 + w, y + 3, x + 3 + w / 2, y + 3 + h);
        g.fillPath (p);
    };
    arrow (octaveUpButton.getBounds(), true);
    arrow (octaveDownButton.getBounds(), false);
}

//==============================================================================
void ZelvoraAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        return;

    // The menu answers after this call returns, so the callback checks that the window still
    // exists; an unknown ID maps to scale 0, which it ignores.
    juce::Component::SafePointer<ZelvoraAudioProcessorEditor> safe (this);
    PopupMenuBuilder::showAtMouse (*this, uiScaleMenu (uiScale), [safe] (int id) {
        if (const float s = uiScaleForMenuItem (id); safe != nullptr && s > 0.0f)
            safe->setUiScale (s);
    });
}

juce::String ZelvoraAudioProcessorEditor::getTooltip()
{
    return mouseOverLogo ? juce::String (logoTooltip) : juce::String();
}

void ZelvoraAudioProcessorEditor::mouseMove (const juce::MouseEvent& e)
{
    mouseOverLogo = layout.titleBox.toFloat().contains (e.position);
}

void ZelvoraAudioProcessorEditor::mouseExit (const juce::MouseEvent&)
{
    mouseOverLogo = false;
}

MenuDescription ZelvoraAudioProcessorEditor::uiScaleMenu (float s)
{
    MenuDescription menu;
    menu.addHeader ("UI Scale");
    // The ticks go by ranges, so a scale set outside the menu still ticks its nearest item; 0.9,
    // for example, falls in no range and ticks none.
    menu.add (uiScaleItems[0].text, uiScaleItems[0].id, s < 0.8f);
    menu.add (uiScaleItems[1].text, uiScaleItems[1].id, s > 0.95f && s < 1.05f);
    menu.add (uiScaleItems[2].text, uiScaleItems[2].id, s > 1.2f && s < 1.3f);
    menu.add (uiScaleItems[3].text, uiScaleItems[3].id, s > 1.45f);
    return menu;
}

float ZelvoraAudioProcessorEditor::uiScaleForMenuItem (int id)
{
    for (const auto& item : uiScaleItems)
        if (item.id == id)
            return item.scale;
    return 0.0f;
}

bool ZelvoraAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // The preset browser gets the key first; only a key it leaves alone can reach the shortcuts
    // below.
    if (presetBrowserKeyPressed (key))
        return true;
    const auto mods = key.getModifiers();
    if (! mods.isCtrlDown())
        return false;
    // A text box being edited keeps its own Ctrl+A and Ctrl+Z (select all, undo the typing).
    if (dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr)
        return false;

    const auto code = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode());
    // Ctrl+Shift+Z and Ctrl+Y are checked before plain Ctrl+Z, because Ctrl+Shift+Z also has the
    // code Z; Ctrl+Shift+A comes before Ctrl+A for the same reason.
    if ((code == 'Z' && mods.isShiftDown()) || code == 'Y')
    {
        model.redo();
        return true;
    }
    if (code == 'Z')
    {
        model.undo();
        return true;
    }
    if (code == 'A' && mods.isShiftDown())
    {
        // The repaints after these two shortcuts update the status dot, which reads capture and
        // step sounds when painted.
        model.clearStepSounds();
        repaint();
        return true;
    }
    if (code == 'A')
    {
        model.toggleSoundCapture();
        repaint();
        return true;
    }
    return false;
}

//==============================================================================
void ZelvoraAudioProcessorEditor::displayFrame (const DisplayDriver::Frame& frame)
{
    const auto ms = frame.nowMs;
    const auto& automation = model.getKnobAutomation();

    // The "REC" dot blinks: repaint the indicator only when its phase flips.
    if (automation.isSoundCaptureOn())
    {
        // At 60 frames a second the dot repaints about twice a second, not on every frame.
        const bool on = oddPeriod (ms, recBlinkMs);
        if (on != recBlinkOn)
        {
            recBlinkOn = on;
            repaint (layout.statusDot.getUnion (layout.statusText));
        }
    }

    // The current automation bank pulses while the window is in use (its colour already says
    // which bank is current) and rests on its plain colour; colours only repaint when they change.
    const int bank = automation.getCurrentAutomationBank();
    // While the display is not awake the bank keeps its plain colour.
    const bool pulseDim = frame.pulsesAwake && oddPeriod (ms, automationBlinkMs);
    automationBankButtons[(size_t) bank].setColour (juce::TextButton::buttonColourId,
                                                    juce::Colour (pulseDim ? automationBankPulse : automationBankColour));

    // The play button's colour is only set while armed.
    if (automation.isArmed())
        playButton.setColour (juce::TextButton::buttonColourId,
                              juce::Colour (oddPeriod (ms, armedBlinkMs) ? armedPlayPulse : armedPlayColour));

    // Blinks that say something, and the clock's highlight on the pads, keep the display awake.
    if (automation.isSoundCaptureOn() || automation.isArmed() || model.isPlaying())
        frame.keepAwake();

    // followPresetName only compares a version number unless a preset load has changed it.
    followPresetName();
    // Relaxed atomic loads: each value is read on its own, with no ordering between them.
    cpuMeter->setLoad (zelvora.meters.cpuLoadPercent.load (std::memory_order_relaxed));
    spectrumDisplay->setLevels (zelvora.meters.outputPeak[0].load (std::memory_order_relaxed),
                                zelvora.meters.outputPeak[1].load (std::memory_order_relaxed));
}

void ZelvoraAudioProcessorEditor::sequencerModelPolled (SequencerModel&)
{
    // The timestamp lets the resting driver decide whether a frame is due.
    displayDriver.lookAtRest (juce::Time::getMillisecondCounter());
}

void ZelvoraAudioProcessorEditor::sequencerModelChanged (SequencerModel&, int changes)
{
    // Whatever the model changed shows from the next display frame.
    displayDriver.wake();
    // Each test below masks the change bits with every kind of change that refresh depends on;
    // several refreshes can run for one call.
    if ((changes & (SequencerModel::transportChanged | SequencerModel::automationChanged)) != 0)
        refreshTransport();
    if ((changes & (SequencerModel::settingsChanged | SequencerModel::transportChanged)) != 0)
        refreshSettings();
    if ((changes & (SequencerModel::bankChanged | SequencerModel::padsChanged)) != 0)
        refreshBankControls();
    if ((changes & (SequencerModel::automationChanged | SequencerModel::padsChanged)) != 0)
    {
        refreshAutomationBanks();
        repaint (layout.statusDot.getUnion (layout.statusText));
    }
    if ((changes & (SequencerModel::fxChanged | SequencerModel::stateReloaded)) != 0)
        refreshFxButtons();
    if ((changes & (SequencerModel::transportChanged | SequencerModel::stateReloaded)) != 0)
        refreshInputModeButtons();
    // A restore also refreshes the window's page and UI scale (refreshAfterRestore).
    if ((changes & SequencerModel::stateReloaded) != 0)
        refreshAfterRestore();
    if ((changes & (SequencerModel::padsChanged | SequencerModel::automationChanged | SequencerModel::bankChanged
                    | SequencerModel::stateReloaded)) != 0)
        refreshRecordedMarks();
    if ((changes & SequencerModel::historyChanged) != 0)
        refreshHistoryButtons();
}

void ZelvoraAudioProcessorEditor::refreshRecordedMarks()
{
    // Marks cover the knobs of both pages, including the MORE page's knobs while it is hidden.
    auto knobs = synthPanel.automatableKnobs();
    for (auto* k : morePage.automatableKnobs())
        knobs.push_back (k);
    RecordedMark::refresh (knobs, model.getPads());
}
