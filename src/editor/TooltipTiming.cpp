/*
 * Decides on each look at the mouse whether the tip should show, change its text, hide or stay as
 * it is, and keeps the control, the start of the rest and the shown text between calls. Time only
 * advances when update is called again.
 */
#include "editor/TooltipTiming.h"

TooltipTiming::Action TooltipTiming::update (const Look& look)
{
    // Movement is measured from the previous look, not from where the rest began, so drifting by
    // less than 4 pixels per look still counts as resting.
    const bool moved = look.mouse.getDistanceFrom (lastMouse) >= restDistance;
    lastMouse = look.mouse;

    if (look.control != control)
    {
        control = look.control;
        restSinceMs = look.nowMs;
        clickedHere = false;
        if (showing)
        {
            showing = false;
            return Action::hide;
        }
    }

    if (look.buttonDown)
        clickedHere = true;

    if (look.control == nullptr || look.tip.isEmpty() || look.buttonDown || clickedHere)
    {
        restSinceMs = look.nowMs;
        if (showing)
        {
            showing = false;
            return Action::hide;
        }
        return Action::none;
    }

    if (showing)
    {
        if (look.tip != shownTip)
        {
            shownTip = look.tip;
            return Action::update;
        }
        return Action::none;
    }

    if (moved)
    {
        restSinceMs = look.nowMs;
        return Action::none;
    }

    if (look.nowMs - restSinceMs >= delayMs)
    {
        showing = true;
        shownTip = look.tip;
        return Action::show;
    }
    return Action::none;
}
