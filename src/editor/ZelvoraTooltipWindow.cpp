#include "editor/ZelvoraTooltipWindow.h"

ZelvoraTooltipWindow::ZelvoraTooltipWindow (juce::Component& parent)
    : juce::TooltipWindow (&parent, (int) TooltipTiming::delayMs), owner (parent)
{
    ticker.startTimer (lookIntervalMs);
}

ZelvoraTooltipWindow::~ZelvoraTooltipWindow()
{
    ticker.stopTimer();
}

void ZelvoraTooltipWindow::look()
{
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    auto* under = source.isTouch() ? nullptr : source.getComponentUnderMouse();
    // Only controls of this window count; the tip itself is never a control.
    if (under != nullptr && (under == this || (under != &owner && ! owner.isParentOf (under))))
        under = nullptr;

    TooltipTiming::Look l;
    l.nowMs = juce::Time::getMillisecondCounter();
    l.control = under;
    l.tip = under != nullptr ? getTipFor (*under) : juce::String();
    l.mouse = source.getScreenPosition();
    l.buttonDown = source.isDragging() || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();

    switch (timing.update (l))
    {
        case TooltipTiming::Action::show:
            shownAt = l.mouse.roundToInt();
            displayTip (shownAt, l.tip);
            break;
        case TooltipTiming::Action::update:
            displayTip (shownAt, l.tip);   // where it already is
            break;
        case TooltipTiming::Action::hide:
            hideTip();
            break;
        case TooltipTiming::Action::none:
            break;
    }
}
