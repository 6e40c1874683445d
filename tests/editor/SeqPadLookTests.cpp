// The colour rules of the step and bank pads.
#include <gtest/gtest.h>

#include "editor/sequencer/PadLook.h"
#include "sequencer/SeqStep.h"

using PadLook::StepPadState;

namespace
{
// Builds a step pad state with only active, behaviour and stutter count set; every other field
// keeps its default.
StepPadState pad (bool active, int behaviour = StepBehaviour::normal, int stutter = 2)
{
    StepPadState s;
    s.active = active;
    s.behaviour = behaviour;
    s.stutterCount = stutter;
    return s;
}

// Colours are compared as packed ARGB, so a failure prints one number.
juce::uint32 argb (juce::Colour c) { return c.getARGB(); }
}

TEST (SeqPadLook, BrightnessOfEachBehaviourOverTime)
{
    struct Case { int behaviour, stutter, tick; float expected; };
    // As the cases show, shift is 0.65 + 0.35 sin over a 120-tick turn, so tick 30 gives 1.0 and
    // tick 90 gives 0.3. Stutter alternates 1.0 and 0.2 every 60 / (2 x count) ticks, held to at
    // least 2: count 2 switches at 15, count 40 at 2. Algo is bright while tick x 7 mod 13 is
    // below 7.
    const std::vector<Case> cases {
        { StepBehaviour::normal, 2, 37, 1.0f },
        { StepBehaviour::shift, 2, 0, 0.65f },      // sin 0
        { StepBehaviour::shift, 2, 30, 1.0f },      // sin quarter turn
        { StepBehaviour::shift, 2, 90, 0.3f },      // sin three quarters
        { StepBehaviour::shift, 2, 150, 1.0f },     // wraps at 120
        { StepBehaviour::stutter, 2, 14, 1.0f },    // period 60 / 4 = 15
        { StepBehaviour::stutter, 2, 15, 0.2f },
        { StepBehaviour::stutter, 2, 30, 1.0f },
        { StepBehaviour::stutter, 8, 2, 1.0f },     // 60 / 16 = 3
        { StepBehaviour::stutter, 8, 3, 0.2f },
        { StepBehaviour::stutter, 8, 6, 1.0f },
        { StepBehaviour::stutter, 40, 2, 0.2f },    // never below 2 ticks
        { StepBehaviour::stutter, 0, 40, 0.2f },    // a damaged count counts as one: 30 ticks
        { StepBehaviour::snag, 2, 7, 1.0f },
        { StepBehaviour::snag, 2, 8, 0.2f },
        { StepBehaviour::snag, 2, 15, 0.8f },
        { StepBehaviour::snag, 2, 22, 0.15f },
        { StepBehaviour::snag, 2, 95, 1.0f },
        { StepBehaviour::skip, 2, 5, 1.0f },
        { StepBehaviour::skip, 2, 6, 0.1f },
        { StepBehaviour::skip, 2, 10, 1.0f },
        { StepBehaviour::skip, 2, 16, 0.1f },
        { StepBehaviour::skip, 2, 305, 1.0f },
        { StepBehaviour::algo, 2, 0, 1.0f },        // 0 mod 13
        { StepBehaviour::algo, 2, 1, 0.3f },        // 7 is not below 7
        { StepBehaviour::algo, 2, 2, 1.0f },        // 14 mod 13 = 1
        { StepBehaviour::algo, 2, 3, 0.3f },        // 21 mod 13 = 8
    };
    for (const auto& c : cases)
        EXPECT_NEAR (PadLook::brightness (pad (true, c.behaviour, c.stutter), c.tick), c.expected, 1.0e-4f)
            << c.behaviour << " x" << c.stutter << " tick " << c.tick;

    EXPECT_FLOAT_EQ (PadLook::brightness (pad (false, StepBehaviour::skip), 8), 1.0f) << "an unlit pad does not blink";
}

TEST (SeqPadLook, LedColour)
{
    // A lit pad at tick 0 gets the full lit colour and an unlit pad the unlit one; dimming runs
    // between these two ends.
    EXPECT_EQ (argb (PadLook::ledColour (pad (false), 0)), 0xff400000u);
    EXPECT_EQ (argb (PadLook::ledColour (pad (true), 0)), 0xffff1515u);
    // Dimmed towards the unlit colour by 1 - brightness.
    EXPECT_EQ (argb (PadLook::ledColour (pad (true, StepBehaviour::skip), 8)),
               argb (juce::Colour (0xffff1515).interpolatedWith (juce::Colour (0xff400000), 0.9f)));
}

TEST (SeqPadLook, BodyColours)
{
    // The ends of the pad body's plain gradient; every other expected case is derived from them.
    const juce::Colour top (0xffd8d8d0), bottom (0xffb8b8b0);
    // Scales each channel by f and truncates it, giving an opaque colour; lit bodies use 0.8333333
    // at the top and 0.8 at the bottom.
    auto lit = [] (juce::Colour c, float f) {
        return juce::Colour ((juce::uint8) (c.getRed() * f), (juce::uint8) (c.getGreen() * f), (juce::uint8) (c.getBlue() * f));
    };
    // Moves both gradient ends towards a tint by the given amount.
    auto tinted = [&] (juce::uint32 tint, float amount) {
        return std::pair { top.interpolatedWith (juce::Colour (tint), amount), bottom.interpolatedWith (juce::Colour (tint), amount) };
    };

    struct Case { const char* what; StepPadState state; juce::Colour top, bottom; };
    // The current step takes its own colours even though the pad is lit and has the skip
    // behaviour.
    StepPadState current = pad (true, StepBehaviour::skip);
    current.isCurrentStep = true;
    // A pressed unlit pad gets the same body as a lit one.
    StepPadState pressed = pad (false);
    pressed.pressed = true;
    const auto shift = tinted (0xffffa500, 0.2f);
    const auto stutter = tinted (0xff00ffff, 0.2f);
    const auto snag = tinted (0xffffd700, 0.25f);

    // Unlit skip pads get their own fixed gradient, and unlit algo pads keep the plain one.
    const std::vector<Case> cases {
        { "plain", pad (false), top, bottom },
        { "lit", pad (true), lit (top, 0.8333333f), lit (bottom, 0.8f) },
        { "pressed", pressed, lit (top, 0.8333333f), lit (bottom, 0.8f) },
        { "shift, unlit", pad (false, StepBehaviour::shift), shift.first, shift.second },
        { "stutter, lit", pad (true, StepBehaviour::stutter), lit (stutter.first, 0.8333333f), lit (stutter.second, 0.8f) },
        { "snag, unlit", pad (false, StepBehaviour::snag), snag.first, snag.second },
        { "skip, unlit", pad (false, StepBehaviour::skip), juce::Colour (0xff2a2a2a), juce::Colour (0xff1a1a1a) },
        { "algo, unlit", pad (false, StepBehaviour::algo), top, bottom },
        { "current step", current, juce::Colour (0xff80ff80), juce::Colour (0xff40c040) },
    };
    for (const auto& c : cases)
    {
        const auto g = PadLook::bodyColours (c.state);
        EXPECT_EQ (argb (g.top), argb (c.top)) << c.what;
        EXPECT_EQ (argb (g.bottom), argb (c.bottom)) << c.what;
    }
}

TEST (SeqPadLook, BordersNoteNameAndHover)
{
    // With the state's default inLoop, a lit pad gets a 2.0 border. Out of the loop it gets 1.2,
    // and as the current step 2.5.
    auto s = pad (true);
    EXPECT_EQ (argb (PadLook::border (s).colour), 0xffff3030u);
    EXPECT_FLOAT_EQ (PadLook::border (s).thickness, 2.0f);
    s.inLoop = false;
    EXPECT_EQ (argb (PadLook::border (s).colour), 0xff333333u);
    EXPECT_FLOAT_EQ (PadLook::border (s).thickness, 1.2f);
    s.isCurrentStep = true;
    EXPECT_EQ (argb (PadLook::border (s).colour), 0xff00ff00u);
    EXPECT_FLOAT_EQ (PadLook::border (s).thickness, 2.5f);

    EXPECT_TRUE (PadLook::showsNoteName (pad (true)));
    EXPECT_TRUE (PadLook::showsNoteName (pad (false))) << "a pad that is off names its note too";

    // The overlay shows for a hovered pad only while the pad is unlit, unpressed and not the
    // current step; each lambda breaks one of these conditions.
    auto hover = pad (false);
    hover.mouseOver = true;
    EXPECT_TRUE (PadLook::showsHoverOverlay (hover));
    for (auto change : std::vector<std::function<void (StepPadState&)>> { [] (StepPadState& x) { x.active = true; },
                                                                           [] (StepPadState& x) { x.pressed = true; },
                                                                           [] (StepPadState& x) { x.isCurrentStep = true; } })
    {
        auto h = hover;
        change (h);
        EXPECT_FALSE (PadLook::showsHoverOverlay (h));
    }
}

TEST (SeqPadLook, OnlyLitPadsWithABehaviourAnimate)
{
    // A lit normal pad and an unlit stutter pad stay still.
    EXPECT_FALSE (PadLook::animates (pad (true)));
    EXPECT_FALSE (PadLook::animates (pad (false, StepBehaviour::stutter)));
    for (int b : { StepBehaviour::shift, StepBehaviour::stutter, StepBehaviour::snag, StepBehaviour::skip, StepBehaviour::algo })
        EXPECT_TRUE (PadLook::animates (pad (true, b))) << b;
}

TEST (SeqPadLook, BankPadColours)
{
    using PadLook::BankPadState;
    // Each case gives the expected base, body ends, outline colour and width, and indicator colour
    // for one bank pad state, with colours as packed ARGB.
    struct Case { const char* what; BankPadState state; juce::uint32 base, light, dark; juce::uint32 outline; float width; juce::uint32 bar; };
    // c = (0, 0, 139) or (60, 20, 220); hover 255 - (255 - c) x 0.8333333, pressed c x 0.8333333;
    // the body runs from 255 - (255 - c) x 0.7692308 to c x 0.7692308.
    const std::vector<Case> cases {
        { "plain", { false, false, false }, 0xff00008bu, 0xff3a3aa5u, 0xff00006au, 0xff444444u, 1.0f, 0xff331111u },
        { "selected", { true, false, false }, 0xff3c14dcu, 0xff694ae4u, 0xff2e0fa9u, 0xffffffffu, 2.0f, 0xffff2020u },
        { "hover", { false, false, true }, 0xff2a2a9eu, 0xff5b5bb4u, 0xff202079u, 0xff444444u, 1.0f, 0xff331111u },
        { "pressed", { true, true, true }, 0xff3210b7u, 0xff6147c7u, 0xff260c8cu, 0xffffffffu, 2.0f, 0xffff2020u },
    };
    // Worked for plain, with c = (0, 0, 139): the light red is 255 - 255 x 0.7692308 = 58.8,
    // truncated to 0x3a. The light blue is 255 - 116 x 0.7692308 = 165.8, truncated to 0xa5. The
    // dark blue is 139 x 0.7692308 = 106.9, truncated to 0x6a.
    for (const auto& c : cases)
    {
        EXPECT_EQ (argb (PadLook::bankBaseColour (c.state)), c.base) << c.what;
        EXPECT_EQ (argb (PadLook::bankBodyColours (c.state).top), c.light) << c.what;
        EXPECT_EQ (argb (PadLook::bankBodyColours (c.state).bottom), c.dark) << c.what;
        EXPECT_EQ (argb (PadLook::bankOutline (c.state).colour), c.outline) << c.what;
        EXPECT_FLOAT_EQ (PadLook::bankOutline (c.state).thickness, c.width) << c.what;
        EXPECT_EQ (argb (PadLook::bankIndicatorColour (c.state)), c.bar) << c.what;
    }
}
