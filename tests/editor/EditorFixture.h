#pragma once

#include <gtest/gtest.h>

#include "UiDriver.h"
#include "core/PluginProcessor.h"
#include "editor/PluginEditor.h"

// A real processor with its real editor window (not on the desktop unless a test puts it there).
class EditorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<ZelvoraAudioProcessor>();
        processor->prepareToPlay (48000.0, 512);
        openEditor();
    }

    void TearDown() override
    {
        editor.reset();
        processor.reset();
    }

    void openEditor()
    {
        editor = std::make_unique<ZelvoraAudioProcessorEditor> (*processor, processor->getParameterTree(),
                                                                processor->getKeyboardState());
    }

    template <typename T = juce::Component>
    T& control (const juce::String& id)
    {
        auto* c = dynamic_cast<T*> (findById (*editor, id));
        if (c == nullptr)
            throw std::runtime_error (("no control " + id).toStdString());
        return *c;
    }

    // A direct child first, then anywhere below (the "MORE" page holds its own controls).
    static juce::Component* findById (juce::Component& parent, const juce::String& id)
    {
        if (auto* c = parent.findChildWithID (id))
            return c;
        for (auto* child : parent.getChildren())
            if (auto* c = findById (*child, id))
                return c;
        return nullptr;
    }

    juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor->getParameterTree().getParameter (id); }

    // Runs audio blocks so notes posted to the keyboard state reach the voices and the meters.
    void renderBlocks (int count)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int i = 0; i < count; ++i)
        {
            buffer.clear();
            midi.clear();
            processor->processBlock (buffer, midi);
        }
    }

    // The processor's step player holds or schedules a note (one block runs first, so what the
    // window asked for has reached the audio side).
    bool anySequencerNoteOn()
    {
        renderBlocks (1);
        return ! processor->getStepPlayer().isSilent();
    }

    std::unique_ptr<ZelvoraAudioProcessor> processor;
    std::unique_ptr<ZelvoraAudioProcessorEditor> editor;
};
