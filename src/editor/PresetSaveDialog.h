#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "presets/PresetBrowserModel.h"

// "Save preset": name, category (one of the list or a new one typed in), tags and comment,
// written into the user's folder. It warns before replacing a preset of the same category and
// name ("Replace" confirms), and never writes over a factory preset: saving one asks for a new
// name. Shown over the middle of the window; Escape or "Cancel" leaves everything as it was.
class PresetSaveDialog : public juce::Component
{
public:
    explicit PresetSaveDialog (PresetBrowserModel& model);

    // Fills the fields from the loaded preset and shows the dialog centred in `area`.
    void open (juce::Rectangle<int> area);
    void close();
    bool isOpen() const { return isVisible(); }

    // Checks the fields and saves; on a name that exists the first press only warns.
    void confirm();

    // After a save: the file written.
    std::function<void (const juce::File&)> onSaved;

    juce::String getMessage() const { return message.getText(); }

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

    static constexpr int width = 560;
    static constexpr int height = 360;

private:
    PresetInfo fields() const;
    void fieldsChanged();
    void say (const juce::String& text);

    PresetBrowserModel& model;
    juce::Label title, nameCaption, categoryCaption, tagsCaption, commentCaption, message;
    juce::TextEditor name, comment;
    juce::ComboBox category;
    juce::OwnedArray<juce::TextButton> tagChips;
    juce::TextButton saveButton { "Save" }, cancelButton { "Cancel" };
    // The last press warned that this file exists: the next one replaces it.
    juce::File armedToReplace;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSaveDialog)
};
