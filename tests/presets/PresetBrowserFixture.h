/*
 * A gtest fixture that gives each test a fresh processor and preset browser, pointed at a
 * temporary folder of its own with a Presets subfolder and a favourites file path. SetUp creates
 * the folder and then the browser. makeBrowser rebuilds the processor and browser on the same
 * locations, then pumps messages until the library's scan is over, so tests see a complete list.
 * TearDown drops the browser before the processor, then deletes the folder.
 */
#pragma once

#include <gtest/gtest.h>

#include "core/PluginProcessor.h"
#include "presets/FactoryLibrary.h"
#include "presets/PresetBrowserModel.h"

namespace juce
{
// Declared here so waitForScan can run pending messages one at a time on the test's own thread.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

// A processor with its preset browser, whose user folder and favourites file are fresh
// temporary ones, and a message thread the test runs by hand.
class PresetBrowserFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fresh Uuid keeps each test's folder apart from every other run's.
        root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("zelvora-browser-test-" + juce::Uuid().toString());
        ASSERT_TRUE (root.createDirectory());
        locations = { root.getChildFile ("Presets"), root.getChildFile ("Favourites.xml") };
        locations.userFolder.createDirectory();
        makeBrowser();
    }

    void TearDown() override
    {
        browser.reset();
        processor.reset();
        root.deleteRecursively();
    }

    void makeBrowser()
    {
        // The old browser goes first, before the processor it was built on is replaced.
        browser.reset();
        processor = std::make_unique<ZelvoraAudioProcessor>();
        browser = std::make_unique<PresetBrowserModel> (*processor, locations);
        waitForScan();
    }

    // Runs the message thread until the library has taken its whole scan.
    void waitForScan (int timeoutMs = 60000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        // Stops when the scan ends or the timeout passes; sleeps 1 ms when no message is pending.
        while (library().isScanning() && juce::Time::getMillisecondCounter() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        ASSERT_FALSE (library().isScanning()) << "the scan did not finish";
    }

    void refreshAndWait()
    {
        library().refresh();
        waitForScan();
    }

    PresetLibrary& library() { return browser->getLibrary(); }

    // The row of a factory preset by its bare name.
    int factoryRow (const juce::String& name)
    {
        const int entry = FactoryLibrary::get().indexOf (name);
        for (int r = 0; r < library().size(); ++r)
            if (library()[r].isFactory() && library()[r].factoryIndex == entry)
                return r;
        // Throwing makes a missing preset fail the test instead of handing back an invalid row.
        throw std::runtime_error (("no factory row " + name).toStdString());
    }

    juce::StringArray shownNames()
    {
        juce::StringArray names;
        for (const int r : browser->getShownRows())
            names.add (library()[r].displayName());
        return names;
    }

    float plain (const juce::String& id)
    {
        auto* p = processor->getParameterTree().getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }

    // A preset file of the user's with a description.
    juce::File writeUserPreset (const juce::String& name, const juce::String& category, const juce::String& tags = {},
                                const juce::String& author = {}, const juce::String& comment = {})
    {
        PresetInfo info;
        info.name = name;
        info.category = category;
        info.tags = PresetInfo::normaliseTags ({ tags });
        info.author = author;
        info.comment = comment;
        // Saves with replacing allowed, then asks planSave which file that description maps to.
        EXPECT_TRUE (browser->save (info, true).wasOk()) << name;
        return browser->planSave (info).file;
    }

    // Declared first, so it is destroyed last and JUCE stays initialised while the other members
    // are destroyed.
    juce::ScopedJuceInitialiser_GUI messageThread;
    juce::File root;
    PresetLibrary::Locations locations;
    std::unique_ptr<ZelvoraAudioProcessor> processor;
    std::unique_ptr<PresetBrowserModel> browser;
};
