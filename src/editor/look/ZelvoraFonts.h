#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The window's one font choice. Its serif texts are drawn in "Times New Roman"; where that face is
// missing (Linux), Liberation Serif has the same metrics and stands in for it.
namespace ZelvoraFonts
{
    // The face actually used for "Times New Roman", resolved once.
    const juce::String& serifTypefaceName();

    // "Times New Roman" at this height with juce::Font style flags (plain, bold, italic).
    juce::Font serif (float height, int styleFlags = juce::Font::plain);
    inline juce::Font serifItalic (float height) { return serif (height, juce::Font::italic); }
    inline juce::Font serifBoldItalic (float height) { return serif (height, juce::Font::bold | juce::Font::italic); }

    // The framework's default sans-serif face at this height.
    inline juce::Font plain (float height, int styleFlags = juce::Font::plain) { return juce::Font (height, styleFlags); }
}
