/*
 * Renders the editor at several UI scales and checks each render against the 100 % render, and
 * writes PNG pictures of the main and MORE pages and of the output meter during playback.
 * snapshotAt first sets the UI scale, then renders the editor's design-sized local bounds with
 * that scale factor. meanDifference compares two images of equal size. The meter test sets
 * parameters, runs audio blocks through the processor and drives the meter's display frames by
 * hand before the snapshot is taken.
 */
#include "EditorFixture.h"
#include "Snapshots.h"

#include "core/Parameters.h"
#include "editor/synth/Meters.h"

// Pictures of both pages at each UI scale and of the meter while notes play, written into the
// build tree for a person to look at; each scaled picture, brought back to 100 %, matches the
// 100 % picture within a small error.
namespace
{
using Snapshots::writePng;

// Mean absolute difference per channel, 0..255.
double meanDifference (const juce::Image& a, const juce::Image& b)
{
    // The loops walk a's size and index b with the same coordinates, so the caller must pass
    // images of equal size; alpha is not compared.
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    double sum = 0.0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = da.getPixelColour (x, y), q = db.getPixelColour (x, y);
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
                 + std::abs (p.getBlue() - q.getBlue());
        }
    // Dividing by three channels and every pixel gives an average on a 0 to 255 scale. For
    // example, a summed difference of 2,550,000 over 1000 x 850 pixels gives 1.0.
    return sum / (3.0 * a.getWidth() * a.getHeight());
}

class EditorScaleSnapshot : public EditorFixture
{
protected:
    juce::Image snapshotAt (float scale)
    {
        editor->setUiScale (scale);
        // The local bounds stay at the design size whatever the scale, so the scale argument is
        // what makes the picture larger or smaller.
        return editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
    }
};

TEST_F (EditorScaleSnapshot, BothPagesAtEachScaleMatchTheirHundredPercentPicture)
{
    for (int page : { (int) EditorWindowSettings::mainPage, (int) EditorWindowSettings::morePage })
    {
        editor->showPage (page);
        const juce::String name = page == EditorWindowSettings::mainPage ? "main" : "more";
        const auto reference = snapshotAt (1.0f);
        writePng (reference, "editor-" + name + "-100.png");

        // The percent is used only for the file name; the scale is what drives the render.
        for (const auto& [scale, percent] : { std::pair { 0.75f, 75 }, { 1.25f, 125 }, { 1.5f, 150 } })
        {
            const auto image = snapshotAt (scale);
            const auto expected = ZelvoraAudioProcessorEditor::windowBoundsFor (scale);
            // The picture rounds 1062.5 its own way; the window's size is checked elsewhere.
            EXPECT_NEAR (image.getWidth(), expected.getWidth(), 1) << scale;
            EXPECT_NEAR (image.getHeight(), expected.getHeight(), 1) << scale;
            writePng (image, "editor-" + name + "-" + juce::String (percent) + ".png");

            // The scaled picture is resampled back to the reference size so that it can be
            // compared pixel by pixel; an average under 4 of 255 passes.
            const auto back = image.rescaled (reference.getWidth(), reference.getHeight(), juce::Graphics::highResamplingQuality);
            const double difference = meanDifference (back, reference);
            std::cout << name << " page at " << percent << "%: mean difference " << difference << " of 255\n";
            EXPECT_LT (difference, 4.0) << name << " " << scale;
        }
    }
}

TEST_F (EditorScaleSnapshot, TheMeterWhilePlaying)
{
    // Turns a plain value into the parameter's normalised value before setting it.
    auto setPlain = [this] (const juce::String& id, float v) {
        parameter (id).setValueNotifyingHost (parameter (id).convertTo0to1 (v));
    };
    setPlain (ParamIDs::modLevel, 1.0f);
    setPlain (ParamIDs::masterVolume, 100.0f);
    setPlain (ParamIDs::cutoff, 2000.0f);
    setPlain (ParamIDs::ampSustain, 1.0f);
    setPlain (ParamIDs::gain, -12.0f);
    setPlain (ParamIDs::osc1Wave, 1.0f);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int n : { 36, 43, 48, 52, 55, 60, 64, 67 })
        midi.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) 100), 0);
    // Sixty blocks of 512 samples are processed. The note-ons exist only in the first block
    // because the MIDI buffer is cleared after every call, so the notes are held for the rest of
    // the run.
    for (int b = 0; b < 60; ++b)
    {
        processor->processBlock (buffer, midi);
        midi.clear();
        // Every fourth block the meter gets a display frame whose timestamp rises by 16 per block,
        // so the meter sees time pass as audio arrives.
        if (b % 4 == 0)
            editor->getOutputMeter().displayFrame ({ (juce::uint32) (1000 + 16 * b), true });
    }
    processor->meters.cpuLoadPercent = 12.7;
    editor->getCpuMeter().setLoad (12.7);

    // Takes the tools region below its first 100 pixels and renders it at 3x so the meter is large
    // enough to inspect.
    const auto row = editor->getLayout().tools.withTrimmedTop (100);
    writePng (editor->createComponentSnapshot (row, true, 3.0f), "editor-meter-playing.png");
    writePng (editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f), "editor-playing-100.png");
    // A peak above -30 dB on channel 0 shows that the playing notes reached the meter.
    EXPECT_GT (editor->getOutputMeter().getPeakDb (0), -30.0f);
}
}
