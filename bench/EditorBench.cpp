#include "EditorBench.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <ctime>

#include "BenchUtil.h"
#include "BareXServer.h"
#include "core/PluginProcessor.h"
#include "editor/PluginEditor.h"
#include "editor/fxweb/WebPainter.h"

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
constexpr int repeats = 5;

double threadCpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + (double) ts.tv_nsec * 1e-9;
}

// Runs the message loop for the given time; returns the message thread's CPU time meanwhile.
double pumpCpuSeconds (int milliseconds)
{
    const double start = threadCpuSeconds();
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    return threadCpuSeconds() - start;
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
}

void runEditorBench()
{
    BareXServerAtoms atoms;
    juce::ScopedJuceInitialiser_GUI gui;
    ZelvoraAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    // The message loop on its own, as the floor the window's figures stand on.
    pumpCpuSeconds (200);
    std::vector<double> baseline;
    for (int r = 0; r < repeats; ++r)
        baseline.push_back (pumpCpuSeconds (1000));

    auto editor = std::make_unique<ZelvoraAudioProcessorEditor> (processor, processor.getParameterTree(),
                                                                 processor.getKeyboardState());
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    pumpCpuSeconds (500);

    std::vector<double> idle;
    for (int r = 0; r < repeats; ++r)
        idle.push_back (pumpCpuSeconds (1000));

    // With the web's master mix at 0 and every node off nothing in the window animates.
    auto still = editor->getModel().getFxMirror();
    still.masterMix = 0.0f;
    editor->getModel().setFxMirror (still);
    pumpCpuSeconds (300);
    std::vector<double> idleStill;
    for (int r = 0; r < repeats; ++r)
        idleStill.push_back (pumpCpuSeconds (1000));

    std::vector<double> paint;
    for (int r = 0; r < 21; ++r)
    {
        const double start = threadCpuSeconds();
        auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        paint.push_back (threadCpuSeconds() - start);
    }

    std::printf ("%-48s %10.2f ms per second (loop alone %.2f ms)\n", "editor open and idle, message thread CPU",
                 bench::median (idle) * 1000.0, bench::median (baseline) * 1000.0);
    std::printf ("%-48s %10.2f ms per second\n", "... with the web's master mix at 0",
                 bench::median (idleStill) * 1000.0);
    std::printf ("%-48s %10.2f ms\n", "full repaint of the window at 1000 x 850", bench::median (paint) * 1000.0);
    std::printf ("%-48s %10.2f ms\n", "FX web paint, 12 nodes on, 50 ripples", webPaintSeconds (21) * 1000.0);

    editor->removeFromDesktop();
    editor.reset();
}
