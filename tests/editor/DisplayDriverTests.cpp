// The window's one display clock: who hears its frames, when idle pulses rest, and that an
// open window with nothing changing paints nothing.
#include "EditorFixture.h"
#include "PaintRecorder.h"

#include "editor/DisplayDriver.h"
#include "editor/synth/Meters.h"

namespace
{
struct RecordingClient : DisplayDriver::Client
{
    std::vector<DisplayDriver::Frame> frames;
    void displayFrame (const DisplayDriver::Frame& f) override { frames.push_back (f); }
};

TEST (DisplayDriver, ClientsHearEveryFrameUntilEitherSideGoes)
{
    juce::Component window;
    RecordingClient kept;
    {
        DisplayDriver driver (window);
        driver.addClient (kept);
        {
            RecordingClient gone;
            driver.addClient (gone);
            driver.runFrame (1000);
            EXPECT_EQ (gone.frames.size(), 1u);
        }
        driver.runFrame (1020);   // a destroyed client is no longer asked
        RecordingClient removed;
        driver.addClient (removed);
        driver.removeClient (removed);
        driver.runFrame (1040);
        EXPECT_TRUE (removed.frames.empty());
        ASSERT_EQ (kept.frames.size(), 3u);
        EXPECT_EQ (kept.frames[2].nowMs, 1040u);
    }
    // The driver went first: the client outlives it without touching it.
    DisplayDriver other (window);
    other.addClient (kept);
    other.runFrame (2000);
    EXPECT_EQ (kept.frames.size(), 4u);
}

TEST (DisplayDriver, PulsesRestAfterTheTimeoutAndWakeOnMouseOrKeyInput)
{
    struct Window : juce::Component
    {
        Window() { setSize (200, 100); }
    } window;
    juce::TextButton child ("child");
    child.setBounds (10, 10, 80, 30);
    window.addAndMakeVisible (child);

    DisplayDriver driver (window);
    RecordingClient client;
    driver.addClient (client);
    driver.setPulseTimeoutMs (400);

    const auto t0 = juce::Time::getMillisecondCounter();
    driver.noteInput (t0);
    for (juce::uint32 dt : { 0u, 399u, 400u, 5000u })
        driver.runFrame (t0 + dt);
    ASSERT_EQ (client.frames.size(), 4u);
    EXPECT_TRUE (client.frames[0].pulsesAwake);
    EXPECT_TRUE (client.frames[1].pulsesAwake);
    EXPECT_FALSE (client.frames[2].pulsesAwake);
    EXPECT_FALSE (client.frames[3].pulsesAwake);

    // A mouse move over a child, a wheel turn and a key press through the real window each wake them.
    UiDriver::Window shown (window);
    struct Gesture { const char* what; std::function<void()> act; };
    const Gesture gestures[] = {
        { "move over a child", [&] { shown.move ({ 30, 20 }); } },
        { "wheel", [&] { shown.wheel ({ 150, 60 }, 1.0f); } },
        { "key", [&] { shown.peer().handleKeyPress (juce::KeyPress ('x')); } },
    };
    for (const auto& g : gestures)
    {
        driver.noteInput (juce::Time::getMillisecondCounter() - 10000);
        ASSERT_FALSE (driver.pulsesAwakeAt (juce::Time::getMillisecondCounter())) << g.what;
        g.act();
        EXPECT_TRUE (driver.pulsesAwakeAt (juce::Time::getMillisecondCounter())) << g.what;
    }
}

// The editor inside a plain top-level holder that records what the window paints.
class EditorRepaint : public EditorFixture
{
protected:
    static constexpr juce::uint32 shortTimeoutMs = 300;
    // A resting spot between the columns: no control is hovered there.
    static constexpr juce::Point<int> backgroundSpot { 506, 400 };

    void SetUp() override
    {
        EditorFixture::SetUp();
        holder = std::make_unique<RecordingHolder> (editor->getWidth(), editor->getHeight());
        holder->addAndMakeVisible (*editor);
        editor->getDisplayDriver().setPulseTimeoutMs (shortTimeoutMs);

        // A web that animates: four lit effects under a raised mix, one loud enough to flash.
        auto web = editor->getModel().getFxMirror();
        web.masterMix = 0.6f;
        for (int node : { 0, 1, 5, 9 })
        {
            web.enabled[(size_t) node] = true;
            web.level[(size_t) node] = node == 5 ? 0.9f : 0.5f;
        }
        editor->getModel().setFxMirror (web);
        editor->getFxWebView().repaint();
    }

    void TearDown() override
    {
        window.reset();
        holder->removeChildComponent (editor.get());
        holder.reset();
        EditorFixture::TearDown();
    }

    void show()
    {
        window = std::make_unique<UiDriver::Window> (*holder);
        window->move (backgroundSpot);
    }

    // Until the pulses rest and the ripples on their way have reached the hub (a loaded
    // machine can stretch the frames), then a little for the last paint.
    void waitUntilAtRest()
    {
        UiDriver::pump ((int) shortTimeoutMs + 100);
        for (int wait = 0; wait < 100 && ! editor->getFxWebView().getState().getRipples().empty(); ++wait)
            UiDriver::pump (50);
        UiDriver::pump (100);
    }

    juce::Rectangle<int> webBounds() const { return editor->getFxWebView().getBounds(); }

    std::unique_ptr<RecordingHolder> holder;
    std::unique_ptr<UiDriver::Window> window;
};

TEST_F (EditorRepaint, NothingPaintsForASecondWhenNothingChanges)
{
    processor->meters.cpuLoadPercent = 3.4;
    show();
    waitUntilAtRest();

    auto& driver = editor->getDisplayDriver();
    const int frames = driver.getFrameCount();
    const int webFrame = editor->getFxWebView().getState().getFrame();
    holder->recorder.clear();
    UiDriver::pump (1000);

    EXPECT_GT (driver.getFrameCount(), frames + 10) << "the display clock kept asking";
    EXPECT_EQ (holder->recorder.paints, 0) << "painted " << holder->recorder.paintedBounds().toString();
    EXPECT_EQ (editor->getFxWebView().getState().getFrame(), webFrame) << "the web's pulse rests";
}

TEST_F (EditorRepaint, IdlePulseRestsAfterItsTimeoutAndWakesOnInput)
{
    show();
    auto& web = editor->getFxWebView();

    // Awake: small parts of the web move, and the current automation bank's button pulses;
    // the rest of the window stays as it is.
    UiDriver::pump (100);
    holder->recorder.clear();
    int frame = web.getState().getFrame();
    UiDriver::pump (150);
    EXPECT_GT (web.getState().getFrame(), frame);
    EXPECT_GT (holder->recorder.paints, 0);
    // A late expose of the new window repaints all of it; that is the X server's doing.
    EXPECT_TRUE (holder->recorder.allWithinExceptExposes ({ webBounds(), control ("automationBank1").getBounds() },
                                                          holder->getLocalBounds()))
        << holder->recorder.paintedBounds().toString();
    juce::int64 webArea = 0;
    for (const auto& r : holder->recorder.painted)
        if (webBounds().contains (r))
            webArea += (juce::int64) r.getWidth() * r.getHeight();
    EXPECT_LT (webArea, (juce::int64) webBounds().getWidth() * webBounds().getHeight() / 4 * holder->recorder.paints)
        << "each frame repaints the pulsing parts, not the whole web";

    // At rest nothing moves.
    waitUntilAtRest();
    frame = web.getState().getFrame();
    holder->recorder.clear();
    UiDriver::pump (400);
    EXPECT_EQ (web.getState().getFrame(), frame);
    EXPECT_EQ (holder->recorder.paints, 0);
    EXPECT_TRUE (web.getState().getRipples().empty());

    // A touch of the mouse wakes it.
    window->move (backgroundSpot + juce::Point<int> (0, 20));
    UiDriver::pump (150);
    EXPECT_GT (web.getState().getFrame(), frame);
    EXPECT_GT (holder->recorder.paints, 0);
}

TEST_F (EditorRepaint, CpuMeterRepaintsAtMostEveryQuarterSecondAndOnlyForAVisibleChange)
{
    show();
    waitUntilAtRest();
    const auto meter = editor->getCpuMeter().getBounds();

    // A visible change: repainted within a quarter of a second, the meter alone.
    holder->recorder.clear();
    processor->meters.cpuLoadPercent = 12.7;
    UiDriver::pump (300);
    EXPECT_GE (holder->recorder.paints, 1);
    EXPECT_TRUE (holder->recorder.allWithin ({ meter })) << holder->recorder.paintedBounds().toString();

    // Jitter below a quarter of a pixel of bar and within the same whole percent shows nothing new.
    holder->recorder.clear();
    processor->meters.cpuLoadPercent = 12.72;
    UiDriver::pump (300);
    EXPECT_EQ (holder->recorder.paints, 0);

    // A figure that changes at every block still repaints at most four times a second.
    holder->recorder.clear();
    for (int i = 0; i < 50; ++i)
    {
        processor->meters.cpuLoadPercent = 20.0 + (double) (i % 2) * 30.0;
        UiDriver::pump (20);
    }
    EXPECT_GE (holder->recorder.paints, 2);
    EXPECT_LE (holder->recorder.paints, 6);   // the loop takes a little over a second
}
}
