/*
 * Folds text for searching and ordering: ASCII is lowered, accented Latin letters become plain
 * spellings from two tables, combining marks vanish, and other characters are lowered and kept as
 * UTF-8. words and haystack both go through fold, so a query and the rows it searches are folded
 * alike, and matchesAll and compareNatural then work on plain bytes.
 */
#include "presets/PresetSearch.h"

namespace
{
// U+00C0 .. U+00FF: what each letter reads as without its accent (null: kept as it is).
constexpr const char* latin1[64] = {
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",   // C0
    "d", "n", "o", "o", "o", "o", "o", nullptr, "o", "u", "u", "u", "u", "y", "th", "ss", // D0
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",   // E0
    "d", "n", "o", "o", "o", "o", "o", nullptr, "o", "u", "u", "u", "u", "y", "th", "y"  // F0
};

// U+0100 .. U+017F (Latin Extended-A), as ranges that share one plain form.
struct PlainRange
{
    juce::juce_wchar first, last;
    const char* plain;
};
// The ranges cover 0x100 to 0x17f with no gap or overlap, so each code point there has exactly one
// plain form.
constexpr PlainRange latinExtendedA[] = {
    { 0x100, 0x105, "a" },  { 0x106, 0x10d, "c" },  { 0x10e, 0x111, "d" },  { 0x112, 0x11b, "e" },
    { 0x11c, 0x123, "g" },  { 0x124, 0x127, "h" },  { 0x128, 0x131, "i" },  { 0x132, 0x133, "ij" },
    { 0x134, 0x135, "j" },  { 0x136, 0x138, "k" },  { 0x139, 0x142, "l" },  { 0x143, 0x14b, "n" },
    { 0x14c, 0x151, "o" },  { 0x152, 0x153, "oe" }, { 0x154, 0x159, "r" },  { 0x15a, 0x161, "s" },
    { 0x162, 0x167, "t" },  { 0x168, 0x173, "u" },  { 0x174, 0x175, "w" },  { 0x176, 0x178, "y" },
    { 0x179, 0x17e, "z" },  { 0x17f, 0x17f, "s" }
};

constexpr juce::juce_wchar firstCombiningMark = 0x300, lastCombiningMark = 0x36f;

// Null outside 0xc0..0x17f and for latin1's two null entries; fold then keeps the character,
// lowered.
const char* plainForm (juce::juce_wchar c)
{
    if (c >= 0xc0 && c <= 0xff)
        return latin1[c - 0xc0];
    if (c >= 0x100 && c <= 0x17f)
        for (const auto& r : latinExtendedA)
            if (c >= r.first && c <= r.last)
                return r.plain;
    return nullptr;
}

// The C library's lower case knows only ASCII in the locale a host runs us in: Greek and Cyrillic
// capitals are lowered here.
juce::juce_wchar lower (juce::juce_wchar c)
{
    // Worked numbers: 0x410 becomes 0x430, and the block 0x400..0x40f lies 0x50 below its lower
    // case, so 0x400 becomes 0x450; 0x3a2 is left out of the first range.
    if ((c >= 0x391 && c <= 0x3a9 && c != 0x3a2) || (c >= 0x410 && c <= 0x42f))
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40f)
        return c + 0x50;
    return juce::CharacterFunctions::toLowerCase (c);
}

// Appends only the bytes the encoding needs, so the zeroed buffer's terminator never reaches the
// output.
void appendUtf8 (std::string& out, juce::juce_wchar c)
{
    char bytes[8] = {};
    const auto n = juce::CharPointer_UTF8::getBytesRequiredFor (c);
    juce::CharPointer_UTF8 (bytes).write (c);
    out.append (bytes, n);
}
}

namespace PresetSearch
{
std::string fold (const juce::String& text)
{
    std::string out;
    out.reserve ((size_t) text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c < 0x80)
        {
            out.push_back ((char) juce::CharacterFunctions::toLowerCase (c));
            continue;
        }
        // Dropping marks makes a letter followed by a combining accent fold the same as the
        // precomposed letter, which the tables map.
        if (c >= firstCombiningMark && c <= lastCombiningMark)
            continue;
        if (const auto* plain = plainForm (c))
        {
            out.append (plain);
            continue;
        }
        appendUtf8 (out, lower (c));
    }
    return out;
}

std::vector<std::string> words (const juce::String& query)
{
    juce::StringArray tokens;
    tokens.addTokens (query, " \t\r\n", "");
    std::vector<std::string> result;
    // A token that folds to nothing, such as one made only of combining marks, is left out; as an
    // empty word it would be found in every row.
    for (const auto& t : tokens)
        if (auto w = fold (t); ! w.empty())
            result.push_back (std::move (w));
    return result;
}

std::string haystack (const juce::StringArray& fields)
{
    std::string out;
    for (const auto& f : fields)
    {
        out += fold (f);
        out += '\n';
    }
    return out;
}

bool matchesAll (const std::string& text, const std::vector<std::string>& ws)
{
    for (const auto& w : ws)
        if (text.find (w) == std::string::npos)
            return false;
    return true;
}

int compareNatural (const std::string& a, const std::string& b)
{
    auto isDigit = [] (char c) { return c >= '0' && c <= '9'; };
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size())
    {
        if (isDigit (a[i]) && isDigit (b[j]))
        {
            // Compare the runs by value: leading zeros off, then length, then digits.
            while (i < a.size() && a[i] == '0')
                ++i;
            while (j < b.size() && b[j] == '0')
                ++j;
            size_t ei = i, ej = j;
            while (ei < a.size() && isDigit (a[ei]))
                ++ei;
            while (ej < b.size() && isDigit (b[ej]))
                ++ej;
            // With leading zeros skipped, the longer run is the larger number, so "10" sorts after
            // "9"; "07" and "7" compare equal and the scan goes on.
            if (ei - i != ej - j)
                return ei - i < ej - j ? -1 : 1;
            if (const int c = a.compare (i, ei - i, b, j, ej - j); c != 0)
                return c;
            i = ei;
            j = ej;
            continue;
        }
        // Bytes compare unsigned, so the UTF-8 bytes of non-ASCII text sort after all ASCII.
        if (a[i] != b[j])
            return (unsigned char) a[i] < (unsigned char) b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    // A name that is a prefix of the other sorts first: "bass" before "bass 2".
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}
}
