/*
 * Paints a rotary slider as layered circles centred in the given bounds, back to front: glow,
 * bezel, face, highlights, grooves, rim and arc, tick scale, pointer and cap. Only the pointer
 * uses the slider's position. The ticks follow the slider's start and end angles, but the arc
 * always spans ±0.8π. Most offsets are fixed pixel values that fit the 28-pixel radius; they do
 * not scale with the bounds.
 */
#include "editor/look/MasterVolumeLookAndFeel.h"

#include "editor/look/KnobGeometry.h"

namespace
{
// 0.8π is 144°, so the arc runs from -144° to +144° clockwise from twelve o'clock and leaves a 72°
// gap at the bottom.
constexpr float arcHalfSweep = 0.8f * juce::MathConstants<float>::pi;
// The ticks run from radius 32 out to 38 or 35, outside the bezel's edge at R + 3 = 31.
constexpr float tickInner = 32.0f, tickOuterLong = 38.0f, tickOuterShort = 35.0f;
constexpr float pointerRadius = 20.0f;

void fillCircle (juce::Graphics& g, juce::Point<float> c, float radius)
{
    g.fillEllipse (c.x - radius, c.y - radius, 2.0f * radius, 2.0f * radius);
}

void strokeCircle (juce::Graphics& g, juce::Point<float> c, float radius, float thickness)
{
    g.drawEllipse (c.x - radius, c.y - radius, 2.0f * radius, 2.0f * radius, thickness);
}
}

void MasterVolumeLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                float position, float startAngle, float endAngle, juce::Slider&)
{
    const float R = radius;
    const juce::Point<float> c { (float) x + (float) width * 0.5f, (float) y + (float) height * 0.5f };
    const float a = KnobGeometry::valueAngle (startAngle, endAngle, position);

    // Glow
    for (int n = 4; n >= 1; --n)
    {
        // The rings run from R + 8 in to R + 2, with alpha 255 × (0.15 - 0.03n): about 8 for n = 4
        // and 31 for n = 1. Because the rings overlap, the glow darkens towards the knob.
        g.setColour (juce::Colour ((juce::uint8) 0x8b, (juce::uint8) 0x00, (juce::uint8) 0x00, (juce::uint8) juce::roundToInt (255.0f * (0.15f - 0.03f * (float) n))));
        fillCircle (g, c, R + 2.0f * (float) n);
    }

    // Bezel
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2a0000), c.x, c.y - R, juce::Colour (0xff1a0000),
                                             c.x, c.y + R, false));
    // The bezel is 3 px wider than the face drawn over it, so it shows as a ring.
    fillCircle (g, c, R + 3.0f);

    // Face
    juce::ColourGradient face (juce::Colour (0xffdc143c), c.x - 8.4f, c.y - 11.2f, juce::Colour (0xff4a0000),
                               c.x + 14.0f, c.y + 16.8f, true);
    // The face gradient is radial and centred up and to the left of the middle, so the face is
    // brightest towards its top left.
    face.addColour (0.3, juce::Colour (0xff8b0000));
    face.addColour (0.7, juce::Colour (0xff6a0000));
    g.setGradientFill (face);
    fillCircle (g, c, R);

    // Highlights
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x99ffaaaa), c.x - 5.6f, c.y - 19.6f,
                                             juce::Colours::transparentBlack, c.x, c.y, true));
    g.fillEllipse (c.x - 19.6f, c.y - 25.2f, 33.6f, 22.4f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x4cff6b6b), c.x - 16.8f, c.y - 8.4f,
                                             juce::Colours::transparentBlack, c.x + 8.4f, c.y + 8.4f, true));
    g.fillEllipse (c.x - 25.2f, c.y - 16.8f, 39.2f, 33.6f);

    // Grooves
    g.setColour (juce::Colour (0x20000000));
    // Draws grooves at radii 8.4, 11.4 and so on up to 23.4; the next radius, 26.4, fails the
    // test.
    for (float r = 8.4f; r < 25.2f; r += 3.0f)
        strokeCircle (g, c, r, 0.5f);

    // Rim and arc
    g.setColour (juce::Colour (0xff380000));
    strokeCircle (g, c, 27.0f, 2.0f);
    juce::Path arc;
    // Rotation 0 and angles measured clockwise from twelve o'clock match the convention
    // KnobGeometry uses.
    arc.addCentredArc (c.x, c.y, R, R, 0.0f, -arcHalfSweep, arcHalfSweep, true);
    g.setColour (juce::Colour (0x66ff6b6b));
    g.strokePath (arc, juce::PathStrokeType (1.5f));

    // Scale: every fifth tick long and 2 wide
    g.setColour (juce::Colour (0xff330000));
    for (int i = 0; i < numTicks; ++i)
    {
        // With 21 ticks, tick i sits at position i/20, so the first and last ticks land on the end
        // angles. Ticks 0, 5, 10, 15 and 20 are the long ones.
        const float t = KnobGeometry::valueAngle (startAngle, endAngle, (float) i / (float) (numTicks - 1));
        const bool major = i % 5 == 0;
        const auto from = KnobGeometry::pointAt (c, tickInner, t);
        const auto to = KnobGeometry::pointAt (c, major ? tickOuterLong : tickOuterShort, t);
        g.drawLine (from.x, from.y, to.x, to.y, major ? 2.0f : 1.0f);
    }

    // Pointer
    const auto p = KnobGeometry::pointAt (c, pointerRadius, a);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffffaaaa), p.x, p.y, juce::Colours::transparentBlack,
                                             p.x, p.y + 12.0f, true));
    fillCircle (g, p, 8.0f);
    g.setColour (juce::Colours::white);
    fillCircle (g, p, 2.8f);

    // Cap
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff600000), c.x - 1.68f, c.y - 1.68f,
                                             juce::Colour (0xff200000), c.x + 1.68f, c.y + 1.68f, true));
    fillCircle (g, c, 5.6f);
    g.setColour (juce::Colour (0x80ff6b6b));
    g.fillEllipse (c.x - 2.8f, c.y - 3.92f, 4.48f, 2.8f);
}
