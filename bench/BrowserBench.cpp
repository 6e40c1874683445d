#include "BrowserBench.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "BareXServer.h"
#include "BenchUtil.h"
#include "../tests/presets/GeneratedPresetFolder.h"
#include "core/PluginProcessor.h"
#include "editor/PluginEditor.h"

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
constexpr int userFiles = 2000;
constexpr int damagedEvery = 50;
constexpr int scanRuns = 5;
constexpr int openRuns = 9;
constexpr int keystrokeRuns = 21;

double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

struct ScanFigures
{
    double wholeMs = 0.0;       // refresh to the last row taken
    double longestTaskMs = 0.0; // the longest single message the message thread ran meanwhile
};

// One scan from nothing: a fresh list, every file parsed.
ScanFigures scanOnce (ZelvoraAudioProcessor& processor, const PresetLibrary::Locations& locations)
{
    PresetBrowserModel browser (processor, locations);
    auto& library = browser.getLibrary();
    ScanFigures f;
    const double start = nowMs();
    // The model started its scan as it was made: run the message thread until it is whole.
    while (library.isScanning())
    {
        const double t = nowMs();
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
        else
            f.longestTaskMs = juce::jmax (f.longestTaskMs, nowMs() - t);
    }
    f.wholeMs = nowMs() - start;
    if (library.size() != FactoryLibrary::get().size() + userFiles)
        std::printf ("  (the scan listed %d rows, not %d)\n", library.size(), FactoryLibrary::get().size() + userFiles);
    return f;
}
}

void runBrowserBench()
{
    BareXServerAtoms atoms;
    juce::ScopedJuceInitialiser_GUI gui;

    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("zelvora-browser-bench-" + juce::Uuid().toString());
    const PresetLibrary::Locations locations { root.getChildFile ("Presets"), root.getChildFile ("Favourites.xml") };
    GeneratedPresetFolder::make (locations.userFolder, userFiles, damagedEvery);
    PresetBrowserModel::setLocationsForNewInstances (locations);

    ZelvoraAudioProcessor processor;
    processor.setPlayConfigDetails (0, 2, 48000.0, 256);
    processor.prepareToPlay (48000.0, 256);

    std::vector<double> whole, longest;
    for (int r = 0; r < scanRuns; ++r)
    {
        const auto f = scanOnce (processor, locations);
        whole.push_back (f.wholeMs);
        longest.push_back (f.longestTaskMs);
    }
    std::printf ("%-64s %8.1f ms\n", "browser: scanning 2,000 user files (background, wall clock)", bench::median (whole));
    std::printf ("%-64s %8.2f ms\n", "browser: longest message-thread task while scanning", bench::median (longest));

    // The instance's own browser, filled, then the window.
    auto& browser = PresetBrowserModel::of (processor);
    while (browser.getLibrary().isScanning())
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    ZelvoraAudioProcessorEditor editor (processor, processor.getParameterTree(), processor.getKeyboardState());
    editor.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor.setVisible (true);
    auto& panel = editor.getPresetBrowserPanel();

    // Opening: the click's work on the message thread and the panel's first paint.
    std::vector<double> open;
    for (int r = 0; r < openRuns; ++r)
    {
        panel.close();
        const double t = nowMs();
        editor.openPresetBrowser();
        panel.createComponentSnapshot (panel.getLocalBounds());
        open.push_back (nowMs() - t);
        // Its look at the folder finds nothing new; let it finish between runs.
        while (browser.getLibrary().isScanning())
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
    }
    std::printf ("%-64s %8.2f ms\n", "browser: opening with 64 factory + 2,000 user presets, painted", bench::median (open));

    // A keystroke: the search text grows by one letter and the list is filtered and shown again.
    const char* typed[] = { "g", "ge", "gen", "gen ", "gen 1", "gen 12" };
    std::vector<double> keystroke, filterOnly;
    for (int r = 0; r < keystrokeRuns; ++r)
    {
        const juce::String text = typed[r % (int) std::size (typed)];
        auto f = browser.getFilter();
        f.text = text;
        const double t0 = nowMs();
        const auto matching = f.apply (browser.getLibrary());
        filterOnly.push_back (nowMs() - t0);
        if (matching.empty())
            std::printf ("  (\"%s\" matched nothing)\n", text.toRawUTF8());

        const double t = nowMs();
        browser.setSearchText (text);
        keystroke.push_back (nowMs() - t);
    }
    browser.setSearchText ({});
    std::printf ("%-64s %8.3f ms\n", "browser: a keystroke filtering 2,000 rows (the filter alone)", bench::median (filterOnly));
    std::printf ("%-64s %8.3f ms\n", "browser: a keystroke, filtered and the open list updated", bench::median (keystroke));

    panel.close();
    editor.removeFromDesktop();
    root.deleteRecursively();
}
