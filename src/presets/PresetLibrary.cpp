/*
 * Keeps the preset list on the message thread. The constructor lays down one row per factory
 * entry. refresh() hands the path, time and size of each listed user row to the background
 * scanner, and each batch the scanner queues is taken in its own message through
 * handleAsyncUpdate. User rows are found by path through rowOfPath, which putUserRow extends and
 * reindex rebuilds after an erase. Every change bumps version, which makes the lazily rebuilt sort
 * orders and category list stale, then notifies listeners.
 */
#include "presets/PresetLibrary.h"

#include "presets/FactoryLibrary.h"
#include "presets/PresetManager.h"
#include "presets/PresetSearch.h"

#include <algorithm>
#include <unordered_set>

namespace
{
// Below every index getCategories can give (0 and up), so an empty category sorts ahead of all the
// others.
constexpr int uncategorisedRank = -1;   // "Init (Zero)" leads the list
}

PresetLibrary::Locations PresetLibrary::Locations::defaults()
{
    return { PresetManager::defaultPresetFolder(), FavouritesFile::defaultFile() };
}

PresetLibrary::PresetLibrary (Locations l) : locations (std::move (l)), favourites (locations.favouritesFile)
{
    const auto& library = FactoryLibrary::get();
    // Factory rows take indices 0 to size-1. User rows are only ever appended after them, and
    // dropVanished never erases a factory row.
    rows.reserve ((size_t) library.size());
    for (int i = 0; i < library.size(); ++i)
        rows.push_back (factoryRow (i));
    favouritesStatus = favourites.read();
}

PresetLibrary::~PresetLibrary()
{
    // The scanner thread is stopped first, because its batchReady triggers an async update on this
    // object. Any update already posted is then cancelled so handleAsyncUpdate cannot run on a
    // library being destroyed.
    scanner.stop();
    cancelPendingUpdate();
}

PresetRow PresetLibrary::factoryRow (int factoryIndex)
{
    const auto& entry = FactoryLibrary::get()[factoryIndex];
    PresetRow row;
    row.source = PresetRow::Source::factory;
    row.factoryIndex = factoryIndex;
    row.info = FactoryLibrary::get().getInfo (factoryIndex);
    // The library's own place for it decides its name and category, whatever the file says.
    row.info.name = entry.name;
    row.info.category = entry.category;
    // For a category "Sub" and a name "Deep Sine", the key is the prefix plus "Sub/Deep Sine". An
    // entry without a category gets the prefix plus its name alone.
    row.key = PresetRow::factoryKeyPrefix + (entry.category.isEmpty() ? entry.name : entry.category + "/" + entry.name);
    row.searchText = PresetFolderScanner::searchTextFor (row.info);
    row.sortName = PresetSearch::fold (row.info.name);
    return row;
}

//==============================================================================
void PresetLibrary::refresh()
{
    favouritesStatus = favourites.read();

    // Only user rows are passed, keyed by full path; the scanner skips parsing any file whose time
    // and size still match.
    PresetFolderScanner::KnownFiles known;
    for (const auto& r : rows)
        if (! r.isFactory())
            known[r.file.getFullPathName()] = { r.modified, r.bytes };
    scanner.start (locations.userFolder, std::move (known));
    // Keeps isScanning true after the thread ends, until the last queued batch has actually been
    // taken.
    waitingBatches = true;
    changed();
}

void PresetLibrary::handleAsyncUpdate()
{
    // One batch per message: whatever else the message thread has to do runs in between.
    PresetFolderScanner::Batch batch;
    // An empty queue ends the chain; the scanner's next batchReady starts it again.
    if (! scanner.takeBatch (batch))
        return;
    takeBatch (batch);
    triggerAsyncUpdate();
}

void PresetLibrary::takeBatch (PresetFolderScanner::Batch& batch)
{
    for (auto& row : batch.rows)
        putUserRow (std::move (row));
    if (batch.last)
    {
        // Only the last batch carries the found list, so vanished rows are dropped once per scan,
        // after every new row is in.
        dropVanished (batch.found);
        waitingBatches = false;
    }
    changed();
}

void PresetLibrary::putUserRow (PresetRow&& row)
{
    const auto path = row.file.getFullPathName();
    if (const auto it = rowOfPath.find (path); it != rowOfPath.end())
    {
        auto& existing = rows[(size_t) it->second];
        // A save since this file was read has listed it already.
        if (existing.modified <= row.modified)
            existing = std::move (row);
        return;
    }
    // A path not seen before is appended at the end, so the indices of existing rows never move
    // here.
    rowOfPath[path] = (int) rows.size();
    rows.push_back (std::move (row));
}

void PresetLibrary::dropVanished (const std::vector<juce::String>& found)
{
    const std::unordered_set<juce::String> present (found.begin(), found.end());
    const auto before = rows.size();
    // A file saved while the scan ran is listed though the scan did not see it.
    rows.erase (std::remove_if (rows.begin(), rows.end(),
                                [&] (const PresetRow& r) {
                                    return ! r.isFactory() && present.count (r.file.getFullPathName()) == 0
                                        && ! r.file.existsAsFile();
                                }),
                rows.end());
    // Erasing shifts every later index, so the path map is rebuilt, but only when something was
    // actually erased.
    if (rows.size() != before)
        reindex();
}

void PresetLibrary::reindex()
{
    rowOfPath.clear();
    for (int i = 0; i < size(); ++i)
        if (! rows[(size_t) i].isFactory())
            rowOfPath[rows[(size_t) i].file.getFullPathName()] = i;
}

void PresetLibrary::fileSaved (const juce::File& file)
{
    // Parsed synchronously on the message thread. putUserRow keeps whichever of this row and a
    // scanned one is newer.
    putUserRow (PresetFolderScanner::readRow (file, locations.userFolder));
    changed();
}

void PresetLibrary::markDamaged (int row, const juce::String& problem)
{
    // Factory rows, invalid rows and an unchanged reason are ignored, so no listener hears about a
    // change that did not happen.
    if (! isValidRow (row) || rows[(size_t) row].isFactory() || rows[(size_t) row].problem == problem)
        return;
    rows[(size_t) row].problem = problem;
    changed();
}

void PresetLibrary::changed()
{
    ++version;
    listeners.call ([this] (Listener& l) { l.presetLibraryChanged (*this); });
}

//==============================================================================
bool PresetLibrary::isFavourite (int row) const
{
    return isValidRow (row) && favourites.contains (rows[(size_t) row].key);
}

bool PresetLibrary::setFavourite (int row, bool favourite)
{
    if (! isValidRow (row))
        return false;
    // The status becomes ok whether or not the write succeeded; the returned flag is what reports
    // the failure.
    const bool written = favourites.set (rows[(size_t) row].key, favourite);
    favouritesStatus = juce::Result::ok();
    changed();
    return written;
}

//==============================================================================
int PresetLibrary::categoryRank (const juce::String& category) const
{
    if (category.isEmpty())
        return uncategorisedRank;
    const auto& all = getCategories();
    const int rank = all.indexOf (category);
    return rank >= 0 ? rank : all.size();   // "User" after every named category
}

juce::StringArray PresetLibrary::getCategories() const
{
    // Rebuilt only when version has moved since the last build.
    if (categoriesVersion == version)
        return categories;

    // Factory categories come first in library order, then categories that only user rows carry,
    // naturally sorted; "User" and empty categories are left out.
    categories = PresetInfo::factoryCategories();
    juce::StringArray extra;
    for (const auto& r : rows)
        if (r.info.category.isNotEmpty() && r.info.category != PresetInfo::userCategory
            && ! categories.contains (r.info.category))
            extra.addIfNotAlreadyThere (r.info.category);
    extra.sortNatural();
    categories.addArray (extra);
    categoriesVersion = version;
    return categories;
}

const std::vector<int>& PresetLibrary::order (Sort sort) const
{
    // Each sort keeps its own cache, so switching between them does not throw away the other one's
    // result.
    auto& sorted = sort == Sort::byName ? byName : byCategory;
    if (sorted.version == version)
        return sorted.rows;

    // Ranks are worked out once per rebuild, not once per comparison, since categoryRank copies
    // the category list each time it is called.
    std::vector<int> rank (rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        rank[i] = categoryRank (rows[i].info.category);

    sorted.rows.resize (rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        sorted.rows[i] = (int) i;

    auto byNameThen = [this] (int a, int b) {
        return PresetSearch::compareNatural (rows[(size_t) a].sortName, rows[(size_t) b].sortName);
    };
    std::stable_sort (sorted.rows.begin(), sorted.rows.end(), [&] (int a, int b) {
        const auto& ra = rows[(size_t) a];
        const auto& rb = rows[(size_t) b];
        // Ranks run from -1 to the category count, so the difference only carries their order. For
        // example, rank -1 against rank 0 gives -1, which puts the uncategorised row first.
        const int categoryOrder = rank[(size_t) a] - rank[(size_t) b];
        // Within a category the factory presets keep the library's (and the host's) order.
        if (sort == Sort::byCategory && categoryOrder == 0 && ra.isFactory() && rb.isFactory())
            return ra.factoryIndex < rb.factoryIndex;
        const int nameOrder = byNameThen (a, b);
        // By name, a name tie falls to category order; by category, a category tie falls to name
        // order. Equal names in the same category then fall to the checks below.
        const int first = sort == Sort::byName ? nameOrder : categoryOrder;
        const int second = sort == Sort::byName ? categoryOrder : nameOrder;
        if (first != 0)
            return first < 0;
        if (second != 0)
            return second < 0;
        // A factory preset before a file of the same name, then files by path.
        if (ra.isFactory() != rb.isFactory())
            return ra.isFactory();
        // The path is the last tiebreak, so the order stays total and the same on every rebuild.
        return ra.file.getFullPathName() < rb.file.getFullPathName();
    });
    sorted.version = version;
    return sorted.rows;
}

//==============================================================================
int PresetLibrary::findKey (const juce::String& key) const
{
    // A linear search, because keys have no index of their own.
    for (int i = 0; i < size(); ++i)
        if (rows[(size_t) i].key == key)
            return i;
    return -1;
}

int PresetLibrary::findFile (const juce::File& file) const
{
    // Only user rows are in this map, so a factory preset is never found by file.
    const auto it = rowOfPath.find (file.getFullPathName());
    return it != rowOfPath.end() ? it->second : -1;
}

int PresetLibrary::findDisplayName (const juce::String& name) const
{
    if (name.isEmpty())
        return -1;
    // The first match in row order wins, and factory rows come first in rows, so a factory preset
    // beats a file showing the same name.
    for (int i = 0; i < size(); ++i)
        if (rows[(size_t) i].displayName() == name)
            return i;
    return -1;
}
