#pragma once

#include "editor/DisplayDriver.h"
#include "editor/fxweb/EffectParamPopup.h"
#include "editor/fxweb/WebGeometry.h"
#include "editor/fxweb/WebViewState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <random>

// The FX web view: twelve effect nodes around the output hub. Click a node to switch it, drag
// its level handle along the spoke and its pan handles around the level point, Shift-click two
// nodes to wire or unwire them, right-click a node for its controls; the crossing tracks set the
// web's master mix and pan. "FxRan" deals new settings at the chosen severity, "FxShift" turns
// them one node clockwise (right-click: counter-clockwise).
//
// The mix settings are read from a mirror that the view does not own once one is given
// (`setMirrorSource`, the sequencer model's); every change goes out through the nine callbacks,
// and whoever owns the mirror writes it. Without a source the view keeps and writes its own.
//
// The glow of lit nodes, the mix handle's pulse and the ripples are decoration: they move in
// 33 ms frames for a few seconds after input in the window, repainting only their own small
// areas, and then hold still (ripples on their way finish first).
class SpiderWebRouter : public juce::Component, public DisplayDriver::Client
{
public:
    // The view's two buttons: serif italic text sized to the button.
    class FxButtonLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    };

    static constexpr juce::uint32 frameIntervalMs = 33;
    // After a longer gap (the window was hidden or the machine stalled) the animation picks up
    // where it stopped rather than racing through the frames it missed.
    static constexpr juce::uint32 maxCatchUpFrames = 4;

    SpiderWebRouter();
    ~SpiderWebRouter() override;

    // What the view reports, in this order.
    std::function<void (int index, bool enabled)> onEnabledChanged;
    std::function<void (int from, int to, bool added)> onConnectionChanged;
    std::function<void (int index, float level)> onLevelChanged;
    std::function<void (int index, float pan)> onPanChanged;
    std::function<void (int index, float semitones)> onPitchChanged;
    std::function<void (float mix)> onMasterMixChanged;
    std::function<void (float pan)> onMasterPanChanged;
    std::function<void (int index, int param, float value)> onParamChanged;
    std::function<void()> onSettle;
    // One edit from a press to its release, and around FxRan and FxShift: whoever keeps the
    // undo history makes each one step. `name` is empty for a press (what it did names it).
    std::function<void (const juce::String& name)> onEditBegin;
    std::function<void()> onEditEnd;

    // The tree that popups attach their knobs to (null: unattached knobs).
    void setParameterTree (juce::AudioProcessorValueTreeState* tree) { parameterTree = tree; }

    // Where the mix settings are read from; null returns to the view's own copy.
    void setMirrorSource (const FxBankSnapshot* source);
    const FxBankSnapshot& getMirror() const { return *mirror; }

    // Reports every mix setting of the mirror through the callbacks.
    void pushAllToEngine();

    // Ends a drag in progress (the settings under it were replaced) and repaints.
    void cancelGestures();

    void randomiseEffects();               // "FxRan"
    void shiftEffects (bool clockwise);    // "FxShift"
    // A fixed seed for the random draws from now on (tests); otherwise each press reseeds.
    void seedRandom (std::uint32_t seed);

    void openPopup (int node);
    void closePopup();
    EffectParamPopup* getPopup() const { return popup.get(); }

    // The TOOLS row's "Lock" button shows this menu.
    void showLockMenu (juce::Component& target);
    MenuDescription getLockMenu() const { return state.getLockMenu(); }
    void lockMenuResult (int id);

    WebViewState& getState() { return state; }
    const WebViewState& getState() const { return state; }
    WebGeometry getGeometry() const { return { getWidth(), getHeight() }; }

    juce::TextButton& getFxRanButton() { return fxRanButton; }
    juce::TextButton& getFxShiftButton() { return fxShiftButton; }
    juce::Slider& getSeverityKnob() { return severityKnob; }
    juce::Label& getSeverityLabel() { return severityLabel; }

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void displayFrame (const DisplayDriver::Frame& frame) override;

private:
    void dropHoverUnderPopup();

    // Forwards the state's changes to the callbacks, writing the view's own mirror first when
    // it has no other source.
    class Sink : public WebChangeSink
    {
    public:
        explicit Sink (SpiderWebRouter& v) : view (v) {}
        void enabledChanged (int index, bool enabled) override;
        void connectionChanged (int from, int to, bool added) override;
        void levelChanged (int index, float level) override;
        void panChanged (int index, float pan) override;
        void pitchChanged (int index, float semitones) override;
        void masterMixChanged (float mix) override;
        void masterPanChanged (float pan) override;
        void paramChanged (int index, int param, float value) override;
        void settle() override;

    private:
        FxBankSnapshot* own() const;
        SpiderWebRouter& view;
    };

    // A right press must not also click it clockwise on release.
    class ShiftButton : public juce::TextButton
    {
    public:
        using juce::TextButton::TextButton;
        void mouseDown (const juce::MouseEvent& e) override;
    };

    std::mt19937& generator();
    void beginEdit (const juce::String& name);
    void endEdit();
    bool editOpen = false;

    FxButtonLookAndFeel buttonLookAndFeel;
    FxBankSnapshot ownMirror;
    const FxBankSnapshot* mirror = &ownMirror;
    WebViewState state;
    Sink sink { *this };
    juce::AudioProcessorValueTreeState* parameterTree = nullptr;

    std::mt19937 rng;
    bool fixedSeed = false;

    juce::TextButton fxRanButton { "FxRan" };
    ShiftButton fxShiftButton { "FxShift" };
    juce::Slider severityKnob { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };
    juce::Label severityLabel { {}, "Sev" };

    std::unique_ptr<EffectParamPopup> popup;

    juce::uint32 lastAnimationMs = 0;
    bool animationStarted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpiderWebRouter)
};
