#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The window's one display clock. It rides on the display's vertical blank, which the window's
// peer already ticks for its own repaints, so it adds no wake-ups of its own; at each frame it
// asks every client whether what it shows has changed, and a client repaints only the smallest
// rectangle that did. When nothing changes nothing repaints.
//
// Animations that carry no information (an idle pulse) ask `Frame::pulsesAwake`: it stays true
// for a few seconds after the last mouse or key input in the window, then they rest.
class DisplayDriver : private juce::MouseListener, private juce::KeyListener
{
public:
    struct Frame
    {
        juce::uint32 nowMs = 0;    // the millisecond counter at this frame
        bool pulsesAwake = true;   // input came within the idle-pulse timeout
    };

    class Client
    {
    public:
        virtual ~Client();
        // One display frame: compare what is shown with what should be, and repaint what differs.
        virtual void displayFrame (const Frame& frame) = 0;

    private:
        friend class DisplayDriver;
        DisplayDriver* driver = nullptr;
    };

    // Idle pulses rest after this long without input.
    static constexpr juce::uint32 defaultPulseTimeoutMs = 5000;
    // Frames never come closer than this, whatever the display's rate (~60 per second at most).
    static constexpr juce::uint32 minFrameIntervalMs = 15;

    // Follows `window`'s vertical blank and listens to the input of it and all its children.
    explicit DisplayDriver (juce::Component& window);
    ~DisplayDriver() override;

    // A client is asked once per frame until it is removed or destroyed.
    void addClient (Client& client);
    void removeClient (Client& client);

    // One frame at the given time, whether or not the display asked for one.
    void runFrame (juce::uint32 nowMs);

    // Input wakes the idle pulses.
    void noteInput (juce::uint32 nowMs);
    bool pulsesAwakeAt (juce::uint32 nowMs) const { return nowMs - lastInputMs < pulseTimeoutMs; }
    void setPulseTimeoutMs (juce::uint32 ms) { pulseTimeoutMs = ms; }
    juce::uint32 getPulseTimeoutMs() const { return pulseTimeoutMs; }

    int getFrameCount() const { return frameCount; }

private:
    void onVBlank();

    void mouseMove (const juce::MouseEvent&) override { inputNow(); }
    void mouseEnter (const juce::MouseEvent&) override { inputNow(); }
    void mouseDown (const juce::MouseEvent&) override { inputNow(); }
    void mouseDrag (const juce::MouseEvent&) override { inputNow(); }
    void mouseUp (const juce::MouseEvent&) override { inputNow(); }
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { inputNow(); }
    bool keyPressed (const juce::KeyPress&, juce::Component*) override
    {
        inputNow();
        return false;   // only watching: the key still goes where it was going
    }
    void inputNow() { noteInput (juce::Time::getMillisecondCounter()); }

    juce::Component& window;
    juce::ListenerList<Client> clients;
    juce::VBlankAttachment vblank;
    juce::uint32 lastFrameMs = 0;
    juce::uint32 lastInputMs = 0;
    juce::uint32 pulseTimeoutMs = defaultPulseTimeoutMs;
    bool framed = false;
    int frameCount = 0;

    JUCE_DECLARE_NON_COPYABLE (DisplayDriver)
};
