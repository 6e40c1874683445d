#include "EditorBench.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <ctime>

#include "BenchUtil.h"
#include "BareXServer.h"
#include "core/PluginProcessor.h"
#include "editor/PluginEditor.h"
#include "editor/fxweb/WebPaintBench.h"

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

double medianOf (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v[v.size() / 2];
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
                 medianOf (idle) * 1000.0, medianOf (baseline) * 1000.0);
    std::printf ("%-48s %10.2f ms per second\n", "... with the web's master mix at 0",
                 medianOf (idleStill) * 1000.0);
    std::printf ("%-48s %10.2f ms\n", "full repaint of the window at 1000 x 850", medianOf (paint) * 1000.0);
    std::printf ("%-48s %10.2f ms\n", "FX web paint, 12 nodes on, 50 ripples", measureWebPaintMs (21));

    editor->removeFromDesktop();
    editor.reset();
}
