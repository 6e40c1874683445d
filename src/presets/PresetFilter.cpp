/*
 * Turns a PresetFilter into the indices of the library rows to show, and lists the category
 * entries. apply walks the rows in the chosen sort's order, drops those outside the selected
 * entry, then keeps a row only if it has every active tag and matches every search word.
 */
#include "presets/PresetFilter.h"

#include "presets/PresetSearch.h"

std::vector<int> PresetFilter::apply (const PresetLibrary& library) const
{
    const auto words = PresetSearch::words (text);
    const bool all = category == allEntry;
    const bool favourites = category == favouritesEntry;
    const bool user = category == userEntry;

    std::vector<int> shown;
    for (const int r : library.order (sort))
    {
        const auto& row = library[r];
        // "Favourites" keeps only favourites, and "User" keeps rows that are not factory presets.
        // Any other entry but "All" keeps exact category matches; for example "Bass" keeps rows
        // whose category is "Bass".
        if (favourites ? ! library.isFavourite (r)
            : user     ? row.isFactory()
                       : ! all && row.info.category != category)
            continue;
        // With no tags on, `tagged` stays true.
        bool tagged = true;
        for (const auto& tag : tags)
            tagged = tagged && row.info.hasTag (tag);
        if (tagged && PresetSearch::matchesAll (row.searchText, words))
            shown.push_back (r);
    }
    return shown;
}

juce::StringArray PresetFilter::listEntries (const PresetLibrary& library)
{
    // "All" comes first, then the library's categories, and the two fixed entries come last.
    juce::StringArray entries { allEntry };
    entries.addArray (library.getCategories());
    entries.add (favouritesEntry);
    entries.add (userEntry);
    return entries;
}
