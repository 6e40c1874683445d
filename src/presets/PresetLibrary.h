#pragma once

#include "presets/FavouritesFile.h"
#include "presets/PresetFolderScanner.h"
#include "presets/PresetRow.h"

#include <juce_events/juce_events.h>

#include <unordered_map>
#include <vector>

// The presets a musician can choose from: the factory library, then every file of the user's
// preset folder, and which of them are favourites. It belongs to the instance's model (the
// preset browser's model owns it) and lives on the message thread; the window only shows it.
//
// The user's folder is read in the background (PresetFolderScanner): rows arrive in small
// batches, one batch per message, so the list fills as it goes and the message thread is never
// held for long. refresh() looks again (the browser calls it when it opens), parsing only files
// that are new or changed; rows of files that went are dropped. A damaged file is a row with its
// reason, never left out.
class PresetLibrary : private juce::AsyncUpdater
{
public:
    struct Locations
    {
        juce::File userFolder;       // "ZELVORA/Presets"
        juce::File favouritesFile;   // "ZELVORA/Favourites.xml"
        static Locations defaults();
    };

    enum class Sort { byCategory, byName };

    struct Listener
    {
        virtual ~Listener() = default;
        // Rows were added, changed or dropped, or favourites changed.
        virtual void presetLibraryChanged (PresetLibrary&) = 0;
    };

    explicit PresetLibrary (Locations locations);
    ~PresetLibrary() override;

    const Locations& getLocations() const noexcept { return locations; }

    int size() const noexcept { return (int) rows.size(); }
    const PresetRow& operator[] (int row) const { return rows[(size_t) row]; }
    bool isValidRow (int row) const noexcept { return row >= 0 && row < size(); }
    // Changes whenever the rows or the favourites change.
    int getVersion() const noexcept { return version; }

    // Reads the favourites again and the user's folder again, in the background.
    void refresh();
    bool isScanning() const noexcept { return scanner.isScanning() || waitingBatches; }
    int getFilesParsedByLastScan() const noexcept { return scanner.getFilesParsed(); }
    // A file this instance wrote: listed (or brought up to date) at once.
    void fileSaved (const juce::File& file);
    // A file the list took for whole that did not load: marked with the reason from now on.
    void markDamaged (int row, const juce::String& problem);

    bool isFavourite (int row) const;
    // Marks or unmarks a row and writes the favourites file; false when the file could not be written.
    bool setFavourite (int row, bool favourite);
    // What the last read of the favourites file said (a damaged file's reason).
    const juce::Result& getFavouritesStatus() const noexcept { return favouritesStatus; }

    // Row numbers in the order a sort shows them. By category: "Init (Zero)", the factory
    // categories in the library's order, the categories only user presets carry (by name), then
    // "User"; by name within each. By name: by name, then the same category order.
    const std::vector<int>& order (Sort sort) const;

    // The categories presets belong to, in list order, without "User" (the user folder has an
    // entry of its own) and without the uncategorised "Init (Zero)".
    juce::StringArray getCategories() const;

    int findKey (const juce::String& key) const;
    int findFile (const juce::File& file) const;
    // The row the preset box's "Category: Name" stands for (a factory preset before a file).
    int findDisplayName (const juce::String& name) const;

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    static PresetRow factoryRow (int factoryIndex);

private:
    void handleAsyncUpdate() override;
    void takeBatch (PresetFolderScanner::Batch& batch);
    void putUserRow (PresetRow&& row);
    void dropVanished (const std::vector<juce::String>& found);
    void reindex();
    void changed();
    int categoryRank (const juce::String& category) const;

    Locations locations;
    std::vector<PresetRow> rows;
    std::unordered_map<juce::String, int> rowOfPath;
    FavouritesFile favourites;
    juce::Result favouritesStatus = juce::Result::ok();
    int version = 0;
    bool waitingBatches = false;

    struct Sorted
    {
        int version = -1;
        std::vector<int> rows;
    };
    mutable Sorted byCategory, byName;
    mutable int categoriesVersion = -1;
    mutable juce::StringArray categories;

    juce::ListenerList<Listener> listeners;
    // Last, so it stops before anything it hands batches to goes.
    PresetFolderScanner scanner { [this] { triggerAsyncUpdate(); } };

    JUCE_DECLARE_NON_COPYABLE (PresetLibrary)
};
