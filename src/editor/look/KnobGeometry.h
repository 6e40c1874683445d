#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

// Points on a knob. Angles follow the slider's rotary angles, measured clockwise from twelve
// o'clock, so the pointer, the scale and the arc of a knob all share one gap at the bottom.
namespace KnobGeometry
{
    inline float valueAngle (float startAngle, float endAngle, float position)
    {
        return startAngle + position * (endAngle - startAngle);
    }

    inline juce::Point<float> pointAt (juce::Point<float> centre, float radius, float angle)
    {
        return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
    }
}
