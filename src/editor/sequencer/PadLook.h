#pragma once

#include <juce_graphics/juce_graphics.h>

// What the step and bank pads paint, as plain functions of their state, so the colour rules are
// testable without drawing.
namespace PadLook
{
    // Step pads
    struct StepPadState
    {
        bool active = false;
        int behaviour = 0;
        int stutterCount = 2;
        bool isCurrentStep = false;
        bool inLoop = true;
        bool pressed = false;
        bool mouseOver = false;
    };

    struct Gradient
    {
        juce::Colour top, bottom;
    };

    struct Border
    {
        juce::Colour colour;
        float thickness;
    };

    // LED brightness 0..1 for an animation tick (one tick every 16 ms); 1 for an inactive pad.
    float brightness (const StepPadState& s, int animationTick);
    juce::Colour ledColour (const StepPadState& s, int animationTick);
    Gradient bodyColours (const StepPadState& s);
    Border border (const StepPadState& s);
    bool showsNoteName (const StepPadState& s);
    bool showsHoverOverlay (const StepPadState& s);
    // Only a lit pad with a behaviour other than Normal moves between clock steps.
    bool animates (const StepPadState& s);

    // Every pad names its note: a lit pad in black or white, whichever reads better on the whole
    // of its body; a pad that is off in a dark or light grey that still reads at 75 % (at least
    // 4.5 : 1 against both ends of its gradient either way).
    juce::Colour noteNameColour (const StepPadState& s);
    inline constexpr double minimumNoteNameContrast = 4.5;

    inline const juce::Colour hoverOverlay { 0x14ffffff };
    inline constexpr float padCorner = 4.0f;
    // Large enough to read at the 75 % window scale (8 pixels there).
    inline constexpr float noteNameHeight = 11.0f;
    inline constexpr float ledRadiusFraction = 0.07f;   // of min(width, height)

    // Bank pads
    struct BankPadState
    {
        bool selected = false;
        bool pressed = false;
        bool mouseOver = false;
    };

    juce::Colour bankBaseColour (const BankPadState& s);   // after hover / press shading
    Gradient bankBodyColours (const BankPadState& s);       // top-left to bottom-right
    Border bankOutline (const BankPadState& s);
    juce::Colour bankIndicatorColour (const BankPadState& s);
}
