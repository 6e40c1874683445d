#pragma once

#include "editor/PluginEditor.h"

// Right-click on any automatable knob: the knob menu (record, clear, LP / HP mode).
class ZelvoraAudioProcessorEditor::KnobAutoListener : public juce::MouseListener
{
public:
    explicit KnobAutoListener (ZelvoraAudioProcessorEditor& e) : editor (e) {}
    void mouseDown (const juce::MouseEvent&) override;

private:
    ZelvoraAudioProcessorEditor& editor;
};

// Right-click on the bank knob: loop banks, auto-advance and transition mode.
class ZelvoraAudioProcessorEditor::BankKnobMouseListener : public juce::MouseListener
{
public:
    explicit BankKnobMouseListener (ZelvoraAudioProcessorEditor& e) : editor (e) {}
    void mouseDown (const juce::MouseEvent&) override;

private:
    ZelvoraAudioProcessorEditor& editor;
};

// Right-click on the loop knob: the note-cut options.
class ZelvoraAudioProcessorEditor::LoopKnobMouseListener : public juce::MouseListener
{
public:
    explicit LoopKnobMouseListener (ZelvoraAudioProcessorEditor& e) : editor (e) {}
    void mouseDown (const juce::MouseEvent&) override;

private:
    ZelvoraAudioProcessorEditor& editor;
};
