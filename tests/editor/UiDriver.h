#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/PopupMenuBuilder.h"

namespace juce
{
// The framework's own step of its message loop (its modal loops are compiled out).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

// Drives components as a user would. Two ways in:
//  - `Window` puts a component on the (Xvfb) desktop and sends mouse events through its peer,
//    so they take the framework's whole path: hit-testing, buttons' own state machines, listeners.
//  - `mouseEventFor` builds an event for calling one handler directly.
// `MenuRecorder` stands in for popup menus: it records what a gesture would show and lets the
// test choose an item.
namespace UiDriver
{
// Runs the message loop for a while (timers, async menus, callAfterDelay).
inline void pump (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, milliseconds);
    do
    {
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    } while (juce::Time::getMillisecondCounter() < end);
}

// Dispatches every message already waiting (a text box reports Return, Escape and a lost focus
// by a message; under load a fixed pump can end before it arrives), then pumps a little.
inline void settle (int milliseconds = 10)
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
    pump (milliseconds);
}

inline juce::MouseEvent mouseEventFor (juce::Component& c, juce::Point<float> pos,
                                       juce::ModifierKeys mods = {}, int clicks = 1, bool dragged = false,
                                       juce::Point<float> downPos = {})
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
                             dragged ? downPos : pos, now, clicks, dragged);
}

inline juce::ModifierKeys left (int extra = 0) { return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | extra); }
inline juce::ModifierKeys right (int extra = 0) { return juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier | extra); }

// A top-level window on the desktop holding the component (not owned) at its current size.
class Window
{
public:
    explicit Window (juce::Component& c) : content (c)
    {
        // With a title bar: under a bare X server the framework's undecorated-window hints can
        // name an atom that does not exist.
        content.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        content.setVisible (true);
        pump (30);
    }

    ~Window()
    {
        // Release any button still held so the next test starts clean.
        if (auto* peer = content.getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { -10.0f, -10.0f },
                                    juce::ModifierKeys(), 0.0f, 0.0f, nextTime());
        content.removeFromDesktop();
    }

    juce::ComponentPeer& peer() const { return *content.getPeer(); }

    // Positions are in the content's own coordinates (its transform, if any, is applied).
    void move (juce::Point<int> p, juce::ModifierKeys mods = {}) { send (p, mods.withoutMouseButtons()); }
    void down (juce::Point<int> p, juce::ModifierKeys mods = left()) { send (p, mods); }
    void drag (juce::Point<int> p, juce::ModifierKeys mods = left()) { send (p, mods); }
    void up (juce::Point<int> p, juce::ModifierKeys mods = {}) { send (p, mods.withoutMouseButtons()); }

    void click (juce::Point<int> p, juce::ModifierKeys mods = left())
    {
        move (p, mods);
        down (p, mods);
        up (p, mods);
        pump (5);
    }

    void rightClick (juce::Point<int> p, int extraMods = 0) { click (p, right (extraMods)); }

    void wheel (juce::Point<int> p, float deltaY, juce::ModifierKeys mods = {})
    {
        move (p, mods);
        juce::MouseWheelDetails w { 0.0f, deltaY, false, false, false };
        juce::ModifierKeys::currentModifiers = mods;
        peer().handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, toPeer (p), nextTime(), w);
        juce::ModifierKeys::currentModifiers = {};
    }

    // Centre of a child in the content's coordinates.
    juce::Point<int> centreOf (const juce::Component& child) const
    {
        return content.getLocalPoint (&child, child.getLocalBounds().getCentre());
    }

private:
    void send (juce::Point<int> p, juce::ModifierKeys mods)
    {
        juce::ModifierKeys::currentModifiers = mods;
        peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, toPeer (p), mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 nextTime());
        if (! mods.isAnyMouseButtonDown())
            juce::ModifierKeys::currentModifiers = mods;
    }

    juce::Point<float> toPeer (juce::Point<int> p) const
    {
        return content.localPointToGlobal (p).toFloat() - peer().getBounds().getPosition().toFloat();
    }

    static juce::int64 nextTime()
    {
        static juce::int64 t = juce::Time::currentTimeMillis();
        // Far enough apart that two clicks never count as a double-click.
        return t += 1000;
    }

    juce::Component& content;
};

// Records every menu a gesture shows; `choose` answers the last one.
class MenuRecorder
{
public:
    MenuRecorder()
        : scope ([this] (juce::Component& target, const MenuDescription& d, PopupMenuBuilder::ResultHandler h) {
              shown.push_back ({ &target, d, std::move (h) });
          })
    {
    }

    struct Shown
    {
        juce::Component* target;
        MenuDescription description;
        PopupMenuBuilder::ResultHandler handler;
    };

    bool any() const { return ! shown.empty(); }
    int count() const { return (int) shown.size(); }
    const Shown& last() const { return shown.back(); }
    const MenuDescription& lastMenu() const { return shown.back().description; }

    // Chooses an id in the last menu, as the user would (disabled items cannot be chosen).
    bool choose (int id)
    {
        if (shown.empty())
            return false;
        const auto* item = shown.back().description.findId (id);
        if (item == nullptr || ! item->enabled)
            return false;
        shown.back().handler (id);
        return true;
    }

    void clear() { shown.clear(); }

private:
    std::vector<Shown> shown;
    PopupMenuBuilder::ScopedPresenter scope;
};
}
