#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/DisplayDriver.h"
#include "editor/EditorLayout.h"
#include "editor/fxweb/FxWebBinding.h"
#include "editor/fxweb/SpiderWebRouter.h"
#include "editor/sequencer/BankPadButton.h"
#include "editor/sequencer/MidiDragHandle.h"
#include "editor/sequencer/StepPadButton.h"
#include "editor/look/MasterVolumeLookAndFeel.h"
#include "editor/look/SeqButtonLookAndFeel.h"
#include "editor/look/SleekComboBoxLookAndFeel.h"
#include "editor/look/ZelvoraLookAndFeel.h"
#include "editor/look/ZelvoraTooltipLookAndFeel.h"
#include "editor/BpmTextBox.h"
#include "editor/PresetBox.h"
#include "editor/PresetBoxLookAndFeel.h"
#include "editor/PresetBrowserPanel.h"
#include "editor/PresetSaveDialog.h"
#include "editor/ClickButton.h"
#include "editor/HistoryGestureForwarder.h"
#include "editor/ZelvoraTooltipWindow.h"
#include "editor/synth/MorePage.h"
#include "editor/synth/OutputMeter.h"
#include "editor/synth/SynthPanel.h"
#include "presets/PresetManager.h"
#include "sequencer/SequencerModel.h"

class ZelvoraAudioProcessor;

// The plug-in window. It creates, styles and places every control, paints the background and
// forwards gestures; what the instrument does lives in the sequencer model, the preset manager
// and the parameters. Every control has a component ID (its layout name, or "knob:" + parameter
// id for knobs) so tests and tools can find it.
class ZelvoraAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    public juce::TooltipClient,
                                    private DisplayDriver::Client,
                                    private SequencerModel::Listener
{
public:
    static constexpr int defaultWidth = EditorLayout::defaultWidth;
    static constexpr int defaultHeight = EditorLayout::defaultHeight;
    static constexpr float minUiScale = 0.5f;
    static constexpr float maxUiScale = 2.0f;

    ZelvoraAudioProcessorEditor (ZelvoraAudioProcessor& processor, juce::AudioProcessorValueTreeState& parameters,
                                 juce::MidiKeyboardState& keyboardState);
    ~ZelvoraAudioProcessorEditor() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    // The window's own tip: over the logo it says where the UI scale is.
    juce::String getTooltip() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    static constexpr const char* logoTooltip = "Right-click: UI Scale (75% to 150%)";
    ZelvoraTooltipWindow& getTooltipWindow() noexcept { return *tooltipWindow; }
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    // The layout is always the 1000 x 850 design; the UI scale and the host's display scale
    // multiply into the one transform of the window (EditorWindowScale.cpp).
    void setUiScale (float scale);
    float getUiScale() const { return uiScale; }
    void setScaleFactor (float hostScale) override;
    float getHostScale() const { return hostScale; }
    // The window's size on screen at a scale, to the nearest pixel (750 x 638 at 0.75).
    static juce::Rectangle<int> windowBoundsFor (float scale);

    // The synth controls' page: the main page or "MORE" (saved with the session).
    void showPage (int page);
    int getPage() const { return page; }
    MorePage& getMorePage() noexcept { return morePage; }
    OutputMeter& getOutputMeter() noexcept { return *outputMeter; }

    // The "UI Scale" menu and the scale each of its items stands for (0 for anything else).
    static MenuDescription uiScaleMenu (float currentScale);
    static float uiScaleForMenuItem (int id);

    // Rebind the LP / HP knob to the filter or the stereo-band parameter its mode selects.
    void applyLpKnobMode();
    void applyHpKnobMode();

    // The one clock of everything the window shows; a frame now (tests step the display with it).
    DisplayDriver& getDisplayDriver() noexcept { return displayDriver; }
    void runDisplayFrame() { displayDriver.runFrame (juce::Time::getMillisecondCounter()); }

    SequencerModel& getModel() noexcept { return model; }
    PresetManager& getPresetManager() noexcept { return presets; }
    // The preset browser (EditorPresetBrowser.cpp): its panel, the save dialog and the instance's
    // browser model they show.
    PresetBrowserModel& getPresetBrowser() noexcept { return browser; }
    PresetBrowserPanel& getPresetBrowserPanel() noexcept { return *browserPanel; }
    PresetSaveDialog& getSaveDialog() noexcept { return *saveDialog; }
    void openPresetBrowser();
    const EditorLayout& getLayout() const noexcept { return layout; }
    SpiderWebRouter& getFxWebView() noexcept { return fxWebView; }

    class CpuMeter;
    class SpectrumDisplay;
    class HealthMeter;
    class KnobAutoListener;
    class BankKnobMouseListener;
    class LoopKnobMouseListener;

    CpuMeter& getCpuMeter() noexcept { return *cpuMeter; }
    SpectrumDisplay& getSpectrumDisplay() noexcept { return *spectrumDisplay; }
    HealthMeter& getHealthMeter() noexcept { return *healthMeter; }

private:
    void displayFrame (const DisplayDriver::Frame& frame) override;
    void sequencerModelChanged (SequencerModel&, int changes) override;
    void sequencerModelPolled (SequencerModel&) override;

    // Construction, by region
    void setUpHeader();
    void setUpTools();
    void setUpSequencerStrip();
    void setUpTooltips();

    // Showing what the model holds
    void refreshTransport();
    void refreshSettings();
    void refreshBankControls();
    void refreshAutomationBanks();
    void refreshFxButtons();
    void refreshInputModeButtons();
    void refreshProcessorSwitches();
    // The mark on each knob that carries recorded values or a captured step sound.
    void refreshRecordedMarks();
    // Following state the window did not change itself (EditorRestoreFollower.cpp)
    void followKnobModes();
    void refreshAfterRestore();
    void refreshKeyLockLook();
    // The preset box's name (EditorPresetName.cpp)
    void showPresetName();
    void followPresetName();
    void presetLoaded (const juce::String& name);
    void showLoadProblem (const juce::File& file, const juce::String& message);
    // "<" and ">": the previous or next preset the browser shows, wrapping at both ends.
    void browsePresets (int direction);
    void setUpPresetBrowser();
    void placePresetBrowser();
    bool presetBrowserKeyPressed (const juce::KeyPress& key);
    void browserLoaded (const juce::Result& result, int row);
    // The open file dialog, centred on the window.
    void centreFileDialog();
    // The undo and redo buttons (EditorHistory.cpp): greyed with nothing to do, tooltips naming
    // the step.
    void setUpHistory();
    void refreshHistoryButtons();

    // Header and TOOLS gestures
    void savePresetToFile();
    void loadPresetFromFile();
    void showSaveSceneMenu();
    void showLoadSceneMenu();
    void factoryPresetChosen();
    void fxSaveClicked();
    void fxLoadClicked();
    // An asynchronous file dialog in the preset folder; `use` hears the chosen file, if any.
    void chooseFile (const juce::String& title, const juce::String& wildcard, bool saving,
                     std::function<void (const juce::File&)> use);
    void toggleSoundCaptureShortcut();

    void showKnobMenu (juce::Slider& knob);
    void showBankKnobMenu();
    void showLoopKnobMenu();
    void createPads();

    // The scale, the "MORE" page and the output meter (EditorWindowScale.cpp).
    void setUpWindowExtras();
    void placeWindowExtras();
    void applyScaleTransform();

    void paintStatusIndicator (juce::Graphics&);
    void paintOctaveArrows (juce::Graphics&);

    //==============================================================================
    ZelvoraAudioProcessor& zelvora;
    juce::AudioProcessorValueTreeState& parameterTree;
    juce::MidiKeyboardState& keyboard;

    // The processor's sequencer: the window shows it and forwards gestures; opening or closing
    // the window changes nothing that plays.
    SequencerModel& model;
    PresetManager presets;
    PresetBrowserModel& browser;

    float uiScale = 1.0f;
    float hostScale = 1.0f;
    int page = 0;
    EditorLayout layout;
    DisplayDriver displayDriver { *this };

    // Look-and-feels outlive every component that uses them.
    ZelvoraLookAndFeel zelvoraLook;
    SeqButtonLookAndFeel seqButtonLook;
    SleekComboBoxLookAndFeel sleekComboLook;
    ZelvoraTooltipLookAndFeel tooltipLook;
    MasterVolumeLookAndFeel volumeLook, bankKnobLook, loopKnobLook;
    PresetBoxLookAndFeel presetBoxLook;

    // The FX web view and what connects it to the model, the engine and the parameters.
    SpiderWebRouter fxWebView;
    FxWebBinding fxWebBinding { model, zelvora, fxWebView };

    // Header
    ClickButton saveButton { "Save" }, loadButton { "Load" };
    PresetBox presetBox;
    juce::TextButton previousButton { "<" }, nextButton { ">" };
    juce::TextButton undoButton { "Undo" }, redoButton { "Redo" };
    std::array<juce::TextButton, 4> automationBankButtons;
    juce::TextButton dawButton { "DAW" }, syncButton { "SYNC" };
    juce::ComboBox divisionBox, signatureBox;
    juce::Label divisionCaption, signatureCaption, bpmCaption;
    BpmTextBox bpmBox;
    juce::TextButton playButton { "PLAY" };

    // Sequencer strip
    juce::TextButton keyLockButton { "Lock" }, keyScaleButton { "C Maj" };
    juce::TextButton octaveUpButton, octaveDownButton;
    ClickButton noteRandomButton { "NoteRan" }, panRandomButton { "PanRan" }, stepShuffleButton { "StepRan" },
        velocityRandomButton { "VeloRan" }, invertButton { "Invert" }, behaviourRandomButton { "BehavRan" };
    juce::Slider bankKnob, loopKnob;
    juce::Label bankCaption, loopCaption;
    juce::OwnedArray<StepPadButton> stepPads;
    juce::OwnedArray<BankPadButton> bankPads;
    MidiDragHandle midiDragHandle { model };

    // TOOLS
    juce::TextButton fxSaveButton { "FX Save" }, fxLoadButton { "FX Load" }, fxCompareButton { "A" },
        fxLockButton { "Lock" };
    juce::TextButton deClickButton { "DClk" }, deZipButton { "DZip" }, safeButton { "Safe" };
    juce::TextButton seqButton { "SEQ" }, freeButton { "FREE" };
    juce::TextButton oversample4xButton { "4x OS" }, render2xButton { "2x HQ" };
    juce::Label limiterCaption;
    juce::ComboBox limiterBox;

    // The synth, master and volume knobs with their captions, boxes, switches and attachments.
    SynthPanel synthPanel;
    MorePage morePage { parameterTree };
    juce::TextButton pageButton { "MORE" };
    std::unique_ptr<OutputMeter> outputMeter;

    std::unique_ptr<HealthMeter> healthMeter;
    std::unique_ptr<SpectrumDisplay> spectrumDisplay;
    std::unique_ptr<CpuMeter> cpuMeter;

    std::unique_ptr<ZelvoraTooltipWindow> tooltipWindow;
    std::unique_ptr<KnobAutoListener> knobListener;
    std::unique_ptr<BankKnobMouseListener> bankKnobListener;
    std::unique_ptr<LoopKnobMouseListener> loopKnobListener;
    std::unique_ptr<juce::ParameterAttachment> lpModeFollower, hpModeFollower;

    std::unique_ptr<juce::FileChooser> fileChooser;
    std::unique_ptr<PresetBrowserPanel> browserPanel;
    std::unique_ptr<PresetSaveDialog> saveDialog;
    // The window's gestures on parameters, for the model's history.
    std::unique_ptr<HistoryGestureForwarder> gestureForwarder;

    // Display state the timer only touches when it changes
    bool recBlinkOn = false;
    bool mouseOverLogo = false;
    int shownPresetVersion = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZelvoraAudioProcessorEditor)
};
