#pragma once

#include "sequencer/EditHistory.h"
#include "sequencer/FxBankSnapshot.h"
#include "sequencer/KeyLock.h"
#include "sequencer/KnobAutomation.h"
#include "sequencer/PatternTools.h"
#include "sequencer/SceneSlots.h"
#include "sequencer/SequencerPanelMenus.h"
#include "sequencer/SequencerClock.h"
#include "sequencer/SequencerHost.h"
#include "sequencer/StepEventPlanner.h"
#include "sequencer/StepMenu.h"
#include "sequencer/StepPlayer.h"
#include <juce_audio_basics/juce_audio_basics.h>
#include <functional>
#include <memory>
#include <optional>

// The editor's non-visual sequencer: the bank store, the sixteen step pads (the working copy of
// the current bank), clipboards, the step clock and step playback, key lock, the pattern tools,
// the knob automation layer, the FX web view's mix mirror with its per-bank snapshots, and the
// undo history of everything the musician edits (SequencerModelHistory.cpp). It has no component in it: the editor draws what it holds, forwards gestures to its
// operations and listens for changes. It lives as long as the editor; it reaches the processor
// only through SequencerHost and time only through SequencerClock.
class SequencerModel
{
public:
    // What changed, for the listeners (bit flags).
    enum Change
    {
        padsChanged = 1 << 0,        // pad data or loop length
        highlightChanged = 1 << 1,   // which pad shows the clock
        bankChanged = 1 << 2,        // current bank, bank pads, bank knob
        transportChanged = 1 << 3,   // playing, PLAY look, BPM, SEQ/FREE
        settingsChanged = 1 << 4,    // division, signature, cuts, key lock, looping, sync flags
        fxChanged = 1 << 5,          // FX mirror or its A/B set
        automationChanged = 1 << 6,  // recorder, capture, automation banks
        stateReloaded = 1 << 7,      // everything was reloaded from the processor
        historyChanged = 1 << 8      // what undo and redo would do
    };

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void sequencerModelChanged (SequencerModel& model, int changes) = 0;
        // After each poll of the processor's player (eight times a second at rest): a window can
        // take its own looks then instead of waking up for them.
        virtual void sequencerModelPolled (SequencerModel&) {}
    };

    // A note the model sent, stamped with the clock's time.
    struct NoteEvent
    {
        juce::int64 timeMs = 0;
        bool isNoteOn = true;
        int channel = sequencerMidiChannel;
        int note = 0;
        float velocity = 0.0f;   // 0 for note-offs
    };

    struct PlayButtonLook
    {
        juce::String text;
        juce::uint32 colour;
    };

    // Colours of the PLAY button in each of its states.
    static constexpr juce::uint32 playIdleColour = 0xff2d5a2d;        // "PLAY"
    static constexpr juce::uint32 playRunningColour = 0xff8b2020;     // "STOP"
    static constexpr juce::uint32 playMidiStartColour = 0xff8b0000;   // "STOP" after a MIDI Start
    static constexpr juce::uint32 recorderColour = 0xff2244aa;        // "REC" armed, "COUNT"
    static constexpr juce::uint32 recordingColour = 0xffcc2222;       // "REC" while recording

    static constexpr int idleTimerMs = 20;
    // With the player in the processor the poll only follows it: at rest (stopped, and nothing
    // came in for a second) it looks eight times a second instead of fifty.
    static constexpr int restTimerMs = 125;
    static constexpr juce::int64 restAfterQuietMs = 1000;
    static constexpr int midiClockPollMs = 1;
    static constexpr int recordingStopDelayMs = 50;
    static constexpr double minBpm = 20.0;
    static constexpr double maxBpm = 300.0;
    static constexpr int numTimeSignatures = 6;
    static constexpr int maxAutoAdvanceLoops = 9;   // "4/4", "3/4", "6/8", "5/4", "7/8", "3/8"
    static constexpr int transitionImmediate = 0;
    static constexpr int transitionProbability = 2;
    // Edits reach the processor's copy this long after the first edit of a burst.
    static constexpr int sessionPushDelayMs = 50;

    // The six pattern-tool buttons.
    enum class ToolButton { noteRan, panRan, stepRan, veloRan, invert, behavRan };

    // A colour a button shows for a while before returning to its own.
    struct ButtonFlash
    {
        juce::uint32 colour;
        int durationMs;
    };
    static constexpr juce::uint32 severityFlashColour = 0xffffa500;
    static constexpr int severityFlashMs = 200;

    // What the knob menu asks of the editor, which owns the knobs' attachments.
    enum class KnobMenuAction
    {
        none,
        rebindLowPassKnob,    // the LP mode parameter was flipped: re-attach the LP knob
        rebindHighPassKnob    // the same for the HP knob
    };

    // Reads the processor's copy into the store and pads and starts the idle timer.
    SequencerModel (SequencerHost& host, SequencerClock& clock);
    // Stops playback, releases the sequencer's notes and sets the processor back to FREE input.
    ~SequencerModel();

    SequencerModel (const SequencerModel&) = delete;
    SequencerModel& operator= (const SequencerModel&) = delete;

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }
    void setNoteObserver (std::function<void (const NoteEvent&)> observer) { noteObserver = std::move (observer); }

    // Fixed seeds for every random draw (tests, reproducible renders).
    void seedRandom (std::uint32_t seed);

    //==============================================================================
    // What the editor shows
    const StepPads& getPads() const { return pads; }
    const SeqStep& getPad (int i) const { return pads[(size_t) juce::jlimit (0, numSeqSteps - 1, i)]; }
    bool isPadCurrentStep (int i) const { return isValidStep (i) && padIsCurrent[(size_t) i]; }
    bool isPadInLoop (int i) const { return i < currentLoopLength; }
    const SeqBank& getBank (int b) const { return banks[(size_t) juce::jlimit (0, numSeqBanks - 1, b)]; }
    int getCurrentBank() const { return currentBank; }   // -1 only during a forced reload
    int getCurrentLoopLength() const { return currentLoopLength; }

    bool isPlaying() const { return playing; }
    int getCurrentStep() const { return currentStep; }
    int getPreviousStep() const { return previousStep; }
    int getRunGeneration() const { return runGeneration; }
    int getLastNote() const { return lastNote; }
    double getBpm() const { return bpm; }
    const juce::String& getBpmText() const { return bpmText; }
    int getNoteDivision() const { return noteDivision; }
    int getTimeSignature() const { return timeSignature; }
    bool isDawSyncOn() const { return dawSync; }
    void setDawSyncStored (bool on) { dawSync = on; }
    bool isMidiSyncOn() const { return midiSync; }
    bool isAlignWithHostLatencyOn() const { return alignWithHostLatency; }
    bool isMidiOutOn() const { return midiOutOn; }
    int getMidiOutChannel() const { return midiOutChannel; }   // kept while the output is off
    bool isPlayEnabled() const { return host.getNoteInputMode() == SequencerHost::seqMode; }
    PlayButtonLook getPlayButtonLook() const { return playLook; }
    bool isNoteCutOnStep() const { return noteCutOnStep; }
    bool isNoteCutOnLoopEnd() const { return noteCutOnLoopEnd; }
    juce::String getLoopKnobTooltip() const;
    bool isBankLoopEnabled() const { return bankLoopEnabled; }
    int getBankLoopStartBank() const { return bankLoopStartBank; }
    int getBankLoopNumBanks() const { return bankLoopNumBanks; }
    int getBankLoopPosition() const { return bankLoopPosition; }
    int getAutoAdvanceInterval() const { return autoAdvanceInterval; }
    int getLoopsSinceAdvance() const { return loopsSinceAdvance; }
    int getTransitionMode() const { return transitionMode; }
    float getTransitionProbabilityValue() const { return transitionProbabilityValue; }
    const KeyLock& getKeyLock() const { return keyLock; }
    const juce::String& getKeyScaleText() const { return keyScaleText; }
    const StepClipboard& getStepClipboard() const { return stepClipboard; }
    bool isBankClipboardValid() const { return bankClipboardValid; }
    PatternTools& getPatternTools() { return tools; }
    const KnobAutomation& getKnobAutomation() const { return automation; }
    bool anyPadHasStepSound() const;   // the header's "AUTO"
    // The user's scenes live in the processor's copy, stored with the session; a host may save
    // or restore it on its own thread, so they are read and written under its lock.
    // Fills slot 0..3.
    void storeScene (int slotIndex, juce::ValueTree parameters, std::unique_ptr<juce::XmlElement> editorState);
    bool isSceneFilled (int slotIndex) const;
    // A copy of a filled slot (an empty slot for an index outside 0..3).
    SceneSlot copyScene (int slotIndex) const;

    //==============================================================================
    // Pattern store
    void commitPadsToBank();
    void loadBankIntoPads (int bank);
    void switchToBank (int bank);
    void pushSequencerState();
    void refreshFromSequencerState();
    // Replaces a whole bank of the store (preset and pattern loaders), reloading the pads when it
    // is the current bank. Step sounds and recorded values come along into the store.
    void setBank (int bank, const SeqBank& contents);
    // Takes the settings of a stored copy (loop lengths, tempo, division, key lock without moving
    // any note, note cuts, bank looping), clamped to their ranges; steps and current bank untouched.
    void applySettings (const SequencerStateFields& settings);
    // Makes `bank` current even when it already is, without committing the pads first: what a
    // load does after it has written the store.
    void reloadBank (int bank);

    // Bank pad menu
    void copyBank (int bank);
    bool pasteToBank (int bank);
    void clearBank (int bank);

    // Bank knob menu
    void setBankLoopOff();
    void setBankLoop (int startBank, int numBanks);
    void setAutoAdvanceInterval (int loops);          // 0 = off; resets the loop count
    void setTransitionImmediate();
    void setTransitionProbability (float probability);

    // Loop knob and its menu
    void setLoopLength (int length);
    void setNoteCutOnStep (bool on);
    void setNoteCutOnLoopEnd (bool on);

    // Transport controls
    void playButtonClicked();
    void setBpmText (const juce::String& text);
    void setNoteDivision (int division);
    void setTimeSignature (int signature);
    void applyTimeSignature();
    void setDawSync (bool on);
    void setMidiSync (bool on);
    // "Align with host latency compensation" (on: the host sends its own notes early by the
    // plug-in's latency and reports an unshifted position; off: the position is already shifted).
    void setAlignWithHostLatency (bool on);
    // The sequencer's notes out to the host on `channel` 1..16, or none with 0.
    void setMidiOutChannel (int channel);
    // One pass of the current bank's loop (with bank looping on, the whole chain) at the current
    // tempo, on the output's channel: what the renderer's MIDI export writes for this pattern.
    juce::MidiFile loopAsMidiFile() const;
    juce::String loopMidiFileName() const;
    void setInputMode (int mode);                     // SequencerHost::seqMode or freeMode
    // Nothing will clock the sequencer any more: stop it, release its notes and hand note input
    // back to the host, keeping the user's choice for the next editor.
    void releaseNoteInput();

    //==============================================================================
    // Step clock and playback
    void restartStepTimer();
    void paceIdlePoll (bool active);
    void startSequencer();
    void stopSequencer();
    void timerTick();          // the editor timer's sequencer duties
    // True when the processor's audio-thread player plays the sequence.
    bool hasStepPlayer() const { return player != nullptr; }
    // Takes a state the host restored now, if there is one (message thread).
    void takeRestoredState();
    // Loads replace the sound, the sequencer copy and the FX settings in one go, through the
    // host (the processor's single path for restores and programs); the model then takes them.
    // captureSession first hands the model's edits over, so the copy it returns is complete.
    SessionReplacement captureSession();
    void replaceSession (const SessionReplacement& replacement);
    // Writes edits still waiting for their delayed push into the processor's copy now (or takes
    // a restore that came after them).
    void flushEditsToSession() { flushSessionPush (true); }
    void advanceStep();
    void triggerStep (int step);
    void allSequencerNotesOff();

    //==============================================================================
    // Key lock
    void setKeyLockEnabled (bool on);
    void setKey (int key);
    void setScale (int scale);
    void quantizeAllPads();

    // Step pad gestures and the step menu
    void toggleStep (int i);
    void setStepActive (int i, bool active);
    void wheelStep (int i, int delta);               // +-1, or +-12 with Shift
    void setStepNote (int i, int note);
    void setStepBehaviour (int i, int behaviour);
    void setStepStutter (int i, int count);          // behaviour Stutter with this count
    void setStepOctave (int i, int octave);
    void setStepPan (int i, float pan);
    void setStepVelocity (int i, int velocity);
    void setStepEnvelope (int i, int envelope, int value);   // 0 attack .. 3 release
    void setStepRamp (int i, int ramp, const OverTimeRamp& value);
    void copyStep (int i);
    bool pasteStep (int i);
    void clearStep (int i);
    StepMenu::Result applyStepMenuResult (int i, int itemId);

    // Pattern tools
    void randomiseNotes();
    void randomisePans();
    void shuffleSteps();
    void randomiseVelocities();
    void randomiseBehaviours();
    void invertPattern();
    void noteMenuResult (int id);
    void panMenuResult (int id);
    void velocityMenuResult (int id);
    void behaviourMenuResult (int id);
    void mutateMenuResult (int id);
    void shiftOctave (int direction);

    //==============================================================================
    // Undo and redo (SequencerModelHistory.cpp). Each edit of the musician is one step named for
    // what it did; the history lives as long as the model, never in the session. Undo and redo
    // go through the paths edits and loads take: parameters through the host, the pattern, the
    // settings and the FX web through the model, whole sessions through replaceSession. Host
    // automation, controllers, restores and the sequencer playing its recorded values add nothing.
    //
    // A burst of wheel clicks or typed values on one control is one step while each comes within
    // this long of the last.
    static constexpr int burstWindowMs = 600;

    bool canUndo() const { return history.canUndo(); }
    bool canRedo() const { return history.canRedo(); }
    // What the next undo or redo would do ("Cutoff 1200 Hz -> 800 Hz"), empty when nothing.
    juce::String getUndoName() const;
    juce::String getRedoName() const;
    bool undo();
    bool redo();
    const EditHistory& getHistory() const { return history; }
    void setHistoryBudget (size_t bytes) { history.setBudget (bytes); notify (historyChanged); }

    // An edit made of several calls (a drag, a randomiser, a load of FX settings) as one step
    // from begin to end. Edits nest: the outermost names the step and everything inside joins
    // it. A non-empty mergeKey lets the next edit with the same key continue this step while it
    // is the newest and comes within the burst window. The namer, when given, names the step
    // from the model before and after it (a burst's name follows its values); without one the
    // first edit inside that has one names it, else the name given.
    using StepNamer = std::function<juce::String (const ModelState& before, const ModelState& after)>;
    void beginEdit (const juce::String& name, const juce::String& mergeKey = {});
    void endEdit (const StepNamer& namer = {});

    class ScopedEdit
    {
    public:
        ScopedEdit (SequencerModel& m, const juce::String& name, const juce::String& mergeKey = {}, StepNamer n = {})
            : model (m), namer (std::move (n))
        {
            model.beginEdit (name, mergeKey);
        }
        ~ScopedEdit() { model.endEdit (namer); }

    private:
        SequencerModel& model;
        StepNamer namer;
        JUCE_DECLARE_NON_COPYABLE (ScopedEdit)
    };

    // A hand on a parameter (the window's knobs, boxes and switches): one step from the gesture's
    // begin to its end, holding the value before and after. `instant` gestures (a wheel click, a
    // typed value, a click) on the same parameter merge into one burst. A gesture inside an edit
    // joins the edit.
    void beginParameterGesture (const juce::String& parameterId, bool instant);
    void endParameterGesture (const juce::String& parameterId);
    // The window went while a hand held something: what was done so far is a step.
    void endAllParameterGestures();

    // Loads (SessionStepScope): the session as it was before is kept and comes back whole on undo.
    // A preset load is named "Load preset " + the name the preset box shows once it is loaded.
    void beginSessionStep (const juce::String& name, bool namedByPreset);
    void endSessionStep();
    // Every parameter, the sequencer copy and the FX web's mix and wiring, as they are now.
    SessionReplacement captureWholeSession();
    // The edit-shaped part of the model as it is now (what undo compares and puts back).
    ModelState captureModelState() const;

    //==============================================================================
    // Menus: a description for the view to show, and a handler for the chosen id. A dismissed
    // menu (id 0) and ids a menu does not offer change nothing.
    MenuDescription describeStepMenu (int step) const;
    StepMenu::Result handleStepMenu (int step, int id) { return applyStepMenuResult (step, id); }

    MenuDescription describeBankPadMenu (int bank) const;
    void handleBankPadMenu (int bank, int id);

    // The bank knob's menu acts on the bank the knob shows (its value - 1).
    MenuDescription describeBankKnobMenu (int knobBank) const;
    void handleBankKnobMenu (int knobBank, int id);

    MenuDescription describeLoopKnobMenu() const;
    void handleLoopKnobMenu (int id);

    MenuDescription describeKeyScaleMenu() const;
    void handleKeyScaleMenu (int id);

    void toolButtonClicked (ToolButton tool);               // the tool's main action
    bool toolButtonRightClicked (ToolButton tool);          // true: show the tool's menu ("StepRan" undoes the last step instead)
    MenuDescription describeToolMenu (ToolButton tool) const;
    std::optional<ButtonFlash> handleToolMenu (ToolButton tool, int id);   // a flash for the tool's button

    MenuDescription describeKnobMenu (const juce::String& parameterId) const;
    KnobMenuAction handleKnobMenu (const juce::String& parameterId, int id);

    //==============================================================================
    // Knob automation layer
    void armKnobRecording (const juce::String& parameterId);
    void clearRecordedValues (const juce::String& parameterId);
    void switchAutomationBank (int k);
    void toggleSoundCapture();
    void stopSoundCapture();
    void clearStepSounds();
    void clearAllAutomation();

    //==============================================================================
    // FX web view mirror and its per-bank snapshots A (set 0) and B (set 1)
    const FxBankSnapshot& getFxMirror() const { return fxMirror; }
    void setFxMirror (const FxBankSnapshot& settings);   // clamped; nothing is sent
    void pushFxMirrorToEngine();
    // The FX web's connections as the engine holds them; setting them replaces every one.
    FxConnections getFxConnections() const;
    void setFxConnections (const FxConnections& connections);
    // Takes the effect mixes MIDI controllers set (the engine already plays them) into the mirror.
    void takeControllerMixes();
    void storeFxBankSnapshot (int set, int bank);
    void loadFxBankSnapshot (int set, int bank);        // clamps and sends to the engine
    const FxBankSnapshot& getFxBankSnapshot (int set, int bank) const;
    int getActiveFxSet() const { return activeFxSet; }
    void toggleFxSnapshotSet();                        // the "A"/"B" button

private:
    SequencerHost& host;
    SequencerClock& clock;
    std::shared_ptr<int> aliveToken = std::make_shared<int> (0);
    juce::ListenerList<Listener> listeners;
    std::function<void (const NoteEvent&)> noteObserver;

    // Store and pads
    std::array<SeqBank, numSeqBanks> banks {};
    StepPads pads;
    std::array<bool, numSeqSteps> padIsCurrent {};
    int currentBank = 0;
    int currentLoopLength = 16;

    // Clipboards, tools, automation
    StepClipboard stepClipboard;
    std::array<SeqStep, numSeqSteps> bankClipboard {};
    int bankClipboardLoopLength = 16;
    bool bankClipboardValid = false;
    PatternTools tools;
    KnobAutomation automation;

    // Settings
    double bpm = 120.0;
    juce::String bpmText { "120" };
    int noteDivision = 2;
    int timeSignature = 0;
    KeyLock keyLock;
    juce::String keyScaleText { "C Maj" };
    bool noteCutOnStep = false;
    bool noteCutOnLoopEnd = false;
    bool bankLoopEnabled = false;
    int bankLoopStartBank = 0;
    int bankLoopNumBanks = 2;
    int bankLoopPosition = 0;
    int autoAdvanceInterval = 0;
    int loopsSinceAdvance = 0;
    int transitionMode = transitionImmediate;
    float transitionProbabilityValue = 0.5f;
    PatternRandom transitionRandom;
    bool dawSync = false;
    bool midiSync = false;
    bool alignWithHostLatency = true;
    bool midiOutOn = true;
    int midiOutChannel = 1;
    static constexpr int maxMidiChannel = 16;

    // Transport
    bool playing = false;
    // The idle poll's pace (player present): notifications seen, and since when nothing came.
    int notifications = 0, notificationsAtLastPoll = 0;
    juce::int64 quietSinceMs = 0;
    int pollMs = idleTimerMs;
    int currentStep = 0;
    int previousStep = -1;
    int runGeneration = 0;
    int clockTicks = 0;
    int lastNote = -1;
    PlayButtonLook playLook;

    // FX view mirror and snapshot sets
    FxBankSnapshot fxMirror;
    FxBankSnapshotSets fxSets {};
    int activeFxSet = 0;

    // With the processor's step player (see SequencerHost::getStepPlayer): the model edits and
    // shows; the player plays and reports back.
    StepPlayer* player = nullptr;
    std::uint32_t reportsDroppedSeen = 0;
    std::uint32_t bankSelection = 1;   // counts the model's own bank choices for the player
    bool followingPlayer = false;       // a bank change that the player made
    // The fields as the processor's copy keeps them (the store, without the pads' edits), and
    // the pattern the player plays (the store with the pads' edits).
    SequencerStateFields storedFields() const;
    PlayerPattern buildPlayerPattern() const;
    bool handleSequencerOutputItem (int id);   // true when the id was one of them
    void publishToPlayer();
    void followPlayer();
    void handlePlayerReport (const StepReport& r);
    void showStep (int step);

    void notify (int changes);
    void sendNoteOn (int note, float velocity);
    void sendNoteOff (int note);
    void runStepEvent (const StepEvent& e);
    void scheduleGuarded (int delayMs, std::function<void()> action);
    void clearHighlights();
    void setPlayLook (const char* text, juce::uint32 colour);
    void takeOverBpm (double newBpm, bool writeParameter);
    void afterPadEdit (int changes = padsChanged);
    void setMidiSyncFlag (bool on);
    // A load replaces what the recorder and sound capture write into: both stop.
    void releaseRecorder();
    // Reloads a restore already taken from the host; a pattern the player refuses meanwhile
    // (a newer restore) waits for the next take instead of reloading inside this one.
    void reloadTakenRestore();
    bool takingRestore = false;
    static constexpr int maxRestoresPerTake = 4;
    void updateKeyScaleText();
    SequencerPanelMenus::BankLoopSettings bankLoopSettings() const;
    juce::String toolMenuItemName (ToolButton tool, int id) const;

    // Undo history (SequencerModelHistory.cpp)
    EditHistory history;
    bool applyingHistory = false;
    struct PendingEdit
    {
        juce::String name, mergeKey;
        std::unique_ptr<ModelState> before;
        std::vector<ParameterChange> parameters;   // befores now, afters when the edit ends
        std::vector<SceneChange> scenes;
        PresetNameState nameBefore;
        // An edit inside it that names its own step names this one (a drag of the loop knob is
        // named by the loop length it set).
        StepNamer innerNamer;
    };
    int editDepth = 0;
    std::unique_ptr<PendingEdit> pendingEdit;
    struct PendingGesture
    {
        juce::String id;
        float before = 0.0f;
        PresetNameState nameBefore;
        bool instant = false;
    };
    std::vector<PendingGesture> gestures;
    struct PendingSession
    {
        juce::String name;
        bool namedByPreset = false;
        std::unique_ptr<SessionReplacement> before;
        PresetNameState nameBefore;
    };
    int sessionDepth = 0;
    std::unique_ptr<PendingSession> pendingSession;
    // The newest step while a burst may still continue it.
    const HistoryStep* burstStep = nullptr;
    // What each knob held before captured step sounds took it: clearing them gives it back.
    std::map<juce::String, float> stepSoundBase;
    void noteStepSoundBase();

    bool recordingSuspended() const { return applyingHistory || sessionDepth > 0 || takingRestore; }
    void recordStep (std::unique_ptr<HistoryStep> step);
    void commitEdit (const StepNamer& namer);
    bool continuesBurst (const juce::String& mergeKey) const;
    // The newest step took one more click of its burst.
    void burstGrew (bool changesNothing);
    void keepNameUnedited (const PresetNameState& before);
    void closeOpenSteps();
    // A parameter the model writes as part of the musician's edit (the BPM box's tempo, a knob
    // mode, the knobs cleared step sounds give back): its value before joins the edit.
    void setParameterAsEdit (const juce::String& id, float normalised);
    void noteParameterBefore (const juce::String& id);
    void noteSceneBefore (int slotIndex);
    void applyModelDelta (const ModelDelta& delta, bool forward);
    // Writes a scene slot back as a step found or left it.
    void storeSceneSlot (int slotIndex, const SceneSlot& slot);
    void applyStep (HistoryStep& step, bool forward);
    // Sets a parameter so that the session stores what it stored when the value was recorded.
    void putParameterBack (const juce::String& id, float normalised);
    juce::String stepName (const HistoryStep& step) const;
    juce::String parameterStepName (const juce::String& id, float before, float after) const;
    SequencerSettings currentSettings() const;
    void takeSettings (const SequencerSettings& s);

    // Edits reach the processor's copy in one push per burst, after the burst.
    bool sessionPushPending = false;
    void scheduleSessionPush();
    void flushSessionPush (bool mayReloadState);
    SeqStep* padAt (int i) { return isValidStep (i) ? &pads[(size_t) i] : nullptr; }
    void switchToNextBankForAutoAdvance();
    bool autoAdvanceDue();
};
