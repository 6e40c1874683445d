#include "EditorBench.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <ctime>

#include "BenchUtil.h"
#include "BareXServer.h"
#include "host/WindowAtRest.h"
#include "core/PluginProcessor.h"
#include "editor/PluginEditor.h"
#include "editor/fxweb/WebPainter.h"
#include "sequencer/SeqStep.h"

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
constexpr int repeats = 5;
constexpr int runMilliseconds = 10000;
constexpr int settleMilliseconds = 1000;
constexpr double hostRate = 48000.0;
constexpr int hostBlock = 256;

double threadCpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + (double) ts.tv_nsec * 1e-9;
}


struct LoopFigures
{
    double processPercent = 0.0;
    double messageThreadPercent = 0.0;
    double framesPerSecond = 0.0;    // the display driver's callbacks (frames and looks at rest)
    double repaintsPerSecond = 0.0;  // paints of the window by its peer
    std::map<juce::String, double> wakes; // wake-ups per second by thread
};

// Counts the window's paints: the peer asks the top-level component's look-and-feel for a
// graphics context once per paint.
struct PaintCounter : juce::LookAndFeel_V4
{
    int paints = 0;
    juce::RectangleList<int> areas; // what was painted, in the window's coordinates
    std::unique_ptr<juce::LowLevelGraphicsContext> createGraphicsContext (const juce::Image& image, juce::Point<int> origin,
                                                                          const juce::RectangleList<int>& clip) override
    {
        ++paints;
        auto a = clip;
        a.offsetAll (-origin);
        areas.add (a);
        return juce::LookAndFeel_V4::createGraphicsContext (image, origin, clip);
    }
};

struct CountingHolder : juce::Component
{
    CountingHolder() { setLookAndFeel (&counter); }
    ~CountingHolder() override { setLookAndFeel (nullptr); }
    PaintCounter counter;
};

// Runs the message loop as a host does (blocking until something arrives) for the given time.
LoopFigures runMessageLoop (int milliseconds, const DisplayDriver* driver = nullptr, PaintCounter* paints = nullptr)
{
    const double wallStart = juce::Time::getMillisecondCounterHiRes();
    const double processStart = windowbench::processCpuSeconds();
    const double threadStart = threadCpuSeconds();
    const int framesStart = driver != nullptr ? driver->getFrameCount() : 0;
    const int paintsStart = paints != nullptr ? paints->paints : 0;
    const auto wakesStart = windowbench::ThreadWakes::now();
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
    const double wall = (juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0;
    LoopFigures f;
    f.processPercent = (windowbench::processCpuSeconds() - processStart) / wall * 100.0;
    f.messageThreadPercent = (threadCpuSeconds() - threadStart) / wall * 100.0;
    f.framesPerSecond = driver != nullptr ? (driver->getFrameCount() - framesStart) / wall : 0.0;
    f.repaintsPerSecond = paints != nullptr ? (paints->paints - paintsStart) / wall : 0.0;
    f.wakes = windowbench::ThreadWakes::perSecond (wakesStart, windowbench::ThreadWakes::now(), wall);
    return f;
}

void measureAndReport (const char* name, const DisplayDriver* driver = nullptr, PaintCounter* paints = nullptr)
{
    runMessageLoop (settleMilliseconds, driver, paints);
    if (paints != nullptr)
        paints->areas.clear();
    std::vector<LoopFigures> runs;
    for (int r = 0; r < repeats; ++r)
        runs.push_back (runMessageLoop (runMilliseconds, driver, paints));
    auto medianOf = [&runs] (auto field) {
        std::vector<double> v;
        for (const auto& f : runs)
            v.push_back (field (f));
        return bench::median (v);
    };
    std::printf ("%-56s %7.2f %% of one core (message thread %.2f %%)\n", name,
                 medianOf ([] (const LoopFigures& f) { return f.processPercent; }),
                 medianOf ([] (const LoopFigures& f) { return f.messageThreadPercent; }));
    {
        // The threads by name; "JUCE Timer" is the framework's timer thread, the bench's own name
        // the message thread (the audio thread is left out).
        if (driver != nullptr)
            std::printf ("    per second: %.1f display-driver callbacks, %.1f repaints; wake-ups:",
                         medianOf ([] (const LoopFigures& f) { return f.framesPerSecond; }),
                         medianOf ([] (const LoopFigures& f) { return f.repaintsPerSecond; }));
        else
            std::printf ("    per second, wake-ups:");
        for (const auto& [thread, unused] : runs.front().wakes)
        {
            const auto rate = medianOf ([&thread = thread] (const LoopFigures& f) {
                const auto it = f.wakes.find (thread);
                return it != f.wakes.end() ? it->second : 0.0;
            });
            if (rate >= 0.5)
                std::printf (" %s %.1f;", thread.toRawUTF8(), rate);
        }
        if (paints != nullptr && ! paints->areas.isEmpty())
            std::printf (" painted within %s", paints->areas.getBounds().toString().toRawUTF8());
        std::printf ("\n");
    }
    std::fflush (stdout);
}

// One full paint of the FX web at its default size (476 x 486) with all twelve nodes lit and
// fifty ripples on their way, into an image, with a fresh context each time as a repaint gets.
double webPaintSeconds (int repetitions)
{
    constexpr int webWidth = 476, webHeight = 486, rippleCount = 50;

    FxBankSnapshot mirror;
    mirror.masterMix = 0.8f;
    mirror.masterPan = -0.3f;
    for (size_t i = 0; i < mirror.enabled.size(); ++i)
    {
        mirror.enabled[i] = true;
        mirror.level[i] = 0.3f + 0.05f * (float) i;
        mirror.pan[i] = -0.6f + 0.1f * (float) i;
    }

    WebViewState state;
    std::vector<WebViewState::Ripple> ripples;
    for (int r = 0; r < rippleCount; ++r)
        ripples.push_back ({ r % WebGeometry::numNodes, (float) (r % 25) * 0.04f });
    state.setRipples (std::move (ripples));

    const WebGeometry geometry (webWidth, webHeight);
    juce::Image image (juce::Image::ARGB, webWidth, webHeight, true);

    return bench::medianSeconds (repetitions, [&] {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff1a1a1a));
        WebPainter::paint (g, geometry, state, mirror);
    });
}

// One frame's paint of a web with four lit effects under a raised mix and their ripples on the
// way: the whole web, or only the areas a frame changes (what the view repaints now).
double webFramePaintSeconds (int repetitions, bool onlyWhatMoves)
{
    constexpr int webWidth = 476, webHeight = 486;

    FxBankSnapshot mirror;
    mirror.masterMix = 0.6f;
    for (int node : { 0, 1, 5, 9 })
    {
        mirror.enabled[(size_t) node] = true;
        mirror.level[(size_t) node] = 0.5f;
    }
    WebViewState state;
    for (int f = 0; f < 40; ++f)
        state.advanceFrame (mirror);

    const WebGeometry geometry (webWidth, webHeight);
    auto areas = WebPainter::pulseAreas (geometry, mirror);
    areas.add (WebPainter::rippleAreas (geometry, state, mirror));
    juce::Image image (juce::Image::ARGB, webWidth, webHeight, true);

    return bench::medianSeconds (repetitions, [&] {
        juce::Graphics g (image);
        if (onlyWhatMoves)
            g.reduceClipRegion (areas);
        g.fillAll (juce::Colour (0xff1a1a1a));
        WebPainter::paint (g, geometry, state, mirror);
    });
}

// Input now and then, as a hand on the mouse gives: the idle pulses stay awake.
class MouseHand : private juce::Timer
{
public:
    explicit MouseHand (DisplayDriver& d) : driver (d) { startTimer (500); }
    ~MouseHand() override { stopTimer(); }

private:
    void timerCallback() override { driver.noteInput (juce::Time::getMillisecondCounter()); }
    DisplayDriver& driver;
};

// A patch that has something to animate: four lit effects under a raised web mix, and four lit
// steps whose behaviours blink their LEDs.
void makeBusy (ZelvoraAudioProcessorEditor& editor)
{
    auto& model = editor.getModel();
    auto web = model.getFxMirror();
    web.masterMix = 0.6f;
    for (int node : { 0, 1, 5, 9 })
    {
        web.enabled[(size_t) node] = true;
        web.level[(size_t) node] = 0.5f;
    }
    model.setFxMirror (web);
    editor.getFxWebView().repaint();

    const int behaviours[] = { StepBehaviour::shift, StepBehaviour::stutter, StepBehaviour::snag, StepBehaviour::skip };
    for (int i = 0; i < 4; ++i)
    {
        model.setStepActive (i * 4, true);
        model.setStepBehaviour (i * 4, behaviours[i]);
    }
}
}

void runEditorBench()
{
    BareXServerAtoms atoms;
    juce::ScopedJuceInitialiser_GUI gui;
    ZelvoraAudioProcessor processor;
    processor.setPlayConfigDetails (0, 2, hostRate, hostBlock);
    processor.prepareToPlay (hostRate, hostBlock);

    // What one frame of a pulsing web paints: first, as they need no window.
    std::printf ("%-56s %7.3f ms\n", "FX web frame, 4 lit: the whole web", webFramePaintSeconds (21, false) * 1000.0);
    std::printf ("%-56s %7.3f ms\n", "FX web frame, 4 lit: only what moves", webFramePaintSeconds (21, true) * 1000.0);
    std::fflush (stdout);

    std::printf ("whole process under Xvfb, an audio thread playing empty %d-sample blocks at 48 kHz;\n"
                 "median of %d runs of %d s\n",
                 hostBlock, repeats, runMilliseconds / 1000);
    windowbench::RealTimeAudio audio (processor, hostRate, hostBlock);

    // The host with the window closed: the floor the window's figures stand on.
    measureAndReport ("window closed, no notes");

    // No mouse over the window: the X server's pointer rests in a far corner.
    juce::Desktop::setMousePosition ({ 1279, 1023 });
    auto editor = std::make_unique<ZelvoraAudioProcessorEditor> (processor, processor.getParameterTree(),
                                                                 processor.getKeyboardState());
    CountingHolder holder;
    holder.setSize (editor->getWidth(), editor->getHeight());
    holder.addAndMakeVisible (*editor);
    holder.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    holder.setVisible (true);
    const auto* driver = &editor->getDisplayDriver();
    measureAndReport ("window open, no notes, no mouse", driver, &holder.counter);

    makeBusy (*editor);
    measureAndReport ("window open, 4 effects lit, 4 blinking steps, no notes", driver, &holder.counter);
    {
        MouseHand hand (editor->getDisplayDriver());
        measureAndReport ("... the same with input every 0.5 s (pulses awake)", driver, &holder.counter);
    }

    std::vector<double> paint;
    for (int r = 0; r < 21; ++r)
    {
        const double start = threadCpuSeconds();
        auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        paint.push_back (threadCpuSeconds() - start);
    }

    std::printf ("%-56s %7.2f ms\n", "full repaint of the window at 1000 x 850", bench::median (paint) * 1000.0);
    std::printf ("%-56s %7.2f ms\n", "FX web paint, 12 nodes on, 50 ripples", webPaintSeconds (21) * 1000.0);

    holder.removeFromDesktop();
    holder.removeChildComponent (editor.get());
    editor.reset();
}
