// The browser's search: case and accents never matter, every word typed must be found, in any
// of the fields a row is searched in, and names sort as people read them.
#include <gtest/gtest.h>

#include "presets/PresetSearch.h"

namespace
{
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }
}

TEST (PresetSearch, FoldsCaseAndAccentsAway)
{
    struct Case
    {
        const char* text;
        const char* folded;
    };
    const Case cases[] = {
        { "Deep SINE", "deep sine" },
        { "Crème Brûlée", "creme brulee" },
        { "ÀÁÂÃÄÅ àáâãäå", "aaaaaa aaaaaa" },
        { "Ærø Œuvre", "aero oeuvre" },
        { "Straße", "strasse" },
        { "Ñandú Çedilla", "nandu cedilla" },
        { "Łódź Ševčík", "lodz sevcik" },
        { "e\xcc\x81" "cole", "ecole" },                  // a combining accent
        { "Bass 2 ×", "bass 2 ×" },                        // signs stay
        { "Басс ΩΜΕΓΑ Ёж", "басс ωμεγα ёж" },              // Cyrillic and Greek: lower case only
    };
    for (const auto& c : cases)
        EXPECT_EQ (PresetSearch::fold (utf8 (c.text)), std::string (c.folded)) << c.text;
}

TEST (PresetSearch, EveryWordMustBeFoundInSomeField)
{
    const auto hay = PresetSearch::haystack ({ "Rubber Duck", "Acid", "bright resonant", utf8 ("Zoë Author"), "Squelchy 303 line" });
    struct Case
    {
        const char* query;
        bool found;
    };
    const Case cases[] = {
        { "", true },
        { "   ", true },
        { "acid", true },                 // category
        { "ACID rubber", true },          // two fields, any case
        { "resonant", true },             // tag
        { "zoe", true },                  // author, accent typed without it
        { "ZOË", true },
        { "303", true },                  // comment
        { "squelch duck bright", true },  // parts of words
        { "acid dark", false },           // one word missing is enough
        { "duckacid", false },            // never across two fields
        { "rubber\nduck", true },         // white space of any kind separates words
    };
    for (const auto& c : cases)
        EXPECT_EQ (PresetSearch::matchesAll (hay, PresetSearch::words (utf8 (c.query))), c.found) << c.query;
}

TEST (PresetSearch, NamesSortAsTheyRead)
{
    const char* ordered[] = { "bass", "bass 2", "bass 10", "bass 010b", "bassline", "z" };
    for (size_t i = 0; i + 1 < std::size (ordered); ++i)
    {
        EXPECT_LT (PresetSearch::compareNatural (ordered[i], ordered[i + 1]), 0) << ordered[i] << " < " << ordered[i + 1];
        EXPECT_GT (PresetSearch::compareNatural (ordered[i + 1], ordered[i]), 0);
    }
    EXPECT_EQ (PresetSearch::compareNatural ("bass 7", "bass 07"), 0);
}
