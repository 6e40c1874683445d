/*
 * Reads and writes the metadata element of a preset document. Texts are cut to a single line and
 * to their length limits, and tags are filtered against a fixed vocabulary. The same cleaning runs
 * both when a document is read and when one is written, so a hand-edited file and a freshly saved
 * one give the same values.
 */
#include "presets/PresetInfo.h"

namespace
{
// Turns each CR, LF and tab into a space, trims, cuts to maxLength and trims again, so a cut that
// lands just after a space leaves no trailing blank: "  Deep\tSine " with a limit of 5 becomes
// "Deep Sine", then "Deep ", then "Deep".
juce::String cleaned (const juce::String& text, int maxLength)
{
    // One line: line breaks and tabs in a name or comment would break a list row or a tooltip.
    return text.replaceCharacters ("\r\n\t", "   ").trim().substring (0, maxLength).trim();
}
}

const juce::StringArray& PresetInfo::factoryCategories()
{
    static const juce::StringArray categories { "Sub", "Reese", "Acid", "Pluck", "Growl", "Wobble", "Sequence", "Lead" };
    return categories;
}

const juce::StringArray& PresetInfo::tagVocabulary()
{
    static const juce::StringArray tags { "dark",  "bright",  "clean",    "distorted", "mono",      "wide",
                                          "short", "long",    "evolving", "sequenced", "detuned",   "resonant" };
    return tags;
}

// Each word is lowered and split on spaces, commas, semicolons and line breaks. The loop then
// walks the vocabulary rather than the input, so duplicates collapse and the result follows
// vocabulary order: "Mono, DARK mono" gives "dark mono".
juce::StringArray PresetInfo::normaliseTags (const juce::StringArray& words)
{
    juce::StringArray given;
    for (const auto& w : words)
        given.addTokens (w.toLowerCase(), " ,;\t\r\n", "");

    juce::StringArray kept;
    for (const auto& tag : tagVocabulary())
        if (given.contains (tag))
            kept.add (tag);
    return kept;
}

PresetInfo PresetInfo::read (const juce::XmlElement& presetRoot, const juce::String& fallbackName)
{
    PresetInfo info;
    info.name = cleaned (fallbackName, maxNameLength);

    // Without the element, the result keeps the cleaned file name and the struct's default "User"
    // category.
    const auto* e = presetRoot.getChildByName (elementName);
    if (e == nullptr)
        return info;

    if (const auto name = cleaned (e->getStringAttribute ("name"), maxNameLength); name.isNotEmpty())
        info.name = name;
    // An empty category is none at all ("Init (Zero)").
    if (e->hasAttribute ("category"))
        info.category = cleaned (e->getStringAttribute ("category"), maxCategoryLength);
    info.author = cleaned (e->getStringAttribute ("author"), maxAuthorLength);
    info.comment = cleaned (e->getStringAttribute ("comment"), maxCommentLength);
    // The attribute goes in as a single word; normaliseTags does the splitting.
    info.tags = normaliseTags ({ e->getStringAttribute ("tags") });
    return info;
}

std::unique_ptr<juce::XmlElement> PresetInfo::createElement() const
{
    auto e = std::make_unique<juce::XmlElement> (elementName);
    e->setAttribute ("name", cleaned (name, maxNameLength));
    e->setAttribute ("category", cleaned (category, maxCategoryLength));
    e->setAttribute ("author", cleaned (author, maxAuthorLength));
    e->setAttribute ("tags", normaliseTags (tags).joinIntoString (" "));
    e->setAttribute ("comment", cleaned (comment, maxCommentLength));
    return e;
}
