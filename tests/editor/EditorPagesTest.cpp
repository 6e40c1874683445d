#include "EditorFixture.h"

#include "core/Parameters.h"
#include "editor/synth/MorePageLayout.h"
#include "editor/synth/SynthPanel.h"

#include <map>
#include <set>

// The "MORE" page: its layout as a plain function, flipping pages as a user does, every host
// parameter within reach of exactly one control, and the page kept with the session.
namespace
{
using Rect = juce::Rectangle<int>;

const EditorLayout window = EditorLayout::compute (1000, 850);
const MorePageLayout more = MorePageLayout::compute (window);

TEST (MorePageLayoutTest, PlacesEveryGroupAtItsDesignedPlace)
{
    // The page's table of positions (window coordinates).
    const std::pair<Rect, Rect> table[] = {
        { more.page, { 12, 54, 488, 456 } },
        { more.pageButton, { 446, 57, 44, 14 } },
        { more.unison[0].control, { 22, 84, 56, 42 } },        { more.amp[0].control, { 238, 84, 56, 42 } },
        { more.amp[1].control, { 302, 84, 56, 42 } },          { more.filterEnv[0].caption, { 22, 142, 56, 12 } },
        { more.filterEnv[4].control, { 278, 154, 56, 42 } },   { more.lfo[0].control, { 22, 258, 62, 22 } },
        { more.lfo[1].control, { 88, 258, 62, 22 } },          { more.lfo[2].control, { 166, 252, 56, 42 } },
        { more.lfo[3].control, { 230, 252, 56, 42 } },
        { more.voice[0].control, { 22, 322, 56, 42 } },        { more.voice[1].control, { 86, 328, 56, 22 } },
        { more.voice[3].control, { 214, 322, 56, 42 } },       { more.chorusDelay[0].control, { 22, 392, 56, 42 } },
        { more.chorusDelay[3].control, { 238, 392, 56, 42 } },
        // The crusher's switch sits on the crusher's own heading line, over what it bypasses.
        { more.crusherTitle, { 22, 436, 360, 14 } },           { more.fxOn, { 394, 435, 96, 14 } },
        { more.crusherBands[0].control, { 22, 462, 56, 42 } }, { more.crusherBands[3].control, { 205, 462, 56, 42 } },
        { more.crusherBands[7].control, { 433, 462, 56, 42 } },
        { more.unisonTitle, { 22, 56, 184, 16 } },             { more.lfoTitle, { 22, 224, 264, 16 } },
    };
    for (const auto& [got, expected] : table)
        EXPECT_EQ (got, expected);
}

TEST (MorePageLayoutTest, EveryRectangleLiesInsideItsRegionAndNoTwoOverlap)
{
    const auto top = window.oscAmp.reduced (10, 2), bottom = window.mod.reduced (10, 2);
    std::vector<std::pair<juce::String, Rect>> all;
    more.forEachRect ([&] (const juce::String& name, const Rect& r) {
        EXPECT_FALSE (r.isEmpty()) << name;
        EXPECT_TRUE (top.contains (r) || bottom.contains (r)) << name << " " << r.toString();
        all.emplace_back (name, r);
    });

    // Headings share their line with nothing but the controls they name are below them; controls
    // and captions never cover one another.
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j)
            EXPECT_FALSE (all[i].second.intersects (all[j].second)) << all[i].first << " / " << all[j].first;

    // The page button stays clear of the main page's OSC / AMP controls and its title.
    window.forEachRect ([&] (const char* name, const Rect& r) {
        if (window.oscAmp.contains (r) && juce::String (name) != "oscAmp")
            EXPECT_FALSE (r.intersects (more.pageButton)) << name;
    });
    EXPECT_GT (more.pageButton.getX(), window.oscAmpTitle.getX() + 60);   // "OSC / AMP" is about 50 px
}

class EditorPages : public EditorFixture
{
protected:
    bool shown (const juce::String& id) { return control (id).isShowing(); }
};

TEST_F (EditorPages, TheButtonFlipsTheTwoRegionsAndBack)
{
    UiDriver::Window on (*editor);
    auto& button = control<juce::TextButton> ("pageButton");
    ASSERT_EQ (button.getButtonText(), "MORE");
    EXPECT_TRUE (shown ("knob:PitchShift"));
    EXPECT_FALSE (shown ("knob:filtEnvAmt"));

    on.click (button.getBounds().getCentre());
    EXPECT_EQ (button.getButtonText(), "MAIN");
    EXPECT_EQ (processor->editorWindow.getPage(), EditorWindowSettings::morePage);
    for (const char* id : { "knob:filtEnvAmt", "knob:unisonCount", "box:lfoWave", "switch:oscSync", "switch:fxEnabled",
                            "knob:fxHighXover", "pageButton" })
        EXPECT_TRUE (shown (id)) << id;
    // The OSC / AMP and MOD controls give way; FILTER, TOOLS, the web and the strip stay.
    for (const char* id : { "knob:PitchShift", "box:osc1Wave", "knob:modDepth", "box:modWaveform", "switch:modSync" })
        EXPECT_FALSE (shown (id)) << id;
    for (const char* id : { "knob:cutoff", "knob:eqLow", "fxWeb", "knob:masterVolume", "cpuMeter", "outputMeter" })
        EXPECT_TRUE (shown (id)) << id;

    on.click (button.getBounds().getCentre());
    EXPECT_EQ (button.getButtonText(), "MORE");
    EXPECT_TRUE (shown ("knob:PitchShift"));
    EXPECT_FALSE (shown ("knob:filtEnvAmt"));
    EXPECT_EQ (processor->editorWindow.getPage(), EditorWindowSettings::mainPage);
}

TEST_F (EditorPages, AKnobOnTheMorePageTurnsItsParameterAndHasTheKnobMenu)
{
    editor->showPage (EditorWindowSettings::morePage);
    UiDriver::Window on (*editor);
    auto& knob = control<juce::Slider> ("knob:filtEnvAmt");
    const auto centre = knob.getBounds().getCentre() + knob.getParentComponent()->getPosition() + juce::Point<int> (0, -6);

    // Dragging up raises the filter envelope amount (a bipolar knob: fine steps near zero, so
    // a longer drag than the first 40 pixels).
    const float before = parameter (ParamIDs::filtEnvAmt).getValue();
    on.move (centre);
    on.down (centre);
    on.drag (centre + juce::Point<int> (0, -80));
    on.up (centre + juce::Point<int> (0, -80));
    EXPECT_GT (parameter (ParamIDs::filtEnvAmt).getValue(), before + 0.05f);
    EXPECT_EQ (knob.getTooltip(), "Filter envelope amount (st)");
    EXPECT_EQ (control<juce::Label> ("caption:filtEnvAmt").getText(), "F.Amount");

    // Right-click: the same knob menu as the main page's knobs.
    UiDriver::MenuRecorder menus;
    on.click (centre, UiDriver::right());
    ASSERT_TRUE (menus.any());
    EXPECT_EQ (menus.lastMenu().findId (1)->text, "Record Automation");
}

TEST_F (EditorPages, EveryHostParameterButTheHiddenOnesHasExactlyOneControl)
{
    std::map<juce::String, int> controls;
    std::function<void (juce::Component&)> walk = [&] (juce::Component& c) {
        const auto id = c.getComponentID();
        if (auto* slider = dynamic_cast<juce::Slider*> (&c); slider != nullptr && slider->getProperties().contains (SynthPanel::paramIdProperty))
            ++controls[slider->getProperties()[SynthPanel::paramIdProperty].toString()];
        else
            for (const char* prefix : { "knob:", "box:", "switch:" })
                if (id.startsWith (prefix))
                    // The Dest B box keeps its design name; its parameter is modDestB.
                    ++controls[id == "box:modDestinationB" ? ParamIDs::modDestB : id.fromFirstOccurrenceOf (prefix, false, false)];
        for (auto* child : c.getChildren())
            walk (*child);
    };
    walk (*editor);

    // Controls that are not knobs, boxes or switches: the BPM box, and the LP / HP knobs, which
    // serve their band parameter and their mode through the knob menu.
    ++controls[ParamIDs::bpm];
    for (const auto* id : { &ParamIDs::monoLowBand, &ParamIDs::lpKnobMonoStereoMode, &ParamIDs::monoHighBand,
                            &ParamIDs::hpKnobMonoStereoMode })
        ++controls[*id];
    // The effect controls: each node's popup, opened one at a time.
    auto& web = editor->getFxWebView();
    for (int node = 0; node < 12; ++node)
    {
        web.openPopup (node);
        auto* popup = web.getPopup();
        ASSERT_NE (popup, nullptr);
        for (int k = 0; k < popup->getNumKnobs(); ++k)
            ++controls[ParamIDs::effectControl (node, popup->getKnobParam (k))];
    }
    web.closePopup();

    std::set<juce::String> hostIds;
    for (auto* p : processor->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        ASSERT_NE (ranged, nullptr);
        hostIds.insert (ranged->getParameterID());
        // The placeholders and the twins nothing hears have no control, as the host hides them.
        if (! ranged->isAutomatable())
        {
            EXPECT_EQ (controls.count (ranged->getParameterID()), 0u) << ranged->getParameterID();
            continue;
        }
        EXPECT_EQ (controls[ranged->getParameterID()], 1) << ranged->getParameterID();
    }
    // No control names something the host does not know.
    for (const auto& [id, count] : controls)
        EXPECT_TRUE (hostIds.count (id) == 1) << id;
}

TEST_F (EditorPages, ScaleAndPageSurviveASessionSaveAndRestore)
{
    editor->setUiScale (1.25f);
    editor->showPage (EditorWindowSettings::morePage);
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    editor.reset();
    processor.reset();

    processor = std::make_unique<ZelvoraAudioProcessor>();
    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    openEditor();
    EXPECT_FLOAT_EQ (editor->getUiScale(), 1.25f);
    EXPECT_EQ (editor->getBoundsInParent(), Rect (0, 0, 1250, 1063));
    EXPECT_EQ (editor->getPage(), EditorWindowSettings::morePage);
    EXPECT_EQ (control<juce::TextButton> ("pageButton").getButtonText(), "MAIN");

    // A session that says nothing about the window leaves the window as it was; damaged values
    // are limited or ignored.
    auto xml = std::make_unique<juce::XmlElement> ("EditorState");
    EditorWindowSettings settings;
    xml->setAttribute ("uiScale", "9");
    xml->setAttribute ("page", "sideways");
    settings.readFrom (*xml);
    EXPECT_FLOAT_EQ (settings.getUiScale(), EditorWindowSettings::maxScale);
    EXPECT_EQ (settings.getPage(), EditorWindowSettings::mainPage);
    xml->setAttribute ("uiScale", "nan");
    settings.readFrom (*xml);
    EXPECT_FLOAT_EQ (settings.getUiScale(), EditorWindowSettings::maxScale);
}

TEST_F (EditorPages, TheWindowHasItsScaledSizeAndTheHostScaleMultipliesOnce)
{
    const std::pair<float, Rect> sizes[] = {
        { 0.75f, { 0, 0, 750, 638 } }, { 1.0f, { 0, 0, 1000, 850 } }, { 1.25f, { 0, 0, 1250, 1063 } },
        { 1.5f, { 0, 0, 1500, 1275 } },
    };
    for (const auto& [scale, bounds] : sizes)
    {
        EXPECT_EQ (ZelvoraAudioProcessorEditor::windowBoundsFor (scale), bounds) << scale;
        editor->setUiScale (scale);
        EXPECT_EQ (editor->getBoundsInParent(), bounds) << scale;
        // The layout is the design's whatever the scale.
        EXPECT_EQ (editor->getLocalBounds(), Rect (0, 0, 1000, 850));
        EXPECT_EQ (control ("play").getBounds(), Rect (938, 12, 50, 22));
        EXPECT_EQ (control ("knob:eqMid").getBounds(), Rect (115, 634, 93, 46));
    }

    // A host at 2x display scale with the menu at 125 %: one transform of 2.5, not 2 then 1.25
    // on a window already enlarged.
    editor->setUiScale (1.25f);
    editor->setScaleFactor (2.0f);
    EXPECT_FLOAT_EQ (editor->getTransform().mat00, 2.5f);
    EXPECT_EQ (editor->getBoundsInParent(), Rect (0, 0, 2500, 2125));
    editor->setUiScale (1.0f);
    EXPECT_FLOAT_EQ (editor->getTransform().mat00, 2.0f);
    editor->setScaleFactor (1.0f);
    EXPECT_TRUE (editor->getTransform().isIdentity());
}
}

namespace
{
TEST_F (EditorPages, AtEachScaleTheMouseFindsTheButtonAndTheMoreKnobs)
{
    // As a host holds it: the editor inside a window of its scaled size.
    for (float scale : { 0.75f, 1.25f, 1.5f })
    {
        editor->setUiScale (scale);
        juce::Component host;
        host.addAndMakeVisible (*editor);
        host.setSize (editor->getBoundsInParent().getWidth(), editor->getBoundsInParent().getHeight());
        UiDriver::Window on (host);
        auto at = [&] (juce::Component& c, juce::Point<int> local) { return host.getLocalPoint (&c, local); };

        auto& button = control<juce::TextButton> ("pageButton");
        on.click (at (button, button.getLocalBounds().getCentre()));
        ASSERT_EQ (editor->getPage(), EditorWindowSettings::morePage) << scale;

        // A drag on a knob of the page moves its parameter.
        auto& knob = control<juce::Slider> ("knob:unisonDetune");
        const auto centre = at (knob, knob.getLocalBounds().getCentre() + juce::Point<int> (0, -6));
        const float before = parameter (ParamIDs::unisonDetune).getValue();
        on.move (centre);
        on.down (centre);
        on.drag (centre + juce::Point<int> (0, -30));
        on.up (centre + juce::Point<int> (0, -30));
        EXPECT_GT (parameter (ParamIDs::unisonDetune).getValue(), before) << scale;

        on.click (at (button, button.getLocalBounds().getCentre()));
        EXPECT_EQ (editor->getPage(), EditorWindowSettings::mainPage) << scale;
        host.removeChildComponent (editor.get());
    }
}
}
