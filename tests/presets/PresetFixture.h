/*
 * Gives each preset test a real processor, a sequencer model wired to it through a host and a
 * virtual clock, and a PresetManager that works on a folder of its own. SetUp builds the model and
 * then the manager from it, and TearDown releases them in reverse order before it deletes the
 * folder. The helpers read and set parameters in their own units, find factory presets by name and
 * write raw preset text for load tests.
 */
#pragma once

#include <gtest/gtest.h>

#include "core/PluginProcessor.h"
#include "core/ProcessorSequencerHost.h"
#include "presets/FactoryLibrary.h"
#include "presets/PresetDocument.h"
#include "presets/PresetManager.h"
#include "sequencer/VirtualClock.h"

// A real processor with the editor's sequencer model on a virtual clock, and a preset manager
// whose preset folder is a fresh temporary folder.
class PresetFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fresh Uuid in the name keeps runs apart, so no test sees files that another left
        // behind.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("zelvora-presets-test-" + juce::Uuid().toString());
        // A fatal assertion here ends SetUp, and the test body does not run.
        ASSERT_TRUE (folder.createDirectory());
        model = std::make_unique<SequencerModel> (host, clock);
        presets = std::make_unique<PresetManager> (*model, processor.getParameterTree(), folder);
    }

    void TearDown() override
    {
        // The manager was given *model, so it is released before the model, and the folder is
        // deleted only after both are gone.
        presets.reset();
        model.reset();
        folder.deleteRecursively();
    }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* p = processor.getParameterTree().getParameter (id);
        if (p == nullptr)
            throw std::runtime_error (("no parameter " + id).toStdString());
        return *p;
    }

    float plain (const juce::String& id)
    {
        auto& p = parameter (id);
        // convertFrom0to1 turns the host's normalised value back into the parameter's own range,
        // so values read and set here are not limited to 0 to 1.
        return p.convertFrom0to1 (p.getValue());
    }

    void setPlain (const juce::String& id, float value)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    static void expectPlain (float got, float want, const juce::String& what)
    {
        // The tolerance grows with the expected value: 0.18 for 1800, but 1e-4 for any value of
        // magnitude up to 1.
        EXPECT_NEAR (got, want, 1.0e-4f * juce::jmax (1.0f, std::abs (want))) << what;
    }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    // A factory preset's entry by its bare name; the test stops when the library lacks it.
    static int factory (const juce::String& name)
    {
        const int index = FactoryLibrary::get().indexOf (name);
        if (index < 0)
            throw std::runtime_error (("no factory preset " + name).toStdString());
        return index;
    }

    void writeText (const juce::File& f, const juce::String& text) { ASSERT_TRUE (f.replaceWithText (text)); }

    // A minimal preset document around an "EditorState" body.
    static juce::String presetWith (const juce::String& editorStateBody)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ZelvoraPreset version=\"3\"><EditorState>"
               + editorStateBody + "</EditorState></ZelvoraPreset>";
    }

    ZelvoraAudioProcessor processor;
    // Members are built in declaration order, so processor exists before host is given it, and it
    // is destroyed after host.
    ProcessorSequencerHost host { processor };
    VirtualClock clock;
    std::unique_ptr<SequencerModel> model;
    std::unique_ptr<PresetManager> presets;
    juce::File folder;
};
