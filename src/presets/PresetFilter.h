#pragma once

#include "presets/PresetLibrary.h"

// What the preset browser shows of the library: one category entry, the words typed into the
// search field and the tag chips that are on, in one of the sorts. "<" and ">" step through the
// same rows. An empty filter ("All", nothing typed, no tag) shows every preset.
struct PresetFilter
{
    // The list's entries beside the categories of the library.
    static constexpr const char* allEntry = "All";
    static constexpr const char* favouritesEntry = "Favourites";
    // Every file of the user's folder, whatever its category.
    static constexpr const char* userEntry = PresetInfo::userCategory;

    juce::String category { allEntry };
    juce::String text;
    juce::StringArray tags;   // every one must be on a row
    PresetLibrary::Sort sort = PresetLibrary::Sort::byCategory;

    bool isEmpty() const { return category == allEntry && text.trim().isEmpty() && tags.isEmpty(); }

    bool operator== (const PresetFilter& other) const
    {
        return category == other.category && text == other.text && tags == other.tags && sort == other.sort;
    }
    bool operator!= (const PresetFilter& other) const { return ! operator== (other); }

    // The matching rows, in the sort's order.
    std::vector<int> apply (const PresetLibrary& library) const;

    // The entries of the category list: "All", the library's categories, "Favourites", "User".
    static juce::StringArray listEntries (const PresetLibrary& library);
};
