#pragma once

#include "presets/FactoryLibrary.h"
#include "presets/PresetInfo.h"

#include <vector>

// A user's preset folder of any size, written for a test or the bench: real factory documents
// under new names, spread over the library's categories, a category of the user's own and the
// folder's top level (files saved before categories existed, with no description), and every
// `damagedEvery`th file damaged in one of four ways.
struct GeneratedPresetFolder
{
    struct Expected
    {
        juce::File file;
        juce::String name, category;
        bool damaged = false;
    };

    juce::File folder;
    std::vector<Expected> files;

    static constexpr const char* ownCategory = "Keys";

    static GeneratedPresetFolder make (const juce::File& folder, int count, int damagedEvery)
    {
        GeneratedPresetFolder g;
        g.folder = folder;
        folder.createDirectory();

        // The documents' texts once each; only their descriptions change from file to file.
        const auto& library = FactoryLibrary::get();
        juce::StringArray texts;
        for (int i = 1; i < library.size(); ++i)
            texts.add (library.createDocument (i)->toString());

        auto categories = PresetInfo::factoryCategories();
        categories.add (ownCategory);
        categories.add (PresetInfo::userCategory);

        for (int i = 0; i < count; ++i)
        {
            Expected e;
            e.name = "Gen " + juce::String (i).paddedLeft ('0', 4);
            e.category = categories[i % categories.size()];
            const bool topLevel = e.category == PresetInfo::userCategory;
            e.file = (topLevel ? folder : folder.getChildFile (e.category)).getChildFile (e.name + ".zelvora");
            e.file.getParentDirectory().createDirectory();
            e.damaged = damagedEvery > 0 && i % damagedEvery == damagedEvery - 1;

            auto text = texts[i % texts.size()];
            const int start = text.indexOf ("<PresetInfo");
            const int end = text.indexOf (start, "/>") + 2;
            if (topLevel)
            {
                // Saved before descriptions existed: its file name is its name.
                text = text.substring (0, start) + text.substring (end);
            }
            else
            {
                PresetInfo info;
                info.name = e.name;
                info.category = e.category;
                info.author = "Generated";
                info.tags = PresetInfo::normaliseTags ({ PresetInfo::tagVocabulary()[i % 12] });
                info.comment = "Generated preset number " + juce::String (i);
                const auto element = info.createElement()->toString (juce::XmlElement::TextFormat().withoutHeader().singleLine());
                text = text.substring (0, start) + element + text.substring (end);
            }

            if (e.damaged)
            {
                switch ((i / damagedEvery) % 4)
                {
                    case 0: text = text.substring (0, text.length() / 2); break;               // cut short
                    case 1: text = "\x01\x02 not a preset at all"; break;                      // not XML
                    case 2: text = "<?xml version=\"1.0\"?>\n<SomethingElse/>"; break;         // not a preset
                    default: text = {}; break;                                                 // empty
                }
            }
            e.file.replaceWithText (text);
            g.files.push_back (e);
        }
        return g;
    }
};
