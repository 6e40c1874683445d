/*
 * Holds one instance's browser state on top of a PresetLibrary and a PresetManager: the filter,
 * the cached shown rows, a cursor key and a loaded key. It turns window gestures into loads, steps
 * and saves. Rows are remembered by key rather than index, so they survive the library being
 * rescanned and reordered. The processor's preset box name links the browser to loads made
 * elsewhere: every load or save here sets it, and followLoadedName moves the cursor when the name
 * no longer matches the one recorded with it. Each operation that can change the window ends in
 * changed, which notifies the listeners.
 */
#include "presets/PresetBrowserModel.h"

#include "presets/PresetFolderScanner.h"

namespace
{
PresetLibrary::Locations& newInstanceLocations()
{
    // This is built on first use and shared by every browser made afterwards. A browser keeps the
    // copy it was built with.
    static PresetLibrary::Locations locations = PresetLibrary::Locations::defaults();
    return locations;
}

bool sameText (const juce::String& a, const juce::String& b) { return a.trim().equalsIgnoreCase (b.trim()); }
}

PresetBrowserModel& PresetBrowserModel::of (ZelvoraAudioProcessor& processor)
{
    // The browser is made lazily and stored on the processor as a ModelPart. The cast turns that
    // stored part back into the browser created here.
    if (processor.presetBrowser == nullptr)
        processor.presetBrowser = std::make_unique<PresetBrowserModel> (processor, locationsForNewInstances());
    return static_cast<PresetBrowserModel&> (*processor.presetBrowser);
}

void PresetBrowserModel::setLocationsForNewInstances (const PresetLibrary::Locations& locations)
{
    newInstanceLocations() = locations;
}

PresetLibrary::Locations PresetBrowserModel::locationsForNewInstances()
{
    return newInstanceLocations();
}

PresetBrowserModel::PresetBrowserModel (ZelvoraAudioProcessor& p, PresetLibrary::Locations locations)
    : processor (p),
      library (locations),
      presets (p.getSequencerModel(), p.getParameterTree(), locations.userFolder)
{
    library.addListener (this);
    // Files saved through the manager are passed on to the library, so it can list them.
    presets.onPresetSaved = [this] (const juce::File& file) { library.fileSaved (file); };
    // The list fills in the background from the start, so "<" and ">" find the user's presets
    // before the browser was ever opened.
    library.refresh();
}

PresetBrowserModel::~PresetBrowserModel()
{
    library.removeListener (this);
}

//==============================================================================
void PresetBrowserModel::setFilter (const PresetFilter& f)
{
    // An identical filter neither clears the cache nor notifies the listeners.
    if (f == filter)
        return;
    filter = f;
    shownStale = true;
    changed();
}

void PresetBrowserModel::setCategory (const juce::String& category)
{
    auto f = filter;
    f.category = category;
    setFilter (f);
}

void PresetBrowserModel::setSearchText (const juce::String& text)
{
    auto f = filter;
    f.text = text;
    setFilter (f);
}

void PresetBrowserModel::setTag (const juce::String& tag, bool on)
{
    auto f = filter;
    if (on)
        f.tags.addIfNotAlreadyThere (tag);
    else
        f.tags.removeString (tag);
    // In the vocabulary's order, so the same chips make the same filter.
    f.tags = PresetInfo::normaliseTags (f.tags);
    setFilter (f);
}

void PresetBrowserModel::setSort (PresetLibrary::Sort sort)
{
    auto f = filter;
    f.sort = sort;
    setFilter (f);
}

const std::vector<int>& PresetBrowserModel::getShownRows()
{
    // The list is worked out again only when the filter changed or the library's version moved on.
    // The initial stale flag and version -1 force the first computation.
    if (shownStale || shownVersion != library.getVersion())
    {
        shown = filter.apply (library);
        shownVersion = library.getVersion();
        shownStale = false;
    }
    return shown;
}

//==============================================================================
void PresetBrowserModel::followLoadedName()
{
    const auto name = processor.loadedPreset.getName();
    // The cursor is left alone while the box still shows the name recorded when the cursor was
    // last set.
    if (name == cursorFollows)
        return;
    // Loaded some other way: the cursor goes to what the box names now.
    cursorFollows = name;
    const int row = library.findDisplayName (name);
    // If the new name is not in the library, both keys empty, and getCursorRow then gives -1.
    cursorKey = row >= 0 ? library[row].key : juce::String();
    loadedKey = cursorKey;
}

int PresetBrowserModel::getCursorRow()
{
    followLoadedName();
    return cursorKey.isEmpty() ? -1 : library.findKey (cursorKey);
}

int PresetBrowserModel::getLoadedRow()
{
    followLoadedName();
    const auto name = processor.loadedPreset.getName();
    // The remembered loaded row wins while its display name still matches the box. Of two rows
    // showing the same name, the one actually loaded is then returned.
    if (const int row = library.findKey (loadedKey); row >= 0 && library[row].displayName() == name)
        return row;
    return library.findDisplayName (name);
}

void PresetBrowserModel::setCursor (int row)
{
    cursorKey = library.isValidRow (row) ? library[row].key : juce::String();
    // The current box name is recorded with the cursor so that followLoadedName leaves this choice
    // alone.
    cursorFollows = processor.loadedPreset.getName();
}

//==============================================================================
juce::Result PresetBrowserModel::loadRow (int row)
{
    const auto result = loadRowUnnoted (row);
    // Listeners are notified even on failure, because the cursor has already moved to the row.
    changed();
    return result;
}

juce::Result PresetBrowserModel::loadRowUnnoted (int r)
{
    if (! library.isValidRow (r))
        return juce::Result::fail ("no such preset");
    const auto row = library[r];
    // The cursor moves before loading, and cursorFollows keeps the old box name. A failed load
    // therefore leaves the cursor on the failed row.
    setCursor (r);

    if (row.isFactory())
    {
        if (! presets.applyFactoryPreset (row.factoryIndex))
            return juce::Result::fail ("the factory preset does not read");
    }
    else if (const auto result = PresetManager::loadPresetFile (row.file, processor.getSequencerModel(),
                                                                 processor.getParameterTree());
             result.failed())
    {
        // The list skims files; what only the whole parse refuses is marked now.
        library.markDamaged (r, result.getErrorMessage().replace (": " + row.file.getFullPathName(), {}));
        return result;
    }

    processor.loadedPreset.set (row.displayName());
    // cursorFollows is set to the new box name so that the next followLoadedName does not search
    // again.
    cursorFollows = row.displayName();
    loadedKey = row.key;
    return juce::Result::ok();
}

juce::Result PresetBrowserModel::step (int direction)
{
    const auto& rows = getShownRows();
    if (rows.empty())
        return juce::Result::fail ("no preset to step to");

    const int cursor = getCursorRow();
    int next = -1;
    if (const auto at = std::find (rows.begin(), rows.end(), cursor); at != rows.end())
    {
        const int i = (int) (at - rows.begin());
        const int n = (int) rows.size();
        // The index wraps both ways. With n = 5, going back from i = 0 gives ((0 − 1) % 5 + 5) % 5
        // = 4. A direction of 0 counts as backwards.
        next = rows[(size_t) (((i + (direction > 0 ? 1 : -1)) % n + n) % n)];
    }
    else if (cursor >= 0)
    {
        // The cursor is not shown (another category): the shown row after (or before) its place
        // in the whole list, wrapping.
        const auto& order = library.order (filter.sort);
        // placeOf maps each row to its position in the whole sorted list.
        std::vector<int> placeOf ((size_t) library.size(), 0);
        for (size_t i = 0; i < order.size(); ++i)
            placeOf[(size_t) order[i]] = (int) i;
        // Shown rows are scanned in order, and the first ranked past the cursor's place wins. With
        // place 7 and shown ranks 2, 5, 9, 12, forward picks 9 and back picks 5; with none past
        // it, forward wraps to the first row and back to the last.
        const int place = placeOf[(size_t) cursor];
        auto rank = [&] (int row) { return placeOf[(size_t) row]; };
        if (direction > 0)
        {
            next = rows.front();
            for (const int row : rows)
                if (rank (row) > place)
                {
                    next = row;
                    break;
                }
        }
        else
        {
            next = rows.back();
            for (auto it = rows.rbegin(); it != rows.rend(); ++it)
                if (rank (*it) < place)
                {
                    next = *it;
                    break;
                }
        }
    }
    else
    {
        // From nothing: forwards to the first, back to the last.
        next = direction > 0 ? rows.front() : rows.back();
    }
    return loadRow (next);
}

juce::Result PresetBrowserModel::loadFile (const juce::File& file)
{
    // A file the library lists goes through loadRow, so the cursor and damage marking apply to it
    // as well.
    if (const int row = library.findFile (file); row >= 0)
        return loadRow (row);

    const auto result = PresetManager::loadPresetFile (file, processor.getSequencerModel(), processor.getParameterTree());
    if (result.wasOk())
    {
        // A file from outside the folder is named as the browser would name it.
        const auto read = PresetFolderScanner::readRow (file, file.getParentDirectory());
        processor.loadedPreset.set (read.displayName());
        // This comes after the box is renamed, so cursorFollows records the new name and the
        // cursor stays empty.
        setCursor (-1);
    }
    changed();
    return result;
}

//==============================================================================
juce::String PresetBrowserModel::fileNameFor (const juce::String& text)
{
    // A name is one file in one folder: separators, dots that would hide it and characters file
    // systems refuse are taken out.
    auto name = juce::File::createLegalFileName (text.trim()).trim();
    // Leading dots are stripped one at a time with the spaces after them, so ". Deep" becomes
    // "Deep". The cut to maxNameLength is trimmed again because it may end on a space.
    while (name.startsWithChar ('.'))
        name = name.substring (1).trim();
    return name.substring (0, PresetInfo::maxNameLength).trim();
}

bool PresetBrowserModel::isReservedCategory (const juce::String& category)
{
    // "All" and "Favourites" entries are compared trimmed and ignoring case, so " favourites" is
    // refused too.
    return sameText (category, PresetFilter::allEntry) || sameText (category, PresetFilter::favouritesEntry);
}

PresetBrowserModel::SavePlan PresetBrowserModel::planSave (const PresetInfo& info) const
{
    SavePlan plan;
    const auto fileName = fileNameFor (info.name);
    const auto folderName = fileNameFor (info.category);
    if (fileName.isEmpty())
        return { SaveCheck::noName, {} };
    if (folderName.isEmpty() || isReservedCategory (info.category))
        return { SaveCheck::noCategory, {} };

    plan.file = library.getLocations().userFolder.getChildFile (folderName).getChildFile (fileName + PresetManager::extension);
    for (int r = 0; r < library.size(); ++r)
    {
        const auto& row = library[r];
        // Rows are matched by trimmed, case-insensitive name and category, the same test used for
        // reserved categories.
        if (! sameText (row.info.name, info.name) || ! sameText (row.info.category, info.category))
            continue;
        if (row.isFactory())
            return { SaveCheck::factoryPreset, {} };
        // A damaged row does not block the save; the scan goes on, and the planned file's own
        // existence is checked last.
        if (! row.isDamaged())
            return { SaveCheck::exists, row.file };
    }
    if (plan.file.exists())
        plan.check = SaveCheck::exists;
    return plan;
}

juce::Result PresetBrowserModel::save (const PresetInfo& given, bool replaceExisting)
{
    const auto plan = planSave (given);
    switch (plan.check)
    {
        case SaveCheck::noName: return juce::Result::fail ("give the preset a name");
        case SaveCheck::noCategory: return juce::Result::fail ("choose another category");
        case SaveCheck::factoryPreset: return juce::Result::fail ("factory presets cannot be overwritten: choose a new name");
        case SaveCheck::exists:
            if (! replaceExisting)
                return juce::Result::fail ("a preset of that name exists");
            break;
        case SaveCheck::ok: break;
    }

    auto info = given;
    info.name = info.name.trim();
    info.category = info.category.trim();
    // The folder for the category is created first; either step failing leaves the session and the
    // box unchanged.
    if (! plan.file.getParentDirectory().createDirectory() || ! presets.savePreset (plan.file, info))
        return juce::Result::fail ("the preset could not be written to " + plan.file.getFullPathName());

    // The box is renamed before setCursor, so cursorFollows matches it, and loadedKey is copied
    // from the new cursor.
    processor.loadedPreset.set (info.category + ": " + info.name);
    setCursor (library.findFile (plan.file));
    loadedKey = cursorKey;
    changed();
    return juce::Result::ok();
}

PresetInfo PresetBrowserModel::describeLoaded()
{
    PresetInfo info;
    if (const int row = getLoadedRow(); row >= 0)
    {
        info = library[row].info;
        // A factory preset's author is cleared, so a save based on it does not carry that author.
        if (library[row].isFactory())
            info.author = {};
    }
    if (info.category.isEmpty())
        info.category = PresetInfo::userCategory;
    return info;
}

bool PresetBrowserModel::toggleFavourite (int row)
{
    if (! library.isValidRow (row))
        return false;
    return library.setFavourite (row, ! library.isFavourite (row));
}

//==============================================================================
void PresetBrowserModel::presetLibraryChanged (PresetLibrary&)
{
    changed();
}

void PresetBrowserModel::changed()
{
    // Every gesture, library change or load ends here, so one callback covers the shown rows, the
    // cursor and the loaded preset.
    listeners.call ([this] (Listener& l) { l.presetBrowserChanged (*this); });
}
