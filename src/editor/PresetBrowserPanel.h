#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "presets/PresetBrowserModel.h"

// The preset browser as the window shows it, over the lower part of the window while it is open:
// the category list, the search field, the tag chips, the matching presets (name, category, tags,
// a favourite star; the loaded one marked, a damaged file marked with its reason on hover) and
// the selected preset's comment and author. A click selects and loads, a double-click loads and
// closes; Up / Down move and load, Return and Escape close, as does a click outside it.
//
// It is a view of the instance's PresetBrowserModel: the filter, the favourites and the list
// belong to the model and are there again when the window reopens.
class PresetBrowserPanel : public juce::Component, private PresetBrowserModel::Listener
{
public:
    explicit PresetBrowserPanel (PresetBrowserModel& model);
    ~PresetBrowserPanel() override;

    // Looks at the user's folder and the favourites again, shows the panel and gives the search
    // field the keyboard.
    void open();
    void close();
    bool isOpen() const { return isVisible(); }

    // Up, Down, Return and Escape, from wherever the keyboard is while the panel is open.
    bool handleKey (const juce::KeyPress& key);

    // A preset was loaded (or failed to load) from the panel: the result and its row.
    std::function<void (const juce::Result&, int row)> onLoaded;
    std::function<void()> onClosed;
    // Clicks on this component (the preset box) neither close the panel nor count as outside.
    juce::Component* opener = nullptr;

    // The rows shown, in order (library row numbers), and the one the selection is on.
    const std::vector<int>& getShownRows() const noexcept { return shown; }
    juce::String getDetailsText() const { return details.getText(); }

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

    // Design sizes; the window's scale transform scales them.
    static constexpr int rowHeight = 24;
    static constexpr int starColumnWidth = 26;

private:
    class RowList;
    class CategoryList;
    class SearchField;
    class OutsideClicks;

    void presetBrowserChanged (PresetBrowserModel&) override;
    void refreshContent();
    void refreshDetails();
    void loadShown (int index, bool thenClose);
    void moveSelection (int delta);
    void setSortButtonText();

    PresetBrowserModel& model;
    std::vector<int> shown;
    int cursorIndex = -1;
    juce::StringArray categoryEntries;

    std::unique_ptr<CategoryList> categories;
    std::unique_ptr<SearchField> search;
    juce::OwnedArray<juce::TextButton> tagChips;
    juce::TextButton sortButton;
    std::unique_ptr<RowList> rows;
    juce::Label details, count, empty;
    std::unique_ptr<OutsideClicks> outsideClicks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowserPanel)
};
