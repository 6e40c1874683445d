#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>

// Channel arithmetic shared by the look-and-feels: darkening divides red, green and blue by a
// factor; brightening moves each channel towards white, v -> 255 - (255 - v) / factor. Alpha is kept.
namespace ColourMath
{
    inline juce::uint8 channel (float v) { return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (v)); }

    inline juce::Colour darken (juce::Colour c, float factor)
    {
        return juce::Colour (channel (c.getRed() / factor), channel (c.getGreen() / factor),
                             channel (c.getBlue() / factor), c.getAlpha());
    }

    inline juce::Colour brighten (juce::Colour c, float factor)
    {
        auto up = [factor] (juce::uint8 v) { return channel (255.0f - (255.0f - (float) v) / factor); };
        return juce::Colour (up (c.getRed()), up (c.getGreen()), up (c.getBlue()), c.getAlpha());
    }

    // Each channel times a factor (0.8333333 darkens, as the key-lock and pad colours do).
    inline juce::Colour scale (juce::Colour c, float factor)
    {
        return juce::Colour (channel (c.getRed() * factor), channel (c.getGreen() * factor),
                             channel (c.getBlue() * factor), c.getAlpha());
    }

    // Relative luminance and the contrast ratio of two opaque colours (1 .. 21), as legibility
    // guidelines measure text against its background.
    inline double relativeLuminance (juce::Colour c)
    {
        auto linear = [] (juce::uint8 v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
    }

    inline double contrastRatio (juce::Colour a, juce::Colour b)
    {
        const double la = relativeLuminance (a), lb = relativeLuminance (b);
        return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
    }
}
