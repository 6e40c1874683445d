#pragma once

#include "core/PluginProcessor.h"
#include "presets/PresetFilter.h"
#include "presets/PresetLibrary.h"
#include "presets/PresetManager.h"

// The instance's preset browser, apart from any window: the preset list (factory, the user's
// folder, favourites), what the browser filters it to, the row last chosen, and loading, stepping
// and saving. The processor owns one for the instance's life (made when a window first asks), so
// a filter, a scan and the place "<" / ">" step from outlive the window; the window shows it and
// forwards gestures. Message thread only.
//
//     auto& browser = PresetBrowserModel::of (processor);
//     browser.setSearchText ("acid");
//     browser.step (1);                       // the next preset the browser shows, loaded
class PresetBrowserModel : public ZelvoraAudioProcessor::ModelPart, private PresetLibrary::Listener
{
public:
    // The instance's browser, made on first use.
    static PresetBrowserModel& of (ZelvoraAudioProcessor& processor);

    // Where browsers made from now on keep presets and favourites: the application-data folder
    // unless a test or tool points them elsewhere.
    static void setLocationsForNewInstances (const PresetLibrary::Locations& locations);
    static PresetLibrary::Locations locationsForNewInstances();

    PresetBrowserModel (ZelvoraAudioProcessor& processor, PresetLibrary::Locations locations);
    ~PresetBrowserModel() override;

    PresetLibrary& getLibrary() noexcept { return library; }
    PresetManager& getPresetManager() noexcept { return presets; }

    //==============================================================================
    const PresetFilter& getFilter() const noexcept { return filter; }
    void setFilter (const PresetFilter& f);
    void setCategory (const juce::String& category);
    void setSearchText (const juce::String& text);
    void setTag (const juce::String& tag, bool on);
    void setSort (PresetLibrary::Sort sort);

    // The rows the filter lets through, in its order (worked out again when the filter or the
    // library changed).
    const std::vector<int>& getShownRows();

    // The row last chosen (clicked, stepped to or saved), following the preset box whenever a
    // preset was loaded some other way (the host, the Load dialog); -1 for none.
    int getCursorRow();
    // The row whose preset is loaded: the one the preset box names.
    int getLoadedRow();

    //==============================================================================
    // Loads a row. A damaged file changes nothing and says why; the cursor stays on it either way.
    juce::Result loadRow (int row);
    // "<" (-1) and ">" (+1): the shown row before or after the cursor, wrapping, loaded.
    juce::Result step (int direction);
    // A file from anywhere (the Load dialog).
    juce::Result loadFile (const juce::File& file);

    //==============================================================================
    // Saving into the user's folder, one subfolder per category.
    enum class SaveCheck
    {
        ok,
        noName,             // nothing left of the name once it is a file name
        noCategory,         // the same for the category, or one the list keeps for itself
        factoryPreset,      // a factory preset's category and name: never overwritten
        exists              // a preset of that category and name, or its file, is there already
    };
    struct SavePlan
    {
        SaveCheck check = SaveCheck::ok;
        juce::File file;     // where it goes (the existing preset's own file when it replaces one)
    };
    SavePlan planSave (const PresetInfo& info) const;
    // Writes the preset; one that exists is only replaced with `replaceExisting`. Afterwards the
    // library lists it, the preset box names it and the cursor is on it.
    juce::Result save (const PresetInfo& info, bool replaceExisting);
    // What the save dialog offers first: the loaded preset's description (a new name is asked for
    // when it is a factory preset).
    PresetInfo describeLoaded();

    bool toggleFavourite (int row);

    //==============================================================================
    struct Listener
    {
        virtual ~Listener() = default;
        // The shown rows, the cursor or the loaded preset may have changed.
        virtual void presetBrowserChanged (PresetBrowserModel&) = 0;
    };
    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    // Checks of a name the save dialog uses before it asks.
    static juce::String fileNameFor (const juce::String& text);
    static bool isReservedCategory (const juce::String& category);

private:
    void presetLibraryChanged (PresetLibrary&) override;
    void setCursor (int row);
    void followLoadedName();
    void changed();
    juce::Result loadRowUnnoted (int row);

    ZelvoraAudioProcessor& processor;
    PresetLibrary library;
    PresetManager presets;
    PresetFilter filter;

    std::vector<int> shown;
    int shownVersion = -1;
    bool shownStale = true;

    juce::String cursorKey;
    // The preset box's name when the cursor was last set: a new name moves the cursor to it.
    juce::String cursorFollows;
    juce::String loadedKey;

    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (PresetBrowserModel)
};
