// The window's scale, its "MORE" page and the output meter: the parts of the window that are
// window settings rather than parameters, and the meter that shares the CPU meter's row.
#include "editor/PluginEditor.h"

#include "core/PluginProcessor.h"
#include "editor/EditorMouseListeners.h"
#include "editor/look/SeqButtonLookAndFeel.h"
#include "editor/synth/Meters.h"

namespace
{
// The CPU readout keeps the left of its row; the output meter takes the rest after a gap.
constexpr int cpuReadoutWidth = 156;
constexpr int meterGap = 4;
constexpr juce::uint32 pageButtonColour = 0xff3a3a3a, pageButtonText = 0xffc0c0c0;
}

juce::Rectangle<int> ZelvoraAudioProcessorEditor::windowBoundsFor (float scale)
{
    return juce::Rectangle<float> (0.0f, 0.0f, (float) defaultWidth * scale, (float) defaultHeight * scale)
        .getSmallestIntegerContainer();
}

void ZelvoraAudioProcessorEditor::setUiScale (float s)
{
    uiScale = juce::jlimit (minUiScale, maxUiScale, s);
    zelvora.editorWindow.setUiScale (uiScale);
    applyScaleTransform();
}

void ZelvoraAudioProcessorEditor::setScaleFactor (float newHostScale)
{
    hostScale = newHostScale > 0.0f ? newHostScale : 1.0f;
    applyScaleTransform();
}

void ZelvoraAudioProcessorEditor::applyScaleTransform()
{
    // One transform for both scales: the host sees a window of 1000 x 850 times their product,
    // and the layout inside stays the design's.
    juce::AudioProcessorEditor::setScaleFactor (hostScale * uiScale);
}

void ZelvoraAudioProcessorEditor::showPage (int newPage)
{
    page = newPage == EditorWindowSettings::morePage ? EditorWindowSettings::morePage : EditorWindowSettings::mainPage;
    zelvora.editorWindow.setPage (page);
    const bool more = page == EditorWindowSettings::morePage;
    synthPanel.setMainPageVisible (! more);
    morePage.setVisible (more);
    pageButton.setButtonText (more ? "MAIN" : "MORE");
    pageButton.setTooltip (more ? "Back to the main controls" : "More controls: unison, envelopes, LFO, voice, global FX");
}

void ZelvoraAudioProcessorEditor::setUpWindowExtras()
{
    addChildComponent (morePage);
    for (auto* knob : morePage.automatableKnobs())
        knob->addMouseListener (knobListener.get(), false);

    pageButton.setComponentID ("pageButton");
    pageButton.setLookAndFeel (&seqButtonLook);
    pageButton.setColour (juce::TextButton::buttonColourId, juce::Colour (pageButtonColour));
    pageButton.setColour (juce::TextButton::textColourOffId, juce::Colour (pageButtonText));
    pageButton.setColour (juce::TextButton::textColourOnId, juce::Colour (pageButtonText));
    pageButton.onClick = [this] {
        showPage (page == EditorWindowSettings::morePage ? EditorWindowSettings::mainPage : EditorWindowSettings::morePage);
    };
    addAndMakeVisible (pageButton);

    outputMeter = std::make_unique<OutputMeter> (zelvora.meters.outputMeter);
    addAndMakeVisible (*outputMeter);
    displayDriver.addClient (*outputMeter);

    // The window opens as it was last shown in this session.
    showPage (zelvora.editorWindow.getPage());
    uiScale = EditorWindowSettings::clampScale (zelvora.editorWindow.getUiScale());
    applyScaleTransform();
}

void ZelvoraAudioProcessorEditor::placeWindowExtras()
{
    const auto more = MorePageLayout::compute (layout);
    morePage.place (more, layout);
    pageButton.setBounds (more.pageButton);

    const auto row = layout.cpuMeter;
    cpuMeter->setBounds (row.withWidth (std::min (cpuReadoutWidth, row.getWidth())));
    if (outputMeter != nullptr)
        outputMeter->setBounds (row.withTrimmedLeft (std::min (cpuReadoutWidth + meterGap, row.getWidth())));
}
