#pragma once

#include "presets/PresetInfo.h"

#include <string>

// One preset of the browser's list: a factory preset or a file of the user's folder, with what
// it says about itself and, for a file that does not load, why.
struct PresetRow
{
    enum class Source { factory, user };

    Source source = Source::user;
    int factoryIndex = -1;        // factory rows: the entry of FactoryLibrary
    juce::File file;              // user rows
    PresetInfo info;
    juce::String problem;         // why the file does not load; empty when it does
    juce::int64 modified = 0;     // the file's time and size when it was read
    juce::int64 bytes = 0;
    std::string searchText;       // PresetSearch::haystack of name, category, tags, author, comment
    std::string sortName;         // the name folded, for sorting
    juce::String key;             // how favourites name it: "factory:Sub/Basalt", "user:Acid/Mine.zelvora"

    bool isFactory() const noexcept { return source == Source::factory; }
    bool isDamaged() const noexcept { return problem.isNotEmpty(); }

    // What the preset box shows: "Category: Name", or the bare name without a category.
    juce::String displayName() const
    {
        return info.category.isEmpty() ? info.name : info.category + ": " + info.name;
    }

    static constexpr const char* factoryKeyPrefix = "factory:";
    static constexpr const char* userKeyPrefix = "user:";
};
