/*
 * Maps the state of a step pad or bank pad to colours: body gradients, borders, LED colours and
 * note-name colours. brightness turns a tick count into an LED level from 0.1 to 1, with a pattern
 * chosen by the step's behaviour. ledColour blends between the on and off LED colours by that
 * level. animates is true only for active pads whose behaviour is not normal. The note-name colour
 * is picked by contrast against the gradient that bodyColours returns for the same state.
 */
#include "editor/sequencer/PadLook.h"
#include "sequencer/SeqStep.h"
#include "editor/look/ColourMath.h"

namespace PadLook
{
namespace
{
const juce::Colour ledOn { 0xffff1515 };
const juce::Colour ledOff { 0xff400000 };

const juce::Colour bodyTop { 0xffd8d8d0 };
const juce::Colour bodyBottom { 0xffb8b8b0 };
const juce::Colour shiftTint { 0xffffa500 };
const juce::Colour stutterTint { 0xff00ffff };
const juce::Colour snagTint { 0xffffd700 };
constexpr float shiftAmount = 0.2f, stutterAmount = 0.2f, snagAmount = 0.25f;
const juce::Colour skipTop { 0xff2a2a2a };
const juce::Colour skipBottom { 0xff1a1a1a };
const juce::Colour currentTop { 0xff80ff80 };
const juce::Colour currentBottom { 0xff40c040 };
// darker (a) multiplies red, green and blue by 1 / (1 + a), brighter (a) moves them towards
// white by the same factor: 0.2 gives 0.8333333, 0.25 gives 0.8, 0.3 gives 0.7692308.
constexpr float litTopDarken = 0.2f;
constexpr float litBottomDarken = 0.25f;

const Border currentBorder { juce::Colour (0xff00ff00), 2.5f };
const Border inLoopBorder { juce::Colour (0xffff3030), 2.0f };
const Border outOfLoopBorder { juce::Colour (0xff333333), 1.2f };

// Animation periods in ticks.
constexpr int shiftPeriod = 120;
constexpr int snagPeriod = 90;
constexpr int skipPeriod = 300;
constexpr int stutterCycleTicks = 60;

const juce::Colour bankColour = juce::Colour::fromRGB (0, 0, 139);
const juce::Colour selectedBankColour = juce::Colour::fromRGB (60, 20, 220);
constexpr float hoverShade = 0.2f;
constexpr float gradientShade = 0.3f;
const Border selectedOutline { juce::Colours::white, 2.0f };
const Border plainOutline { juce::Colour (0xff444444), 1.0f };
const juce::Colour selectedIndicator { 0xffff2020 };
const juce::Colour plainIndicator { 0xff331111 };

// Gives a remainder from 0 to m-1 even for negative a, so negative tick counts still land in the
// cycle; m must be positive. For example, positiveMod (-1, 90) is 89.
int positiveMod (int a, int m) { return ((a % m) + m) % m; }

// Note names on pads that are off: greys that keep 4.5 : 1 on the pale body and on Skip's dark one.
const juce::Colour offNoteDark { 0xff3c3c3c };
const juce::Colour offNoteLight { 0xffc4c4c4 };
}

float brightness (const StepPadState& s, int t)
{
    if (! s.active)
        return 1.0f;

    switch (s.behaviour)
    {
        case StepBehaviour::shift:
            // A sine over 120 ticks is mapped to 0..1, then to 0.3..1: t = 30 gives 1, t = 90
            // gives 0.3.
            return (float) (std::sin (juce::MathConstants<double>::twoPi * positiveMod (t, shiftPeriod) / shiftPeriod) * 0.5 + 0.5)
                       * 0.7f + 0.3f;
        case StepBehaviour::stutter:
        {
            // A stored count below one must not divide by zero.
            const int count = juce::jmax (1, s.stutterCount);
            // The half period shrinks as the count rises and never goes below 2 ticks. A count of
            // 3 gives 60 / 6 = 10 ticks on and 10 off; a count of 20 gives 1, which is raised to
            // 2.
            const int period = juce::jmax (2, stutterCycleTicks / (2 * count));
            return ((t / period) % 2 == 0) ? 1.0f : 0.2f;
        }
        case StepBehaviour::snag:
        {
            const int u = positiveMod (t, snagPeriod);
            // Within the 90-tick cycle the level is 1 for ticks 0 to 7, 0.2 for 8 to 14, 0.8 for
            // 15 to 21, and 0.15 for the remaining 68.
            return u < 8 ? 1.0f : u < 15 ? 0.2f : u < 22 ? 0.8f : 0.15f;
        }
        case StepBehaviour::skip:
        {
            const int u = positiveMod (t, skipPeriod);
            // Two short flashes in each 300 ticks, at ticks 0 to 5 and 10 to 15; the level is 0.1
            // the rest of the time.
            return (u < 6 || (u >= 10 && u < 16)) ? 1.0f : 0.1f;
        }
        // t * 7 mod 13 is under 7 for 7 of every 13 consecutive ticks, scattered rather than in a
        // block: t = 0 gives 0 (bright) and t = 1 gives 7 (dim).
        case StepBehaviour::algo: return positiveMod (t * 7, 13) < 7 ? 1.0f : 0.3f;
        default: return 1.0f;
    }
}

juce::Colour ledColour (const StepPadState& s, int t)
{
    if (! s.active)
        return ledOff;
    // A brightness of 1 gives the full on colour; 0.1 gives a colour 90 percent of the way to the
    // off colour.
    return ledOn.interpolatedWith (ledOff, 1.0f - brightness (s, t));
}

Gradient bodyColours (const StepPadState& s)
{
    // The current step's green overrides every behaviour tint and the lit darkening.
    if (s.isCurrentStep)
        return { currentTop, currentBottom };

    Gradient g { bodyTop, bodyBottom };
    switch (s.behaviour)
    {
        case StepBehaviour::shift: g = { bodyTop.interpolatedWith (shiftTint, shiftAmount), bodyBottom.interpolatedWith (shiftTint, shiftAmount) }; break;
        case StepBehaviour::stutter: g = { bodyTop.interpolatedWith (stutterTint, stutterAmount), bodyBottom.interpolatedWith (stutterTint, stutterAmount) }; break;
        case StepBehaviour::snag: g = { bodyTop.interpolatedWith (snagTint, snagAmount), bodyBottom.interpolatedWith (snagTint, snagAmount) }; break;
        case StepBehaviour::skip: g = { skipTop, skipBottom }; break;
        default: break;
    }

    // The darkening applies to whichever body the behaviour chose, Skip's dark body included.
    if (s.active || s.pressed)
        g = { g.top.darker (litTopDarken), g.bottom.darker (litBottomDarken) };
    return g;
}

Border border (const StepPadState& s)
{
    if (s.isCurrentStep)
        return currentBorder;
    return s.inLoop ? inLoopBorder : outOfLoopBorder;
}

bool showsNoteName (const StepPadState&) { return true; }

juce::Colour noteNameColour (const StepPadState& s)
{
    const auto body = bodyColours (s);
    // worst is the lower of the text's contrasts against the gradient's two ends, so the chosen
    // colour must read over the whole body.
    auto worst = [&body] (juce::Colour text) {
        return std::min (ColourMath::contrastRatio (text, body.top), ColourMath::contrastRatio (text, body.bottom));
    };
    // On a tie, a wins.
    auto better = [&worst] (juce::Colour a, juce::Colour b) { return worst (a) >= worst (b) ? a : b; };
    // plain is whichever of black and white has the better worst-case contrast.
    const auto plain = better (juce::Colour (0xff000000), juce::Colour (0xffffffff));
    if (s.active)
        return plain;
    // A pad that is off names its note a step quieter than a lit one, never faint: in grey where
    // grey still reads (a pressed pad's darker body needs black or white).
    const auto grey = better (offNoteDark, offNoteLight);
    // Grey is used only if its worst-case contrast reaches minimumNoteNameContrast; otherwise the
    // name falls back to black or white.
    return worst (grey) >= minimumNoteNameContrast ? grey : plain;
}

bool showsHoverOverlay (const StepPadState& s)
{
    // The hover overlay shows only on an idle pad: one that is not pressed, not lit and not the
    // current step.
    return s.mouseOver && ! s.pressed && ! s.active && ! s.isCurrentStep;
}

bool animates (const StepPadState& s) { return s.active && s.behaviour != StepBehaviour::normal; }

//==============================================================================
juce::Colour bankBaseColour (const BankPadState& s)
{
    // Pressed takes precedence over hover, so a pressed pad under the mouse is darkened, not
    // brightened.
    const auto c = s.selected ? selectedBankColour : bankColour;
    if (s.pressed)
        return c.darker (hoverShade);
    if (s.mouseOver)
        return c.brighter (hoverShade);
    return c;
}

Gradient bankBodyColours (const BankPadState& s)
{
    const auto c = bankBaseColour (s);
    // The gradient runs from a brighter to a darker version of one base colour, so hover and press
    // shift the whole gradient together.
    return { c.brighter (gradientShade), c.darker (gradientShade) };
}

Border bankOutline (const BankPadState& s) { return s.selected ? selectedOutline : plainOutline; }

juce::Colour bankIndicatorColour (const BankPadState& s) { return s.selected ? selectedIndicator : plainIndicator; }
}
