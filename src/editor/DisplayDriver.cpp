#include "editor/DisplayDriver.h"

DisplayDriver::Client::~Client()
{
    if (driver != nullptr)
        driver->removeClient (*this);
}

DisplayDriver::DisplayDriver (juce::Component& w)
    : window (w), vblank (&w, [this] { onVBlank(); }), lastInputMs (juce::Time::getMillisecondCounter())
{
    // Opening the window counts as input: its pulses show, then rest.
    window.addMouseListener (this, true);
    window.addKeyListener (this);
}

DisplayDriver::~DisplayDriver()
{
    window.removeKeyListener (this);
    window.removeMouseListener (this);
    clients.call ([] (Client& c) { c.driver = nullptr; });
}

void DisplayDriver::addClient (Client& client)
{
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
}

void DisplayDriver::onVBlank()
{
    const auto now = juce::Time::getMillisecondCounter();
    if (framed && now - lastFrameMs < minFrameIntervalMs)
        return;
    runFrame (now);
}

void DisplayDriver::runFrame (juce::uint32 nowMs)
{
    framed = true;
    lastFrameMs = nowMs;
    ++frameCount;
    const Frame frame { nowMs, pulsesAwakeAt (nowMs) };
    clients.call ([&frame] (Client& c) { c.displayFrame (frame); });
}
