#include "editor/ZelvoraTooltipWindow.h"

ZelvoraTooltipWindow::ZelvoraTooltipWindow (juce::Component& parent)
    : juce::TooltipWindow (&parent, (int) TooltipTiming::delayMs), owner (parent)
{
    // The framework's own looks go: its timer (a private base, hence the cast) would call the
    // empty callback above eight times a second, and its global mouse listener would have the
    // desktop ask the X server where the mouse is ten times a second, mouse or no mouse.
    ((juce::Timer*) this)->stopTimer();
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    owner.addMouseListener (&hover, true);
}

ZelvoraTooltipWindow::~ZelvoraTooltipWindow()
{
    owner.removeMouseListener (&hover);
    ticker.stopTimer();
}

juce::String ZelvoraTooltipWindow::tipFor (juce::Component& c)
{
    // Unlike the framework's own rule this does not ask whether the process has the keyboard
    // focus: a plug-in's window in a host seldom has it, and the framework then shows no tips at
    // all on Linux. The mouse resting on the control is what counts.
    if (auto* client = dynamic_cast<juce::TooltipClient*> (&c))
        if (! c.isCurrentlyBlockedByAnotherModalComponent())
            return client->getTooltip();
    return {};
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
    l.tip = under != nullptr ? tipFor (*under) : juce::String();
    l.mouse = source.getScreenPosition();
    l.buttonDown = source.isDragging() || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();

    const auto action = timing.update (l);
    switch (action)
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

    // The mouse has left the window and no tip shows: nothing to look at until it comes back.
    if (under == nullptr && ! timing.isShowing())
        ticker.stopTimer();
}
