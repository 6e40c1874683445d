/*
 * Chooses the serif face once per process, on first use: the design face, else its metric twin,
 * else the framework's default serif. All serif fonts are built in that face.
 */
#include "editor/look/ZelvoraFonts.h"

namespace ZelvoraFonts
{
namespace
{
constexpr const char* designFace = "Times New Roman";
constexpr const char* metricTwin = "Liberation Serif";
}

const juce::String& serifTypefaceName()
{
    // The lambda runs only once, so later calls keep this name even if the installed fonts change.
    static const juce::String name = [] {
        const auto available = juce::Font::findAllTypefaceNames();
        if (available.contains (designFace))
            return juce::String (designFace);
        if (available.contains (metricTwin))
            return juce::String (metricTwin);
        return juce::Font::getDefaultSerifFontName();
    }();
    return name;
}

juce::Font serif (float height, int styleFlags)
{
    return juce::Font (serifTypefaceName(), height, styleFlags);
}
}
