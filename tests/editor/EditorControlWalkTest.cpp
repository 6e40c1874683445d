// Walks the host's parameter list and both pages of the window: every control a musician can
// reach changes what is heard (or only changes what the window shows), no control exists for
// a parameter nothing hears, and no caption is shown twice on a page.
#include "EditorFixture.h"

#include "core/Parameters.h"
#include "fxweb/StutterEffect.h"
#include "editor/synth/SynthPanel.h"
#include "support/FactoryEntry.h"

#include <map>
#include <set>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double renderSeconds = 1.2;
// A control is heard when it moves the rendered samples by more than this, relative to the
// render's own level (-60 dB); the renders are deterministic, so anything above it is the control.
constexpr double heardRatio = 1.0e-3;

// What must be playing for a control to be heard at all: values set first, an FX-web effect
// switched on, or the step sequencer running.
struct Context
{
    std::vector<std::pair<juce::String, float>> plain;
    int effect = -1;
    bool sequence = false;
};

// The patch every render starts from: two bright oscillators through an open filter, phases
// that continue (so renders repeat exactly) and nothing else switched on.
const std::vector<std::pair<juce::String, float>> basePatch {
    { "osc1Wave", 1 },   { "osc2Wave", 2 },    { "oscMix", 0.5f },       { "cutoff", 1500 },      { "resonance", 2 },
    { "ampAttack", 5 },  { "ampDecay", 300 },  { "ampSustain", 0.7f },   { "ampRelease", 150 },   { "modLevel", 1 },
    { "masterVolume", 100 }, { "phaseMemory", 1 }, { "filtAttack", 5 }, { "filtDecay", 200 },   { "filtSustain", 0.5f },
    { "filtRelease", 200 }, { "bpm", 120 },
};

Context contextFor (const juce::String& id)
{
    Context c;
    auto set = [&c] (std::initializer_list<std::pair<const char*, float>> values) {
        for (const auto& [k, v] : values)
            c.plain.emplace_back (k, v);
    };
    const juce::StringArray crusher { "distDrive", "distMix", "bitDepth", "bitRateDivide", "fxLow", "fxMid", "fxHigh",
                                      "fxLowXover", "fxHighXover", "fxEnabled" };
    if (id == "unisonDetune" || id == "unisonSpread")
        set ({ { "unisonCount", 4 }, { "unisonDetune", 10 }, { "unisonSpread", 0.5f } });
    else if (id == "pulseWidth")
        set ({ { "osc1Wave", 6 }, { "osc2Wave", 6 } });
    else if (id == "oscSync")
        set ({ { "detuneCents", 25 } });
    else if (id == "lfoRate" || id == "lfoWave" || id == "lfoDepth" || id == "lfoTarget")
        set ({ { "lfoDepth", 1 }, { "lfoTarget", 2 }, { "lfoRate", 3 }, { "osc1Wave", 6 } });
    else if (id == "chorusRate" || id == "chorusDepth")
        set ({ { "chorusMix", 0.5f } });
    else if (id == "delayTime")   // heard while the tempo is 0; otherwise the delay is one beat
        set ({ { "delayMix", 0.5f }, { "delayFeedback", 0.5f }, { "bpm", 0 }, { "delayTime", 250 } });
    else if (id == "delayFeedback" || id == "bpm")
        set ({ { "delayMix", 0.5f }, { "delayFeedback", 0.5f } });
    else if (crusher.contains (id))
        set ({ { "fxEnabled", 1 }, { "distMix", 1 }, { "distDrive", 12 }, { "fxLow", 0.7f }, { "fxMid", 0.7f },
               { "fxHigh", 0.7f }, { "bitDepth", 6 } });
    else if (id.startsWith ("mod") && id != "modLevel" && id != "modPan")
        set ({ { "modDepth", 1 }, { "modSpeed", 5 }, { "modDestination", 3 }, { "modDestB", 4 }, { "modAmtB", 0.5f },
               { "modDecayMs", 4000 }, { "modPoly", id == "modPoly" ? 0.0f : 1.0f } });
    else if (id.startsWith ("filt") && id != "filtEnvAmt")
        set ({ { "filtEnvAmt", 24 } });
    else if (id == "resComp")
        set ({ { "resonance", 8 } });
    else if (id == "accentAmt")   // an accent scales the drive and the filter envelope
        set ({ { "drive", 12 }, { "filtEnvAmt", 24 } });
    else if (id == "monoLowBand" || id == "monoHighBand")
        set ({ { "unisonCount", 4 }, { "unisonSpread", 1 }, { "unisonDetune", 10 } });
    else if (id == "midiDelay")
        c.sequence = true;

    if (id.startsWith ("fx") && id.containsChar ('_'))
    {
        c.effect = id.fromFirstOccurrenceOf ("fx", false, false).upToFirstOccurrenceOf ("_", false, false).getIntValue();
        if (c.effect == 4)   // the width effect needs a stereo image to act on
            set ({ { "modPan", 0.6f } });
    }
    if (id == "modDestination" || id == "modDestB")   // a destination must differ from the other's to be heard
        for (auto& [k, v] : c.plain)
            if (k == id)
                v = 1;
    return c;
}

void setPlain (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value)
{
    if (auto* p = tree.getParameter (id))
        p->setValueNotifyingHost (p->convertTo0to1 (juce::jlimit (p->getNormalisableRange().start, p->getNormalisableRange().end, value)));
}

// Renders a fresh instance holding these parameter values, playing the context's material:
// a held chord with an accent and a pitch bend, or the sequencer's first step.
std::vector<float> renderState (const juce::ValueTree& state, const Context& c)
{
    ZelvoraAudioProcessor p;
    p.setPlayConfigDetails (0, 2, sampleRate, blockSize);
    p.getParameterTree().replaceState (state.createCopy());
    p.prepareToPlay (sampleRate, blockSize);

    auto& model = p.getSequencerModel();
    juce::AudioBuffer<float> buffer (2, blockSize);
    if (c.effect >= 0)
    {
        auto& web = p.getFxWeb();
        web.getStutter().setRandomSeed (1);   // its chance draws repeat from render to render
        web.setEffectEnabled (c.effect, true);
        web.setEffectMix (c.effect, 0.8f);
        web.settleSmoothers();
        // Silence first, so the effect's switch-on fade is over before the notes.
        for (int b = 0; b < (int) (0.2 * sampleRate / blockSize); ++b)
        {
            juce::MidiBuffer none;
            buffer.clear();
            p.processBlock (buffer, none);
        }
    }
    if (c.sequence)
    {
        SeqBank bank;
        bank.steps[0].active = true;
        bank.steps[0].note = 48;
        model.setBank (0, bank);
        model.reloadBank (0);
        model.setInputMode (SequencerHost::seqMode);
        model.startSequencer();
    }

    std::vector<float> out;
    const int blocks = (int) (renderSeconds * sampleRate / blockSize);
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        if (! c.sequence)
        {
            // A rolled chord, so per-voice and shared modulation sound apart.
            for (const auto& [at, n] : { std::pair { 0, 40 }, { 3, 47 }, { 6, 52 } })
                if (b == at)
                    midi.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) 127), 0);
            if (b == 30)
                midi.addEvent (juce::MidiMessage::pitchWheel (1, 8192 + 4000), 0);
            if (b == 70)
                for (int n : { 40, 47, 52 })
                    midi.addEvent (juce::MidiMessage::noteOff (1, n), 0);
        }
        buffer.clear();
        p.processBlock (buffer, midi);
        for (int i = 0; i < blockSize; ++i)
            for (int ch = 0; ch < 2; ++ch)
                out.push_back (buffer.getSample (ch, i));
    }
    return out;
}

// Difference between two renders relative to the larger one's level.
double relativeDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    double diff = 0.0, level = 1.0e-30;
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
    {
        diff += (double) (a[i] - b[i]) * (a[i] - b[i]);
        level += std::max ((double) a[i] * a[i], (double) b[i] * b[i]);
    }
    return std::sqrt (diff / level);
}

class EditorControlWalk : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        control<juce::ComboBox> ("presetBox").setSelectedId (factoryEntry ("Init (Zero)") + 2, juce::sendNotificationSync);
        for (const auto& [id, v] : basePatch)
            setPlain (processor->getParameterTree(), id, v);
        // "Init (Zero)" turns every effect control down to its range's low end, where many do
        // nothing (a delay of a whole note, no stutter chance, a shift of 0 Hz): the effects start
        // from their defaults, where each is heard.
        for (int e = 0; e < ParamIDs::numEffects; ++e)
            for (int k = 0; k < ParamIDs::numEffectControls; ++k)
                if (auto* fx = processor->getParameterTree().getParameter (ParamIDs::effectControl (e, k)))
                    fx->setValueNotifyingHost (fx->getDefaultValue());
    }

    // Every control of the window by the parameter it moves, on both pages and in the FX web's
    // popups (opened one at a time, so they are walked by hand below).
    std::map<juce::String, juce::Component*> controlsByParameter (std::map<juce::String, int>& counts)
    {
        std::map<juce::String, juce::Component*> found;
        std::function<void (juce::Component&)> walk = [&] (juce::Component& c) {
            juce::String id;
            if (auto* s = dynamic_cast<juce::Slider*> (&c); s != nullptr && s->getProperties().contains (SynthPanel::paramIdProperty))
                id = s->getProperties()[SynthPanel::paramIdProperty].toString();
            else if (c.getComponentID() == "box:modDestinationB")
                id = ParamIDs::modDestB;
            else
                for (const char* prefix : { "box:", "switch:" })
                    if (c.getComponentID().startsWith (prefix))
                        id = c.getComponentID().fromFirstOccurrenceOf (prefix, false, false);
            if (id.isNotEmpty())
            {
                ++counts[id];
                found[id] = &c;
            }
            for (auto* child : c.getChildren())
                walk (*child);
        };
        walk (*editor);
        return found;
    }

    // Moves a control as a user would and returns the parameter state before and after.
    static void moveControl (juce::Component& c)
    {
        if (auto* s = dynamic_cast<juce::Slider*> (&c))
        {
            const double p = s->valueToProportionOfLength (s->getValue());
            s->setValue (s->proportionOfLengthToValue (p < 0.5 ? 0.8 : 0.2), juce::sendNotificationSync);
        }
        else if (auto* b = dynamic_cast<juce::ComboBox*> (&c))
        {
            b->setSelectedItemIndex ((b->getSelectedItemIndex() + 1) % b->getNumItems(), juce::sendNotificationSync);
        }
        else if (auto* t = dynamic_cast<juce::Button*> (&c))
        {
            t->triggerClick();
        }
        UiDriver::pump (2);
    }

    juce::ValueTree stateWith (const Context& c)
    {
        for (const auto& [k, v] : c.plain)
            setPlain (processor->getParameterTree(), k, v);
        return processor->getParameterTree().copyState();
    }

    // Moves the control in the window and checks that its parameter changed and that the
    // change is heard.
    void expectHeard (const juce::String& id, juce::Component& c)
    {
        const auto initial = processor->getParameterTree().copyState();
        SCOPED_TRACE (id.toStdString());
        const auto context = contextFor (id);
        const auto before = stateWith (context);
        const auto first = renderState (before, context);
        ASSERT_LT (relativeDifference (first, renderState (before, context)), 1.0e-6) << "renders repeat exactly";

        const float valueBefore = parameter (id).getValue();
        moveControl (c);
        ASSERT_NE (parameter (id).getValue(), valueBefore) << "the control moves its parameter";
        const auto after = processor->getParameterTree().copyState();
        const double moved = relativeDifference (first, renderState (after, context));
        EXPECT_GT (moved, heardRatio) << id << " moved the sound by " << moved;

        // Back to where it started for the next control.
        processor->getParameterTree().replaceState (initial);
        UiDriver::pump (2);
    }
};
}

TEST_F (EditorControlWalk, EveryControlOnBothPagesIsHeardAndNothingUnheardHasOne)
{
    std::map<juce::String, int> counts;
    auto controls = controlsByParameter (counts);
    std::set<juce::String> heardOrView;

    for (auto* param : processor->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        ASSERT_NE (ranged, nullptr);
        const auto id = ranged->getParameterID();
        if (! ranged->isAutomatable())
        {
            // Placeholders and the twins nothing hears: no control anywhere in the window.
            EXPECT_EQ (counts.count (id), 0u) << id;
            continue;
        }
        if (id.startsWith ("fx") && id.containsChar ('_'))
            continue;   // the FX web's controls, below
        if (id == ParamIDs::lpKnobMonoStereoMode || id == ParamIDs::hpKnobMonoStereoMode
            || id == ParamIDs::monoLowBand || id == ParamIDs::monoHighBand || id == ParamIDs::bpm)
            continue;   // reached through the LP / HP knob menu and the BPM box, below

        ASSERT_EQ (counts[id], 1) << id << " has " << counts[id] << " controls";
        // The MORE page's controls are walked with the page shown, the main page's with it.
        editor->showPage (controls[id]->findParentComponentOfClass<MorePage>() != nullptr ? EditorWindowSettings::morePage
                                                                                        : EditorWindowSettings::mainPage);
        expectHeard (id, *controls[id]);
        heardOrView.insert (id);
    }

    // The LP and HP knobs: filter mode, then (through their menu's mode switch) the stereo band;
    // the mode itself only changes which parameter the knob shows.
    for (const auto& [knobId, modeId, bandId] : { std::tuple { "lpKnob", ParamIDs::lpKnobMonoStereoMode, ParamIDs::monoLowBand },
                                                  std::tuple { "hpKnob", ParamIDs::hpKnobMonoStereoMode, ParamIDs::monoHighBand } })
    {
        auto& knob = control<juce::Slider> (knobId);
        expectHeard (knob.getProperties()[SynthPanel::paramIdProperty].toString(), knob);

        const auto context = contextFor (bandId);
        const auto state = stateWith (context);
        const auto plainRender = renderState (state, context);
        parameter (modeId).setValueNotifyingHost (1.0f);
        UiDriver::pump (5);
        EXPECT_EQ (knob.getProperties()[SynthPanel::paramIdProperty].toString(), bandId);
        EXPECT_LT (relativeDifference (plainRender, renderState (processor->getParameterTree().copyState(), context)), 1.0e-6)
            << modeId << " is a view setting: the sound stays";
        expectHeard (bandId, knob);
        parameter (modeId).setValueNotifyingHost (0.0f);
        UiDriver::pump (5);
        heardOrView.insert ({ modeId, bandId });
    }

    // The BPM box sets the tempo the global delay follows.
    {
        const auto context = contextFor (ParamIDs::bpm);
        const auto first = renderState (stateWith (context), context);
        auto& box = control<juce::TextEditor> ("bpm");
        box.setText ("90", false);
        box.onReturnKey();
        EXPECT_NEAR (parameter (ParamIDs::bpm).convertFrom0to1 (parameter (ParamIDs::bpm).getValue()), 90.0f, 0.01f);
        EXPECT_GT (relativeDifference (first, renderState (processor->getParameterTree().copyState(), context)), heardRatio);
        heardOrView.insert (ParamIDs::bpm);
        box.setText ("120", false);   // the effects below keep their echoes inside the render
        box.onReturnKey();
    }

    // The FX web's popups: every control of every effect, with that effect switched on.
    auto& web = editor->getFxWebView();
    for (int node = 0; node < 12; ++node)
    {
        web.openPopup (node);
        auto* popup = web.getPopup();
        ASSERT_NE (popup, nullptr);
        for (int k = 0; k < popup->getNumKnobs(); ++k)
        {
            const auto id = ParamIDs::effectControl (node, popup->getKnobParam (k));
            expectHeard (id, popup->getKnob (k));
            heardOrView.insert (id);
        }
        web.closePopup();
    }

    // Nothing the host automates was left out of the walk.
    for (auto* param : processor->getParameters())
        if (param->isAutomatable())
            EXPECT_EQ (heardOrView.count (dynamic_cast<juce::RangedAudioParameter*> (param)->getParameterID()), 1u)
                << dynamic_cast<juce::RangedAudioParameter*> (param)->getParameterID();
}

TEST_F (EditorControlWalk, NoCaptionIsShownTwiceOnAPage)
{
    for (int page : { (int) EditorWindowSettings::mainPage, (int) EditorWindowSettings::morePage })
    {
        editor->showPage (page);
        UiDriver::Window window (*editor);
        std::map<juce::String, int> seen;
        std::function<void (juce::Component&)> walk = [&] (juce::Component& c) {
            // Captions are the labels of the window and its pages, not a control's own text.
            if (auto* label = dynamic_cast<juce::Label*> (&c);
                label != nullptr && label->isShowing() && label->getText().isNotEmpty()
                && dynamic_cast<juce::Slider*> (label->getParentComponent()) == nullptr
                && dynamic_cast<juce::ComboBox*> (label->getParentComponent()) == nullptr)
                ++seen[label->getText()];
            for (auto* child : c.getChildren())
                walk (*child);
        };
        walk (*editor);
        EXPECT_GT (seen.size(), 20u);
        for (const auto& [text, count] : seen)
            EXPECT_EQ (count, 1) << "\"" << text << "\" on the " << (page == 0 ? "main" : "MORE") << " page";
    }
}
