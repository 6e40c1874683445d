/*
 * Paints button backgrounds as a rounded face with a vertical gradient, a gloss over the top, a
 * faint inner rim and a darker outline, all taken from the button's colour. faceColour adjusts
 * that colour first: pressed darkens it, and hover brightens it only when the button is not
 * pressed. drawFace is the shared face-and-gloss step.
 */
#include "editor/look/SeqButtonLookAndFeel.h"

#include "editor/look/ColourMath.h"
#include "editor/look/ZelvoraFonts.h"

namespace
{
constexpr float corner = 3.0f;
const juce::Colour glossStart { 0x40ffffff };
const juce::Colour innerRim { 0x15ffffff };
}

juce::Colour SeqButtonLookAndFeel::faceColour (juce::Colour c, bool highlighted, bool down)
{
    // Down is tested before highlighted, so a pressed button under the mouse looks pressed.
    if (down)
        return ColourMath::darken (c, pressedDarken);
    if (highlighted)
        return ColourMath::brighten (c, hoverBrighten);
    return c;
}

void SeqButtonLookAndFeel::drawFace (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour c,
                                     juce::Colour glossTop)
{
    // Face
    g.setGradientFill (juce::ColourGradient (ColourMath::brighten (c, faceTopBrighten), r.getX(), r.getY(),
                                             ColourMath::darken (c, faceBottomDarken), r.getX(), r.getBottom(), false));
    g.fillRoundedRectangle (r, corner);

    // Gloss over the top 35 %, rounded at the top only (the framework's corners use 0.45 control points)
    const float glossHeight = r.getHeight() * glossFraction;
    // The corner sizes are capped at half the width and half the gloss height, so a short gloss
    // still gets valid corners.
    const float csx = std::min (corner, r.getWidth() / 2.0f);
    const float csy = std::min (corner, glossHeight / 2.0f);
    juce::Path gloss;
    // Only the top corners are rounded; the gloss's straight lower edge fades out into the face.
    gloss.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), glossHeight, csx, csy, true, true, false, false);
    g.setGradientFill (juce::ColourGradient (glossTop, r.getX(), r.getY(), glossTop.withAlpha ((juce::uint8) 0),
                                             r.getX(), r.getY() + glossHeight, false));
    g.fillPath (gloss);
}

void SeqButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                 const juce::Colour& backgroundColour, bool highlighted, bool down)
{
    const auto c = faceColour (backgroundColour, highlighted, down);
    const float w = (float) button.getWidth(), h = (float) button.getHeight();
    // The half-pixel inset puts the 1-pixel outline on pixel centres.
    const juce::Rectangle<float> r { 0.5f, 0.5f, w - 1.0f, h - 1.0f };

    drawFace (g, r, c, glossStart);
    g.setColour (innerRim);
    g.drawRoundedRectangle ({ 1.5f, 1.5f, w - 2.0f, h - 2.0f }, 2.5f, 1.0f);
    g.setColour (ColourMath::darken (c, outlineDarken));
    g.drawRoundedRectangle (r, corner, 1.0f);
}

juce::Font SeqButtonLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The font is 0.7 of the height, capped at 14: a 16 px button gets 11.2, a 24 px button gets
    // 14.
    return ZelvoraFonts::serifItalic (std::min (0.7f * (float) buttonHeight, 14.0f));
}
