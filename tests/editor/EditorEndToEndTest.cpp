#include "EditorFixture.h"

#include "core/Parameters.h"
#include "editor/fxweb/WebGeometry.h"

// The real window on the (Xvfb) desktop, driven with the mouse, while the processor renders audio
// as a host's audio callback would.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;   // 10 ms

class EditorEndToEnd : public EditorFixture,
                       private juce::MidiKeyboardState::Listener,
                       private juce::Timer
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        processor->prepareToPlay (sampleRate, blockSize);
        // A fresh instance is silent on purpose: give it a level to hear.
        setPlain (ParamIDs::masterVolume, 100.0f);
        setPlain (ParamIDs::gain, 0.0f);
        setPlain (ParamIDs::modLevel, 1.0f);
        setPlain (ParamIDs::ampSustain, 1.0f);
        setPlain (ParamIDs::cutoff, 4000.0f);
        processor->getKeyboardState().addListener (this);
    }

    void TearDown() override
    {
        stopTimer();
        processor->getKeyboardState().removeListener (this);
        EditorFixture::TearDown();
    }

    void setPlain (const juce::String& id, float value)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    // Renders a 10 ms block every 10 ms on the message thread while the test pumps messages.
    void startAudio() { startTimer (10); }

    void timerCallback() override
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
        peak = std::max (peak, buffer.getMagnitude (0, blockSize));

        // The player's note log, at the notes' own sample positions.
        std::array<PlayedNote, 256> played;
        for (int n; (n = processor->getStepPlayer().readNotes (played.data(), (int) played.size())) > 0;)
            for (int i = 0; i < n; ++i)
                if (played[(size_t) i].isNoteOn)
                    noteOns.push_back ({ (double) played[(size_t) i].sample * 1000.0 / 48000.0, played[(size_t) i].note });
    }

    void handleNoteOn (juce::MidiKeyboardState*, int, int, float) override {}
    void handleNoteOff (juce::MidiKeyboardState*, int, int, float) override {}

    // Renders a held note then silence, offline, and returns the RMS of the second after release.
    float tailAfterNote()
    {
        processor->reset();
        juce::AudioBuffer<float> buffer (2, blockSize);
        double tail = 0.0;
        int tailSamples = 0;
        for (int b = 0; b < 150; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 110), 0);
            if (b == 30)
                midi.addEvent (juce::MidiMessage::noteOff (1, 45), 0);
            buffer.clear();
            processor->processBlock (buffer, midi);
            if (b >= 50)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        tail += buffer.getSample (ch, i) * buffer.getSample (ch, i);
                tailSamples += 2 * blockSize;
            }
        }
        return (float) std::sqrt (tail / tailSamples);
    }

    struct NoteOn
    {
        double ms;
        int note;
    };
    std::vector<NoteOn> noteOns;
    float peak = 0.0f;
};

TEST_F (EditorEndToEnd, SeqTwoPadsAndPlayPlayThoseStepsAtTheStepInterval)
{
    UiDriver::Window window (*editor);
    startAudio();

    window.click (window.centreOf (control ("seq")));
    window.click (window.centreOf (control ("stepPad1")));
    window.click (window.centreOf (control ("stepPad3")));
    ASSERT_TRUE (editor->getModel().getPad (0).active);
    ASSERT_TRUE (editor->getModel().getPad (2).active);
    ASSERT_TRUE (control ("play").isEnabled());

    window.click (window.centreOf (control ("play")));
    EXPECT_EQ (control<juce::TextButton> ("play").getButtonText(), "STOP");
    UiDriver::pump (2300);   // a little more than one bar of sixteen 125 ms steps
    window.click (window.centreOf (control ("play")));

    // Steps 1 and 3 of bank A at 120 BPM in sixteenths: note-ons 250 ms apart, the bar 2 s long.
    ASSERT_GE (noteOns.size(), 3u);
    EXPECT_EQ (noteOns[0].note, 60);
    EXPECT_EQ (noteOns[1].note, 60);
    // Step times are exact on the audio side.
    EXPECT_DOUBLE_EQ (noteOns[1].ms - noteOns[0].ms, 250.0);
    EXPECT_DOUBLE_EQ (noteOns[2].ms - noteOns[0].ms, 2000.0);
    EXPECT_GT (peak, 0.01f) << "the processor rendered the sequencer's notes";
    EXPECT_FALSE (anySequencerNoteOn());
}

TEST_F (EditorEndToEnd, DraggingTheReverbLevelAndTheMasterMixMakesTheReverbAudible)
{
    setPlain (ParamIDs::fx0_p0, 0.9f);   // a large room
    setPlain (ParamIDs::ampRelease, 5.0f);
    auto fx = editor->getModel().getFxMirror();
    fx.masterMix = 0.0f;
    editor->getModel().setFxMirror (fx);
    editor->getModel().pushFxMirrorToEngine();

    const float dryTail = tailAfterNote();

    UiDriver::Window window (*editor);
    auto& web = editor->getFxWebView();
    const WebGeometry geometry (web.getWidth(), web.getHeight());
    auto inEditor = [&] (juce::Point<float> p) { return editor->getLocalPoint (&web, p.toInt()); };

    // The reverb's level handle sits on its node at level 0: drag it most of the way to the hub.
    const auto from = inEditor (geometry.levelPoint (0, 0.0f));
    const auto to = inEditor (geometry.levelPoint (0, 0.8f));
    window.move (from);
    window.down (from);
    window.drag ((from + to) / 2);
    window.drag (to);
    window.up (to);
    EXPECT_TRUE (editor->getModel().getFxMirror().enabled[0]);
    EXPECT_NEAR (editor->getModel().getFxMirror().level[0], 0.8f, 0.05f);

    // The master mix handle from the bottom of its track to the top.
    const auto mixFrom = inEditor (geometry.mixHandle (0.0f));
    const auto mixTo = inEditor (geometry.mixHandle (1.0f));
    window.move (mixFrom);
    window.down (mixFrom);
    window.drag ((mixFrom + mixTo) / 2);
    window.drag (mixTo);
    window.up (mixTo);
    EXPECT_NEAR (editor->getModel().getFxMirror().masterMix, 1.0f, 0.02f);
    EXPECT_TRUE (processor->getFxWeb().isEffectEnabled (0));

    const float wetTail = tailAfterNote();
    EXPECT_GT (wetTail, 10.0f * dryTail + 1e-4f) << "dry tail " << dryTail << ", with reverb " << wetTail;
}

TEST_F (EditorEndToEnd, CompareButtonSwapsSnapshotsPerBank)
{
    auto& model = editor->getModel();
    auto& compare = control<juce::TextButton> ("fxCompare");
    auto fx = model.getFxMirror();
    fx.masterMix = 0.3f;
    fx.enabled[1] = true;
    fx.level[1] = 0.6f;
    model.setFxMirror (fx);

    compare.triggerClick();
    UiDriver::pump (10);
    EXPECT_EQ (compare.getButtonText(), "B");
    EXPECT_EQ (compare.findColour (juce::TextButton::buttonColourId), juce::Colour (0xffaa00aa));
    EXPECT_FALSE (model.getFxMirror().enabled[1]);   // set B of bank A is still empty

    fx = model.getFxMirror();
    fx.enabled[4] = true;
    model.setFxMirror (fx);
    compare.triggerClick();
    UiDriver::pump (10);
    EXPECT_EQ (compare.getButtonText(), "A");
    EXPECT_TRUE (model.getFxMirror().enabled[1]);
    EXPECT_FLOAT_EQ (model.getFxMirror().level[1], 0.6f);
    EXPECT_FLOAT_EQ (model.getFxMirror().masterMix, 0.3f);
    EXPECT_FALSE (model.getFxMirror().enabled[4]);

    // Another bank keeps its own pair of sets.
    model.switchToBank (2);
    EXPECT_FALSE (model.getFxMirror().enabled[1]);
    model.switchToBank (0);
    EXPECT_TRUE (model.getFxMirror().enabled[1]);
    compare.triggerClick();
    UiDriver::pump (10);
    EXPECT_TRUE (model.getFxMirror().enabled[4]);
}

TEST_F (EditorEndToEnd, FxPresetFileRoundTripsTheWebSettings)
{
    auto& model = editor->getModel();
    auto fx = model.getFxMirror();
    fx.masterMix = 0.7f;
    fx.masterPan = -0.25f;
    fx.enabled[3] = true;
    fx.level[3] = 0.5f;
    fx.pan[3] = -0.2f;
    fx.pitch[3] = 7.0f;
    model.setFxMirror (fx);

    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("zelvora-web", "", false);
    ASSERT_TRUE (editor->getPresetManager().saveFxPreset (file.withFileExtension (".zelvorafx")));
    const auto written = file.withFileExtension (".zelvorafx");
    EXPECT_EQ (written.getSize(), 1516);

    model.setFxMirror (FxBankSnapshot {});
    ASSERT_TRUE (editor->getPresetManager().loadFxPreset (written));
    EXPECT_EQ (model.getFxMirror(), fx.clamped());
    EXPECT_TRUE (processor->getFxWeb().isEffectEnabled (3));
    EXPECT_FLOAT_EQ (processor->getFxWeb().getEffectPitch (3), 7.0f);
    written.deleteFile();
}
}
