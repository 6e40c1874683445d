#pragma once

#include <juce_core/juce_core.h>

// What a preset says about itself: name, category, author, a short comment and tags. It sits in
// an element of its own in the preset document, so builds that do not know it load the sound and
// pass it by.
//
//     <PresetInfo name="Deep Sine" category="Sub" author="ZELVORA Factory"
//                 tags="dark clean mono" comment="A pure sine sub for long notes."/>
struct PresetInfo
{
    static constexpr const char* elementName = "PresetInfo";
    static constexpr const char* factoryAuthor = "ZELVORA Factory";
    // Files without a category (every file saved before categories existed) are the user's own.
    static constexpr const char* userCategory = "User";

    static constexpr int maxNameLength = 64;
    static constexpr int maxCategoryLength = 32;
    static constexpr int maxAuthorLength = 64;
    static constexpr int maxCommentLength = 512;

    juce::String name;
    juce::String category { userCategory };
    juce::String author;
    juce::String comment;
    juce::StringArray tags;   // words of the vocabulary, in its order

    // The library's categories, in the order the preset list shows them.
    static const juce::StringArray& factoryCategories();

    // The fixed tag vocabulary: what each word promises is in the README.
    static const juce::StringArray& tagVocabulary();

    // Keeps the words of the vocabulary (any case, any separator), once each, in its order.
    static juce::StringArray normaliseTags (const juce::StringArray& words);

    // Reads the element of a preset document; without one, the name falls back to `fallbackName`
    // (the file's name) and the category is "User"; an empty category is none. Texts are trimmed
    // and cut to their limits; unknown tags are dropped.
    static PresetInfo read (const juce::XmlElement& presetRoot, const juce::String& fallbackName);

    // The element, for a document being written.
    std::unique_ptr<juce::XmlElement> createElement() const;

    bool hasTag (const juce::String& tag) const { return tags.contains (tag); }
};
