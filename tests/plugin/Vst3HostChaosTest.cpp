// The built VST3, hosted by JUCE's own VST3 hosting, driven as hosts and validators drive it:
// programs (through the host's "Program" parameter too), state and every parameter from threads
// of the host's own while audio runs, and the window opening and closing on the message thread.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "../support/HostThreads.h"

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

namespace
{
using namespace hostthreads;

constexpr double chaosSeconds = 4.0;

std::unique_ptr<juce::AudioPluginInstance> loadPlugin()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, ZELVORA_VST3_PATH);
    if (found.size() != 1)
        return nullptr;
    juce::String error;
    return format.createInstanceFromDescription (*found[0], 48000.0, 256, error);
}

TEST (Vst3HostChaos, ProgramsStateParametersAndTheWindowFromEveryThreadWhileAudioRuns)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr) << "ZELVORA.vst3 did not load";
    plugin->setPlayConfigDetails (0, 2, 48000.0, 256);
    plugin->prepareToPlay (48000.0, 256);
    ASSERT_GT (plugin->getNumPrograms(), 1);

    juce::AudioProcessorParameter* programParameter = nullptr;
    for (auto* p : plugin->getParameters())
        if (p->getName (64) == "Program")
            programParameter = p;
    ASSERT_NE (programParameter, nullptr);

    std::atomic<bool> stop { false };
    std::atomic<int> finished { 0 };
    std::atomic<long> blocks { 0 }, nonFinite { 0 }, programs { 0 }, restores { 0 }, moves { 0 };

    std::thread audio ([&] {
        std::mt19937 random (11);
        juce::AudioBuffer<float> buffer (2, 256);
        while (! stop.load())
        {
            juce::MidiBuffer midi;
            if (random() % 3 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 30 + (int) (random() % 40), (juce::uint8) 100),
                               (int) (random() % 256));
            if (random() % 4 == 0)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
            buffer.clear();
            plugin->processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    if (! std::isfinite (buffer.getSample (c, i)))
                        nonFinite.fetch_add (1);
            blocks.fetch_add (1);
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
        finished.fetch_add (1);
    });

    std::thread programHost ([&] {
        std::mt19937 random (12);
        while (! stop.load())
        {
            if (random() % 2 == 0)
                plugin->setCurrentProgram ((int) (random() % (unsigned) plugin->getNumPrograms()));
            else
                programParameter->setValueNotifyingHost (std::uniform_real_distribution<float> (0.0f, 1.0f) (random));
            programs.fetch_add (1);
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        finished.fetch_add (1);
    });

    std::thread stateHost ([&] {
        std::mt19937 random (13);
        juce::MemoryBlock saved;
        plugin->getStateInformation (saved);
        while (! stop.load())
        {
            if (random() % 2 == 0)
                plugin->getStateInformation (saved);
            plugin->setStateInformation (saved.getData(), (int) saved.getSize());
            restores.fetch_add (1);
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        finished.fetch_add (1);
    });

    std::thread parameterHost ([&] {
        std::mt19937 random (14);
        const auto& list = plugin->getParameters();
        while (! stop.load())
        {
            auto* p = list[(int) (random() % (unsigned) list.size())];
            p->setValueNotifyingHost (valueBetweenSteps (*p, random));
            moves.fetch_add (1);
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
        finished.fetch_add (1);
    });

    // The message thread opens and closes the window while all that goes on.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) (chaosSeconds * 1000.0);
    int windows = 0;
    while (juce::Time::getMillisecondCounter() < end)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        ++windows;
        pumpMessages (150);
        plugin->editorBeingDeleted (editor.get());
        editor.reset();
        pumpMessages (50);
    }
    stop.store (true);
    // JUCE's host takes the message thread's lock for a restore: keep the message thread
    // running until every host thread is out.
    while (finished.load() < 4)
        pumpMessages (10);
    for (auto* t : { &audio, &programHost, &stateHost, &parameterHost })
        t->join();
    pumpMessages (200);

    // Enough of everything happened (ThreadSanitizer runs it several times slower).
    EXPECT_GE (windows, 1);
    EXPECT_GT (blocks.load(), 100);
    EXPECT_GT (programs.load(), 10);
    EXPECT_GT (restores.load(), 10);
    EXPECT_GT (moves.load(), 100);
    EXPECT_EQ (nonFinite.load(), 0);

    // A saved state still comes back whole afterwards, as the host reads it.
    std::mt19937 random (15);
    for (auto* p : plugin->getParameters())
        if (p != programParameter)
            p->setValueNotifyingHost (valueBetweenSteps (*p, random));
    pumpMessages (100);
    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    // The host keeps the value it set for a switch or choice between two steps; the plug-in holds
    // the step and says so when it restores. What the host reads after one restore is the mark.
    plugin->setStateInformation (saved.getData(), (int) saved.getSize());
    pumpMessages (100);
    std::vector<float> expected;
    for (auto* p : plugin->getParameters())
        expected.push_back (p->getValue());

    plugin->setCurrentProgram (3);
    for (auto* p : plugin->getParameters())
        if (p != programParameter)
            p->setValueNotifyingHost (valueBetweenSteps (*p, random));
    pumpMessages (100);
    // JUCE's host takes the message thread's lock for a restore: keep the message thread running
    // while the host thread restores.
    std::atomic<bool> restored { false };
    std::thread restoreHost ([&] {
        plugin->setStateInformation (saved.getData(), (int) saved.getSize());
        restored.store (true);
    });
    while (! restored.load())
        pumpMessages (10);
    restoreHost.join();
    pumpMessages (200);

    int compared = 0;
    for (int i = 0; i < plugin->getParameters().size(); ++i)
    {
        auto* p = plugin->getParameters()[i];
        if (p == programParameter || p->getName (64).startsWith ("MIDI CC") || p->getName (64).containsIgnoreCase ("bypass"))
            continue;
        ++compared;
        EXPECT_NEAR (p->getValue(), expected[(size_t) i], 1.0e-5f) << p->getName (64);
    }
    EXPECT_EQ (compared, 132);

    plugin->releaseResources();
    plugin.reset();
    // Anything the instance left for the message thread runs now, after it has gone.
    pumpMessages (300);
}
}
