// The window's one display clock: who hears its frames, when idle pulses rest, and that an
// open window with nothing changing paints nothing.
#include "EditorFixture.h"
#include "PaintRecorder.h"

#include "core/Parameters.h"
#include "editor/DisplayDriver.h"
#include "sequencer/SeqStep.h"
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

// A window with nothing to show sleeps: the clock leaves the display's vertical blank and only
// looks a few times a second; a client that finds something moving, input and an owner's wake()
// bring display-rate frames back at once.
TEST (DisplayDriver, RestsWhenNothingMovesAndWakesAtOnceWhenSomethingDoes)
{
    struct Window : juce::Component
    {
        Window() { setSize (200, 100); }
    } window;
    struct MovingClient : DisplayDriver::Client
    {
        bool moving = false;
        int frames = 0;
        void displayFrame (const DisplayDriver::Frame& f) override
        {
            ++frames;
            if (moving)
                f.keepAwake();
        }
    } client;

    DisplayDriver driver (window);
    driver.setPulseTimeoutMs (100);
    driver.addClient (client);
    UiDriver::Window shown (window);
    auto framesOver = [&client] (int ms) {
        const int before = client.frames;
        UiDriver::pump (ms);
        return client.frames - before;
    };
    auto untilResting = [&driver] {
        for (int wait = 0; wait < 40 && ! driver.isResting(); ++wait)
            UiDriver::pump (50);
    };

    untilResting();
    ASSERT_TRUE (driver.isResting());
    const int looks = framesOver (1000);
    EXPECT_GE (looks, 4);
    EXPECT_LE (looks, 10) << "at rest the clock looks at most ten times a second";

    // Something moving, found at a look: display-rate frames until it stops.
    client.moving = true;
    UiDriver::pump ((int) DisplayDriver::restLookIntervalMs + 30);
    EXPECT_FALSE (driver.isResting());
    EXPECT_GE (framesOver (500), 15) << "display rate while it moves";
    client.moving = false;
    UiDriver::pump ((int) DisplayDriver::restAfterMs + 150);
    EXPECT_TRUE (driver.isResting()) << "rests once nothing asks";

    // Input wakes it in the same moment, and the pulses with it.
    shown.move ({ 50, 50 });
    EXPECT_FALSE (driver.isResting());
    EXPECT_TRUE (driver.pulsesAwakeAt (juce::Time::getMillisecondCounter()));
    untilResting();

    // So does an owner that knows something changed.
    ASSERT_TRUE (driver.isResting());
    driver.wake();
    EXPECT_FALSE (driver.isResting());
    EXPECT_GE (framesOver (200), 5);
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
        for (int wait = 0; wait < 40 && ! editor->getDisplayDriver().isResting(); ++wait)
            UiDriver::pump (50);
        UiDriver::pump (200);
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

    // The display clock rests: it only looks a few times a second for what the audio side changed.
    EXPECT_TRUE (driver.isResting());
    EXPECT_GE (driver.getFrameCount(), frames + 4) << "it still looks";
    EXPECT_LE (driver.getFrameCount(), frames + 10) << "no more than ten looks a second";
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

// At rest a blinking pad rests lit and nothing paints; a change the model makes wakes the window
// at once, and sound reaching the output meter wakes it at the next look.
TEST_F (EditorRepaint, AnythingThatMovesWakesTheRestingWindow)
{
    auto& model = editor->getModel();
    model.setStepActive (2, true);
    model.setStepBehaviour (2, StepBehaviour::stutter);
    show();
    waitUntilAtRest();
    auto& driver = editor->getDisplayDriver();
    ASSERT_TRUE (driver.isResting());
    holder->recorder.clear();
    UiDriver::pump (600);
    EXPECT_EQ (holder->recorder.paints, 0) << "a blinking pad at rest: " << holder->recorder.paintedBounds().toString();

    // A model change: awake in the same moment, and the pad shows it.
    model.setStepActive (9, true);
    EXPECT_FALSE (driver.isResting());
    UiDriver::pump (100);
    EXPECT_GT (holder->recorder.paints, 0);
    waitUntilAtRest();
    ASSERT_TRUE (driver.isResting());

    // A note played by the host: the meter finds it at the next look and the clock wakes.
    for (const auto& [id, value] : { std::pair<juce::String, float> { ParamIDs::modLevel, 1.0f },
                                     { ParamIDs::masterVolume, 100.0f }, { ParamIDs::ampSustain, 1.0f } })
        parameter (id).setValueNotifyingHost (parameter (id).convertTo0to1 (value));
    const auto meter = editor->getOutputMeter().getBounds();
    holder->recorder.clear();
    processor->getKeyboardState().noteOn (1, 45, 1.0f);
    renderBlocks (20);
    UiDriver::pump ((int) DisplayDriver::restLookIntervalMs + 60);
    EXPECT_FALSE (driver.isResting()) << "sound on the meter";
    EXPECT_GT (editor->getOutputMeter().getPeakDb (0), -60.0f);
    bool meterPainted = false;
    for (const auto& r : holder->recorder.painted)
        meterPainted = meterPainted || r.intersects (holder->getLocalArea (editor.get(), meter));
    EXPECT_TRUE (meterPainted);
    processor->getKeyboardState().noteOff (1, 45, 0.0f);
}

// The tooltip window looks at the mouse many times a second, but only while the mouse is over
// the window (or a tip still shows): a window nobody points at has nothing of it running.
TEST_F (EditorRepaint, TooltipsLookOnlyWhileTheMouseIsOverTheWindow)
{
    juce::Desktop::setMousePosition ({ 1275, 1019 });   // the X server's own pointer off the window
    window = std::make_unique<UiDriver::Window> (*holder);
    auto& tips = editor->getTooltipWindow();
    UiDriver::pump (100);
    EXPECT_FALSE (tips.isLooking()) << "no mouse over the window";

    window->move (backgroundSpot);
    EXPECT_TRUE (tips.isLooking());
    window->move ({ -40, -40 });
    UiDriver::pump (ZelvoraTooltipWindow::lookIntervalMs * 3);
    EXPECT_FALSE (tips.isLooking()) << "the mouse has left";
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

    // Jitter below a pixel of bar (460 pixels for 100 %) and within the same whole percent shows
    // nothing new: 0.1 and 0.7 of a pixel.
    holder->recorder.clear();
    processor->meters.cpuLoadPercent = 12.72;
    UiDriver::pump (300);
    processor->meters.cpuLoadPercent = 12.85;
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
