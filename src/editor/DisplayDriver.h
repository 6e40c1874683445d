#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The window's one display clock. While anything moves it rides on the display's vertical blank,
// which the window's peer already ticks for its own repaints, so it adds no wake-ups of its own;
// at each frame it asks every client whether what it shows has changed, and a client repaints
// only the smallest rectangle that did. When nothing changes nothing repaints.
//
// A window with nothing to show sleeps: once no client has asked for frames for a moment and no
// input has come for the idle-pulse timeout, the clock leaves the vertical blank and only looks
// a few times a second for what the audio side may have changed (a meter rising, a load figure).
// Anything that moves wakes it at once: input in the window, a client that finds something
// moving at a look, or an owner that knows of a change (`wake`).
//
// Animations that carry no information (an idle pulse) ask `Frame::pulsesAwake`: it stays true
// for a few seconds after the last mouse or key input in the window, then they rest.
class DisplayDriver : private juce::MouseListener, private juce::KeyListener, private juce::Timer
{
public:
    struct Frame
    {
        Frame (juce::uint32 now, bool pulses) noexcept : nowMs (now), pulsesAwake (pulses) {}

        juce::uint32 nowMs = 0;    // the millisecond counter at this frame
        bool pulsesAwake = true;   // input came within the idle-pulse timeout

        // A client still moving (an animation under way, a meter falling) asks for the next
        // frame at display rate; without any such request the clock goes to rest.
        void keepAwake() const noexcept { awakeAsked = true; }
        bool keepsAwake() const noexcept { return awakeAsked; }

    private:
        mutable bool awakeAsked = false;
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
    // At rest the clock looks this often (eight times a second); an outside tick that comes a
    // little early still counts.
    static constexpr juce::uint32 restLookIntervalMs = 125;
    static constexpr juce::uint32 restLookSlackMs = 25;
    // The clock rests once nothing has asked for frames for this long.
    static constexpr juce::uint32 restAfterMs = 250;

    // Follows `window`'s vertical blank and listens to the input of it and all its children.
    explicit DisplayDriver (juce::Component& window);
    ~DisplayDriver() override;

    // A client is asked once per frame until it is removed or destroyed.
    void addClient (Client& client);
    void removeClient (Client& client);

    // One frame at the given time, whether or not the display asked for one.
    void runFrame (juce::uint32 nowMs);

    // Back to display-rate frames at once.
    void wake();
    bool isResting() const noexcept { return resting; }

    // The looks at rest can ride on a clock that runs anyway (the processor's own poll), so a
    // resting window adds no wake-ups at all: the owner then calls lookAtRest at each of its
    // ticks and the driver takes a look when one is due. Without it the driver keeps a timer.
    void setLooksFromOutside (bool outside);
    void lookAtRest (juce::uint32 nowMs);

    // Input wakes the idle pulses, and the clock with them.
    void noteInput (juce::uint32 nowMs);
    bool pulsesAwakeAt (juce::uint32 nowMs) const { return nowMs - lastInputMs < pulseTimeoutMs; }
    void setPulseTimeoutMs (juce::uint32 ms) { pulseTimeoutMs = ms; }
    juce::uint32 getPulseTimeoutMs() const { return pulseTimeoutMs; }

    // Every frame so far, display-rate frames and looks at rest alike.
    int getFrameCount() const { return frameCount; }

private:
    void onVBlank();
    void timerCallback() override;
    void goToRest();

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
    std::unique_ptr<juce::VBlankAttachment> vblank;
    juce::uint32 lastFrameMs = 0;
    juce::uint32 lastInputMs = 0;
    juce::uint32 lastBusyMs = 0;   // the last frame a client or the pulses asked for the next one
    juce::uint32 pulseTimeoutMs = defaultPulseTimeoutMs;
    bool framed = false;
    bool resting = false;
    bool looksFromOutside = false;
    int frameCount = 0;

    JUCE_DECLARE_NON_COPYABLE (DisplayDriver)
};
