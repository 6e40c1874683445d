// The header's way to presets: a click on the preset box's name opens the browser panel, "<" and
// ">" step through what the browser shows, "Save" asks for name, category, tags and comment, and
// "Load" opens a file, each through the instance's preset browser model.
#include "editor/PluginEditor.h"

#include "core/PluginProcessor.h"

namespace
{
// The panel covers the window below the header, down to the sequencer strip.
constexpr int browserTop = 40;
constexpr int browserMargin = 12;
}

void ZelvoraAudioProcessorEditor::setUpPresetBrowser()
{
    browserPanel = std::make_unique<PresetBrowserPanel> (browser);
    browserPanel->opener = &presetBox;
    browserPanel->onLoaded = [this] (const juce::Result& result, int row) { browserLoaded (result, row); };
    browserPanel->onClosed = [this] {
        if (isShowing())
            grabKeyboardFocus();
    };
    addChildComponent (*browserPanel);

    saveDialog = std::make_unique<PresetSaveDialog> (browser);
    saveDialog->onSaved = [this] (const juce::File&) {
        // The box names the saved preset; the browser lists it already.
        showPresetName();
        refreshHistoryButtons();
    };
    addChildComponent (*saveDialog);

    // A file the window's own preset manager writes into the folder is listed at once too.
    presets.onPresetSaved = [this] (const juce::File& file) {
        if (file.isAChildOf (browser.getLibrary().getLocations().userFolder))
            browser.getLibrary().fileSaved (file);
    };

    presetBox.onOpenBrowser = [this] {
        if (browserPanel->isOpen())
            browserPanel->close();
        else
            openPresetBrowser();
    };
}

void ZelvoraAudioProcessorEditor::placePresetBrowser()
{
    if (browserPanel == nullptr)
        return;
    browserPanel->setBounds (browserMargin, browserTop, defaultWidth - 2 * browserMargin, layout.stripY - browserTop);
    if (saveDialog->isOpen())
        saveDialog->setBounds (getLocalBounds().withSizeKeepingCentre (PresetSaveDialog::width, PresetSaveDialog::height));
}

void ZelvoraAudioProcessorEditor::openPresetBrowser()
{
    saveDialog->close();
    browserPanel->open();
}

bool ZelvoraAudioProcessorEditor::presetBrowserKeyPressed (const juce::KeyPress& key)
{
    if (saveDialog != nullptr && saveDialog->isOpen() && saveDialog->keyPressed (key))
        return true;
    return browserPanel != nullptr && browserPanel->handleKey (key);
}

void ZelvoraAudioProcessorEditor::browserLoaded (const juce::Result& result, int row)
{
    auto& library = browser.getLibrary();
    if (result.failed() && library.isValidRow (row) && ! library[row].isFactory())
        showLoadProblem (library[row].file, result.getErrorMessage());
    else
        showPresetName();
    refreshHistoryButtons();
    repaint();
}

void ZelvoraAudioProcessorEditor::browsePresets (int direction)
{
    const auto result = browser.step (direction);
    browserLoaded (result, browser.getCursorRow());
}

//==============================================================================
void ZelvoraAudioProcessorEditor::savePresetToFile()
{
    model.commitPadsToBank();
    browserPanel->close();
    saveDialog->open (getLocalBounds());
}

void ZelvoraAudioProcessorEditor::loadPresetFromFile()
{
    chooseFile ("Load preset", PresetManager::wildcard, false, [this] (const juce::File& f) {
        if (const auto result = browser.loadFile (f); result.wasOk())
            showPresetName();
        else
            showLoadProblem (f, result.getErrorMessage());
        refreshHistoryButtons();
        repaint();
    });
}

void ZelvoraAudioProcessorEditor::centreFileDialog()
{
    for (auto* child : getChildren())
        if (auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (child))
            dialog->setCentrePosition (getLocalBounds().getCentre());
}
