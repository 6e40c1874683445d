/*
 * Renders a bound view inside a dark backdrop to two PNG files in the snapshot directory: first
 * the web alone, then with the reverb popup open. Pixels are only written, never compared, so the
 * test fails only if setup or writing fails.
 */
#include <gtest/gtest.h>

#include "FxWebTestSupport.h"
#include "UiDriver.h"

// Pictures of the web for a person to judge: a few effects lit, one wire, the master controls
// moved, ripples on their way, the hover box and the reverb's popup open.
namespace
{
using namespace FxWebTest;
using juce::Point;

// Fills behind the view so the picture has an opaque background.
class Backdrop : public juce::Component
{
public:
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff1a1a1a)); }
};

// Deleting the file first replaces any earlier picture of the same name. The asserts stop the test
// if the directory, the stream or the encoding fails.
void writePng (const juce::Image& image, const juce::String& name)
{
    const juce::File dir (ZELVORA_SNAPSHOT_DIR);
    ASSERT_TRUE (dir.createDirectory());
    const auto file = dir.getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}

TEST (FxWebSnapshot, WebWithLitNodesAWireAndAPopup)
{
    BoundWeb bound;
    Backdrop backdrop;
    backdrop.setSize (webWidth, webHeight);
    backdrop.addAndMakeVisible (bound.view);

    FxBankSnapshot s;
    s.masterMix = 0.6f;
    s.masterPan = -0.3f;
    const std::pair<int, float> lit[] = { { 0, 0.8f }, { 1, 0.45f }, { 5, 0.3f }, { 10, 0.6f } };
    for (const auto& [node, level] : lit)
    {
        s.enabled[(size_t) node] = true;
        s.level[(size_t) node] = level;
    }
    s.pan[1] = 0.5f;
    s.pan[10] = -0.7f;
    bound.setMirror (s);

    // Wire DLY to STRCH with two Shift-clicks.
    auto& v = bound.view;
    const auto shift = UiDriver::left (juce::ModifierKeys::shiftModifier);
    // mouseDown is called directly on the view rather than through a window. The first Shift press
    // picks node 1 as the source, and the second wires it to node 5.
    v.mouseDown (UiDriver::mouseEventFor (v, v.getGeometry().nodePoint (1), shift));
    v.mouseDown (UiDriver::mouseEventFor (v, v.getGeometry().nodePoint (5), shift));
    ASSERT_TRUE (v.getState().isConnected (1, 5));

    // Thirty frames move the ripples along before the picture is taken.
    for (int f = 0; f < 30; ++f)
        v.getState().advanceFrame (v.getMirror());
    v.mouseMove (UiDriver::mouseEventFor (v, v.getGeometry().nodePoint (10) + Point<float> (11.0f, 0.0f)));

    // A scale of 2 doubles the pixel size of the image.
    writePng (backdrop.createComponentSnapshot (backdrop.getLocalBounds(), true, 2.0f), "fxweb-web.png");

    const float reverb[] = { 0.7f, 0.3f, 0.25f, 0.8f };   // normalised: Pre-Dly 25 ms
    for (int p = 0; p < 4; ++p)
        bound.param (0, p).setValueNotifyingHost (reverb[p]);
    v.openPopup (0);
    ASSERT_NE (v.getPopup(), nullptr);
    writePng (backdrop.createComponentSnapshot (backdrop.getLocalBounds(), true, 2.0f), "fxweb-popup.png");
}
}
