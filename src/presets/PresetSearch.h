#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

// The preset browser's search: a row matches when every word typed is found somewhere in its
// name, category, tags, author or comment, whatever the case and accents ("Säge" finds "sage",
// "SUB" finds "Sub"). Texts are folded once when a row is listed, so a keystroke only compares
// plain bytes.
namespace PresetSearch
{
    // Lower case, accents taken off the Latin letters (é -> e, ß -> ss, Æ -> ae), combining marks
    // dropped; everything else kept as it is. UTF-8.
    std::string fold (const juce::String& text);

    // The folded words of what was typed, split at white space; none for an empty query.
    std::vector<std::string> words (const juce::String& query);

    // The text a row is searched in: its fields folded and joined by line breaks, so no word is
    // found across two fields.
    std::string haystack (const juce::StringArray& fields);

    // Every word occurs in the haystack (true for no words).
    bool matchesAll (const std::string& haystack, const std::vector<std::string>& words);

    // Orders folded names as people read them: digit runs by their value ("Bass 2" before
    // "Bass 10"), the rest byte by byte. Negative, zero or positive.
    int compareNatural (const std::string& a, const std::string& b);
}
