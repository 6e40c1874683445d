/*
 * Drives a window's frame clock in two states. While awake, frames come from a vertical-blank
 * attachment and are spaced at least the minimum interval apart. While resting, they come either
 * from the driver's own timer or from the owner's lookAtRest ticks. Every frame goes through
 * runFrame, which hands one Frame to each client and then wakes the clock or sends it to rest,
 * according to whether any client called keepAwake or the pulses are still awake. Mouse and key
 * listeners on the window feed noteInput, which wakes a resting clock.
 */
#include "editor/DisplayDriver.h"

DisplayDriver::Client::~Client()
{
    if (driver != nullptr)
        driver->removeClient (*this);
}

DisplayDriver::DisplayDriver (juce::Component& w) : window (w), lastInputMs (juce::Time::getMillisecondCounter())
{
    // Opening the window counts as input: its pulses show, then rest.
    lastBusyMs = lastInputMs;
    window.addMouseListener (this, true);
    window.addKeyListener (this);
    wake();
}

DisplayDriver::~DisplayDriver()
{
    stopTimer();
    vblank.reset();
    window.removeKeyListener (this);
    window.removeMouseListener (this);
    // Clearing each client's back pointer means a client destroyed later does not call
    // removeClient on a driver that no longer exists.
    clients.call ([] (Client& c) { c.driver = nullptr; });
}

void DisplayDriver::addClient (Client& client)
{
    // A client belongs to one driver at a time, so it is first dropped from any other driver.
    if (client.driver != nullptr && client.driver != this)
        client.driver->removeClient (client);
    client.driver = this;
    clients.add (&client);
}

void DisplayDriver::removeClient (Client& client)
{
    clients.remove (&client);
    if (client.driver == this)
        client.driver = nullptr;
}

void DisplayDriver::noteInput (juce::uint32 nowMs)
{
    lastInputMs = nowMs;
    if (resting)
        wake();
}

void DisplayDriver::wake()
{
    lastBusyMs = juce::Time::getMillisecondCounter();
    resting = false;
    stopTimer();
    if (vblank == nullptr)
        vblank = std::make_unique<juce::VBlankAttachment> (&window, [this] { onVBlank(); });
}

void DisplayDriver::goToRest()
{
    // The vertical blank is let go at the first look, outside its own callback.
    resting = true;
    // At rest with no outside looks, the timer takes the looks; when looks come from outside, no
    // timer runs.
    if (! looksFromOutside)
        startTimer ((int) restLookIntervalMs);
}

void DisplayDriver::setLooksFromOutside (bool outside)
{
    looksFromOutside = outside;
    if (resting && ! outside)
        startTimer ((int) restLookIntervalMs);
    else if (outside)
        stopTimer();
}

void DisplayDriver::lookAtRest (juce::uint32 nowMs)
{
    // With lastFrameMs 1000, a tick at 1100 gives 100 + 25 = 125, which is not below 125, so the
    // look runs; a tick at 1099 waits.
    if (! resting || ! looksFromOutside || nowMs - lastFrameMs + restLookSlackMs < restLookIntervalMs)
        return;
    // The attachment is released here, away from its own callback, because goToRest can be reached
    // from inside onVBlank.
    vblank.reset();
    runFrame (nowMs);
}

void DisplayDriver::onVBlank()
{
    if (resting)
        return;
    const auto now = juce::Time::getMillisecondCounter();
    // Before the first frame lastFrameMs is still 0, so the spacing check waits for framed.
    if (framed && now - lastFrameMs < minFrameIntervalMs)
        return;
    runFrame (now);
}

void DisplayDriver::timerCallback()
{
    vblank.reset();
    runFrame (juce::Time::getMillisecondCounter());
}

void DisplayDriver::runFrame (juce::uint32 nowMs)
{
    framed = true;
    lastFrameMs = nowMs;
    ++frameCount;
    const Frame frame { nowMs, pulsesAwakeAt (nowMs) };
    clients.call ([&frame] (Client& c) { c.displayFrame (frame); });

    const bool busy = frame.keepsAwake() || frame.pulsesAwake;
    if (busy)
        lastBusyMs = nowMs;
    if (resting && busy)
        wake();
    else if (! resting && nowMs - lastBusyMs >= restAfterMs)
        goToRest();
}
