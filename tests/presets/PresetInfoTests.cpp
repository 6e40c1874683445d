/*
 * Checks how a preset's description is read from its XML. A missing element makes the file the
 * user's own under its file name, tags are kept only from a fixed vocabulary and in its order, and
 * texts are trimmed to one line within length limits. A description written with createElement
 * reads back the same.
 */
#include "PresetFixture.h"

namespace
{
// Wraps the given description element in a version 4 document with an empty PARAMS element, so
// only the description varies between cases.
std::unique_ptr<juce::XmlElement> presetDocument (const juce::String& infoElement)
{
    return juce::parseXML ("<ZelvoraPreset version=\"4\">" + infoElement + "<PARAMS/></ZelvoraPreset>");
}
}

TEST (PresetInfo, AFileWithoutADescriptionIsTheUsersOwnUnderItsFileName)
{
    // No PresetInfo element at all: name comes from the fallback and category becomes
    // userCategory.
    const auto doc = presetDocument ("");
    const auto info = PresetInfo::read (*doc, "My Bass");
    EXPECT_EQ (info.name, "My Bass");
    EXPECT_EQ (info.category, PresetInfo::userCategory);
    EXPECT_TRUE (info.author.isEmpty());
    EXPECT_TRUE (info.comment.isEmpty());
    EXPECT_TRUE (info.tags.isEmpty());
}

TEST (PresetInfo, TagsKeepTheVocabularyOnceEachInItsOrder)
{
    struct Case { const char* given; const char* kept; };
    // Case, commas and semicolons, repeated words and unknown words such as "shiny" are all
    // dropped; "MONO,Dark;dark" keeps "dark mono", in vocabulary order rather than the order
    // given.
    const Case cases[] {
        { "dark mono", "dark mono" },
        { "MONO,Dark;dark", "dark mono" },
        { "wide shiny  evolving", "wide evolving" },
        { "", "" },
        { "sub bass", "" },
    };
    for (const auto& c : cases)
    {
        const auto doc = presetDocument ("<PresetInfo name=\"x\" tags=\"" + juce::String (c.given) + "\"/>");
        EXPECT_EQ (PresetInfo::read (*doc, {}).tags.joinIntoString (" "), c.kept) << c.given;
    }
    EXPECT_EQ (PresetInfo::tagVocabulary().size(), 12);
}

TEST (PresetInfo, TextsAreOneTrimmedLineWithinTheirLimits)
{
    const auto longText = juce::String::repeatedString ("abc ", 300);
    // The &#10; entity puts a real line break into the name, which the reader turns into a single
    // space.
    const auto doc = presetDocument ("<PresetInfo name=\"  Two&#10;Lines \" category=\" Acid \" author=\"" + longText
                                     + "\" comment=\"" + longText + "\"/>");
    const auto info = PresetInfo::read (*doc, "fallback");
    EXPECT_EQ (info.name, "Two Lines");
    EXPECT_EQ (info.category, "Acid");
    EXPECT_LE (info.author.length(), PresetInfo::maxAuthorLength);
    EXPECT_LE (info.comment.length(), PresetInfo::maxCommentLength);
    // 300 copies of "abc " make 1200 characters; after the cut, the trailing space is trimmed too.
    EXPECT_FALSE (info.comment.endsWithChar (' '));

    const auto unnamed = presetDocument ("<PresetInfo name=\"   \" category=\"\"/>");
    EXPECT_EQ (PresetInfo::read (*unnamed, "fallback").name, "fallback");
    // An empty category attribute stays empty, unlike a missing description, which gives
    // userCategory.
    EXPECT_TRUE (PresetInfo::read (*unnamed, "fallback").category.isEmpty()) << "an empty category is none";
}

TEST (PresetInfo, WrittenAndReadBackTheSame)
{
    PresetInfo info;
    info.name = "Rubber";
    info.category = "Acid";
    info.author = PresetInfo::factoryAuthor;
    // Quotes and an ampersand must survive escaping on write and unescaping on read.
    info.comment = "Squelch with a \"quote\" & an ampersand.";
    info.tags = { "resonant", "dark", "mono" };
    auto root = std::make_unique<juce::XmlElement> ("ZelvoraPreset");
    // createElement returns ownership, and release hands it to root, which then owns the element.
    root->addChildElement (info.createElement().release());
    const auto back = PresetInfo::read (*juce::parseXML (root->toString()), {});
    EXPECT_EQ (back.name, info.name);
    EXPECT_EQ (back.category, info.category);
    EXPECT_EQ (back.author, info.author);
    EXPECT_EQ (back.comment, info.comment);
    // Tags come back in vocabulary order, not in the order they were set.
    EXPECT_EQ (back.tags, (juce::StringArray { "dark", "mono", "resonant" }));
}
