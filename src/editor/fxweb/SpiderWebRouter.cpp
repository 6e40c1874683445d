/*
 * Implements the FX web component. It lays out the FxRan, FxShift and severity controls, turns
 * mouse events into calls on its WebViewState, and forwards each change that state reports through
 * its Sink to the public callbacks. Reads come from `mirror`, which points at the view's own
 * snapshot until a source is set; the Sink writes `ownMirror` only while that is so. Each press,
 * FxRan and FxShift is wrapped in beginEdit/endEdit so the owner can make one undo step of it.
 * displayFrame drives the animation in fixed 33 ms steps and repaints only the areas that ripples
 * and pulses cover.
 */
#include "editor/fxweb/SpiderWebRouter.h"

#include "editor/PopupMenuBuilder.h"
#include "editor/fxweb/WebPainter.h"
#include "editor/fxweb/WebRandomiser.h"
#include "editor/look/ZelvoraFonts.h"

#include <algorithm>

namespace
{
constexpr juce::uint32 buttonColour = 0xffc0c0c0;
constexpr juce::uint32 severityFillColour = 0xffffa500;
constexpr juce::uint32 severityOutlineColour = 0xff444444;
constexpr juce::uint32 severityLabelColour = 0xff808080;
constexpr float maxButtonFontHeight = 14.0f;
constexpr float buttonFontScale = 0.7f;

const char* const shiftTooltip = "Shift FX values clockwise (Right-click: counter-clockwise)";
const char* const randomiseTooltip = "Randomize the FX web: switch on a few unlocked effects with new levels, pans "
                                     "and settings (Sev sets how many and how strong)";
const char* const severityTooltip = "Severity of FxRan, 1 to 5: more effects, louder and wider as it rises";
}

juce::Font SpiderWebRouter::FxButtonLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Text is 70% of the button's height, capped at 14: an 18-pixel button gets 12.6.
    return ZelvoraFonts::serifItalic (juce::jmin (buttonFontScale * (float) buttonHeight, maxButtonFontHeight));
}

// Right presses never reach TextButton, so the button does not arm and then click on release. The
// router listens on this button and handles those presses in its own mouseDown instead.
void SpiderWebRouter::ShiftButton::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        juce::TextButton::mouseDown (e);
}

//==============================================================================
SpiderWebRouter::SpiderWebRouter()
{
    // Both buttons share one look-and-feel, and the destructor detaches it from them again.
    for (auto* b : { static_cast<juce::TextButton*> (&fxRanButton), static_cast<juce::TextButton*> (&fxShiftButton) })
    {
        b->setLookAndFeel (&buttonLookAndFeel);
        b->setColour (juce::TextButton::buttonColourId, juce::Colour (buttonColour));
        b->setColour (juce::TextButton::textColourOffId, juce::Colours::black);
        b->setColour (juce::TextButton::textColourOnId, juce::Colours::black);
        addAndMakeVisible (*b);
    }
    fxRanButton.onClick = [this] { randomiseEffects(); };
    fxShiftButton.onClick = [this] { shiftEffects (true); };
    fxShiftButton.setTooltip (shiftTooltip);
    fxRanButton.setTooltip (randomiseTooltip);
    // Its right presses come to mouseDown here.
    fxShiftButton.addMouseListener (this, false);

    // Whole steps from 1 to 5. The knob starts from the state's severity, so the knob and the
    // randomiser agree.
    severityKnob.setRange (1.0, 5.0, 1.0);
    severityKnob.setValue (state.getSeverity(), juce::dontSendNotification);
    severityKnob.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (severityFillColour));
    severityKnob.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (severityOutlineColour));
    severityKnob.setColour (juce::Slider::thumbColourId, juce::Colours::white);
    severityKnob.onValueChange = [this] { state.setSeverity (juce::roundToInt (severityKnob.getValue())); };
    severityKnob.setTooltip (severityTooltip);
    severityLabel.setTooltip (severityTooltip);
    addAndMakeVisible (severityKnob);

    severityLabel.setFont (ZelvoraFonts::serifItalic (9.0f));
    severityLabel.setColour (juce::Label::textColourId, juce::Colour (severityLabelColour));
    severityLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (severityLabel);
}

SpiderWebRouter::~SpiderWebRouter()
{
    // Any open edit is closed first, so the owner's undo step is finished while its callbacks may
    // still be set.
    endEdit();
    closePopup();
    fxShiftButton.removeMouseListener (this);
    fxRanButton.setLookAndFeel (nullptr);
    fxShiftButton.setLookAndFeel (nullptr);
}

void SpiderWebRouter::setMirrorSource (const FxBankSnapshot* source)
{
    // A null source points back at ownMirror, so `mirror` is never null and each `*mirror` below
    // is valid.
    mirror = source != nullptr ? source : &ownMirror;
    // A drag that began on the old settings must not carry on writing into the new ones.
    state.endDrag();
    repaint();
}

void SpiderWebRouter::pushAllToEngine()
{
    // A copy: the callbacks may rewrite the mirror as they go.
    const FxBankSnapshot m = *mirror;
    // Reports the master settings first, then each node's on/off, level, pan and pitch.
    sink.masterMixChanged (m.masterMix);
    sink.masterPanChanged (m.masterPan);
    for (int i = 0; i < WebGeometry::numNodes; ++i)
    {
        const auto k = (size_t) i;
        sink.enabledChanged (i, m.enabled[k]);
        sink.levelChanged (i, m.level[k]);
        sink.panChanged (i, m.pan[k]);
        sink.pitchChanged (i, m.pitch[k]);
    }
}

void SpiderWebRouter::cancelGestures()
{
    state.endDrag();
    repaint();
}

// Without a fixed seed, each call reseeds from the device, so each FxRan or FxShift draws afresh.
// After seedRandom, the sequence simply continues from the given seed.
std::mt19937& SpiderWebRouter::generator()
{
    if (! fixedSeed)
        rng.seed (std::random_device {}());
    return rng;
}

void SpiderWebRouter::seedRandom (std::uint32_t seed)
{
    rng.seed (seed);
    fixedSeed = true;
}

// A new edit first ends the current one, so onEditBegin and onEditEnd always alternate and never
// nest.
void SpiderWebRouter::beginEdit (const juce::String& name)
{
    endEdit();
    editOpen = true;
    if (onEditBegin)
        onEditBegin (name);
}

void SpiderWebRouter::endEdit()
{
    // exchange both clears the flag and reports whether an edit was open. A second endEdit, for
    // example from the destructor after mouseUp, therefore does nothing.
    if (! std::exchange (editOpen, false))
        return;
    if (onEditEnd)
        onEditEnd();
}

void SpiderWebRouter::randomiseEffects()
{
    beginEdit ("FxRan");
    // The randomiser reads the mirror and reports through the sink, so each change it makes lands
    // inside the one named edit.
    WebRandomiser::randomise (state, generator(), *mirror, sink);
    endEdit();
    repaint();
}

void SpiderWebRouter::shiftEffects (bool clockwise)
{
    beginEdit (clockwise ? "FxShift" : "FxShift counter-clockwise");
    WebRandomiser::shift (state, clockwise, generator(), *mirror, sink);
    endEdit();
    repaint();
}

//==============================================================================
void SpiderWebRouter::openPopup (int node)
{
    // Replaces any open popup. Its knobs read and write this node's values through the view state
    // and attach to the parameter tree if one was set.
    if (! WebGeometry::isValidNode (node))
        return;

    closePopup();
    popup = std::make_unique<EffectParamPopup> (
        node, parameterTree, [this, node] (int p) { return state.getParamValue (node, p); },
        [this, node] (int p, float v) { state.setParamValue (node, p, v); });
    popup->onClose = [this] { closePopup(); };
    popup->setTopLeftPosition (WebGeometry::popupPosition (node, getWidth(), getHeight()));
    addAndMakeVisible (*popup);
    // The new popup may now cover the hover box of the node under the mouse.
    dropHoverUnderPopup();
}

void SpiderWebRouter::closePopup()
{
    if (popup == nullptr)
        return;
    removeChildComponent (popup.get());
    popup.reset();
}

void SpiderWebRouter::showLockMenu (juce::Component& target)
{
    // The menu answers later; the SafePointer drops the result if the view has been deleted in the
    // meantime.
    juce::Component::SafePointer<SpiderWebRouter> safe (this);
    PopupMenuBuilder::showAt (target, state.getLockMenu(), [safe] (int id) {
        if (safe != nullptr)
            safe->lockMenuResult (id);
    });
}

void SpiderWebRouter::lockMenuResult (int id)
{
    state.lockMenuResult (id);
    repaint();
}

//==============================================================================
void SpiderWebRouter::mouseMove (const juce::MouseEvent& e)
{
    // Only moves over the web itself count. Events from the Shift button, which this view also
    // listens to, are ignored here.
    if (e.eventComponent == this && state.mouseMove (getGeometry(), e.position, *mirror))
        repaint();
    dropHoverUnderPopup();
}

void SpiderWebRouter::dropHoverUnderPopup()
{
    // The open popup is what the user is reading: no hover box under it or over it.
    if (popup == nullptr || (state.getHoveredNode() < 0 && state.getHoveredLevelNode() < 0))
        return;
    // The hover box is placed from the last mouse position. If it overlaps the popup, mouseExit
    // clears the hover and reports whether anything needs repainting.
    const auto box = WebPainter::hoverBoxArea (getGeometry(), state.getMousePosition());
    if (box.intersects (popup->getBounds().toFloat()) && state.mouseExit())
        repaint();
}

void SpiderWebRouter::mouseExit (const juce::MouseEvent& e)
{
    if (e.eventComponent == this && state.mouseExit())
        repaint();
}

void SpiderWebRouter::mouseDown (const juce::MouseEvent& e)
{
    // The Shift button forwards its presses to this listener. Right presses shift
    // counter-clockwise here, and left presses are left to the button's own click.
    if (e.eventComponent == &fxShiftButton)
    {
        if (e.mods.isRightButtonDown())
            shiftEffects (false);
        return;
    }
    if (e.eventComponent != this)
        return;

    // Each press on the web opens an unnamed edit that mouseUp closes, so whatever the press
    // changes becomes one step named by its difference.
    beginEdit ({});
    const auto result = state.mouseDown (getGeometry(), e.position, e.mods.isShiftDown(), e.mods.isRightButtonDown(),
                                         *mirror, sink);
    // A negative openPopupFor means no popup should open.
    if (result.openPopupFor >= 0)
        openPopup (result.openPopupFor);
    if (result.repaint)
        repaint();
}

void SpiderWebRouter::mouseDrag (const juce::MouseEvent& e)
{
    if (e.eventComponent == this && state.mouseDrag (getGeometry(), e.position, *mirror, sink))
        repaint();
}

void SpiderWebRouter::mouseUp (const juce::MouseEvent& e)
{
    if (e.eventComponent != this)
        return;
    if (state.mouseUp (*mirror, sink))
        repaint();
    // The edit is ended even when the state reports nothing, so a click that changed nothing still
    // closes its step.
    endEdit();
}

void SpiderWebRouter::paint (juce::Graphics& g)
{
    WebPainter::paint (g, getGeometry(), state, *mirror);
}

void SpiderWebRouter::resized()
{
    const int w = getWidth(), h = getHeight();
    // Fixed pixel positions along the bottom edge: FxRan and the knob at the left, and FxShift 60
    // pixels in from the right.
    fxRanButton.setBounds (8, h - 26, 52, 18);
    severityKnob.setBounds (64, h - 33, 32, 32);
    // Beside the knob: below it the label ran past the web's lower edge and was cut off.
    severityLabel.setBounds (98, h - 23, 28, 12);
    fxShiftButton.setBounds (w - 60, h - 26, 52, 18);
    // Keeps an open popup placed for its node as the size changes.
    if (popup != nullptr)
        popup->setTopLeftPosition (WebGeometry::popupPosition (popup->getEffectIndex(), w, h));
}

// Advances in whole 33 ms frames. For example, with the last frame at 1000 ms and now at 1070,
// there are 2 frames and the clock moves to 1066, keeping the 4 ms remainder. Now at 1500 gives 15
// frames, which is over the cap of 4, so the clock jumps to 1500 and only 4 frames run.
void SpiderWebRouter::displayFrame (const DisplayDriver::Frame& frame)
{
    const bool ripplesOnTheirWay = ! state.getRipples().empty();
    // Ripples run until they reach the hub; the pulses move only while the window is in use.
    if (ripplesOnTheirWay)
        frame.keepAwake();
    // While idle the clock is kept current, so the first awake frame counts from now rather than
    // from the last animation.
    if (! animationStarted || (! frame.pulsesAwake && ! ripplesOnTheirWay))
    {
        // At rest the clock follows along, so waking up starts from this moment.
        animationStarted = true;
        lastAnimationMs = frame.nowMs;
        return;
    }

    auto frames = (frame.nowMs - lastAnimationMs) / frameIntervalMs;
    if (frames == 0)
        return;
    lastAnimationMs = frames > maxCatchUpFrames ? frame.nowMs : lastAnimationMs + frames * frameIntervalMs;
    frames = juce::jmin (frames, maxCatchUpFrames);

    const auto geometry = getGeometry();
    // The ripple areas are taken both before and after the steps, so a moved ripple is also erased
    // where it was.
    auto dirty = WebPainter::rippleAreas (geometry, state, *mirror);
    for (juce::uint32 f = 0; f < frames; ++f)
    {
        if (frame.pulsesAwake)
            state.advanceFrame (*mirror);
        else
            state.advanceRipplesOnly();
    }
    dirty.add (WebPainter::rippleAreas (geometry, state, *mirror));
    if (frame.pulsesAwake)
        dirty.add (WebPainter::pulseAreas (geometry, *mirror));

    for (const auto& r : dirty)
        repaint (r);
}

//==============================================================================
FxBankSnapshot* SpiderWebRouter::Sink::own() const
{
    // The own copy is written only while the view reads from it. With a source set, the owner
    // writes its mirror through the callbacks instead.
    return view.mirror == &view.ownMirror ? &view.ownMirror : nullptr;
}

void SpiderWebRouter::Sink::enabledChanged (int index, bool enabled)
{
    // Invalid nodes are dropped before either the own copy or the callback sees them.
    if (! WebGeometry::isValidNode (index))
        return;
    if (auto* m = own())
        m->enabled[(size_t) index] = enabled;
    if (view.onEnabledChanged)
        view.onEnabledChanged (index, enabled);
}

void SpiderWebRouter::Sink::connectionChanged (int from, int to, bool added)
{
    // Nothing is written to the own copy for wiring, and there is no index check here. The
    // callback alone handles it, and FxWebBinding checks the indices.
    if (view.onConnectionChanged)
        view.onConnectionChanged (from, to, added);
}

void SpiderWebRouter::Sink::levelChanged (int index, float level)
{
    if (! WebGeometry::isValidNode (index))
        return;
    if (auto* m = own())
        m->level[(size_t) index] = juce::jlimit (0.0f, 1.0f, level);
    if (view.onLevelChanged)
        view.onLevelChanged (index, level);
}

void SpiderWebRouter::Sink::panChanged (int index, float pan)
{
    if (! WebGeometry::isValidNode (index))
        return;
    if (auto* m = own())
        m->pan[(size_t) index] = juce::jlimit (-1.0f, 1.0f, pan);
    if (view.onPanChanged)
        view.onPanChanged (index, pan);
}

void SpiderWebRouter::Sink::pitchChanged (int index, float semitones)
{
    if (! WebGeometry::isValidNode (index))
        return;
    if (auto* m = own())
        m->pitch[(size_t) index] = juce::jlimit (-FxBankSnapshot::maxPitch, FxBankSnapshot::maxPitch, semitones);
    if (view.onPitchChanged)
        view.onPitchChanged (index, semitones);
}

void SpiderWebRouter::Sink::masterMixChanged (float mix)
{
    // Master settings have no node index, so there is nothing to check before writing.
    if (auto* m = own())
        m->masterMix = juce::jlimit (0.0f, 1.0f, mix);
    if (view.onMasterMixChanged)
        view.onMasterMixChanged (mix);
}

void SpiderWebRouter::Sink::masterPanChanged (float pan)
{
    if (auto* m = own())
        m->masterPan = juce::jlimit (-1.0f, 1.0f, pan);
    if (view.onMasterPanChanged)
        view.onMasterPanChanged (pan);
}

void SpiderWebRouter::Sink::paramChanged (int index, int param, float value)
{
    if (view.onParamChanged)
        view.onParamChanged (index, param, value);
}

void SpiderWebRouter::Sink::settle()
{
    // Passes the settle request through unchanged; FxWebBinding turns it into the engine's
    // settleSmoothers.
    if (view.onSettle)
        view.onSettle();
}
