// The preset browser's model: categories, search, tags and sorts over factory and user presets,
// "<" / ">" within what is shown, saving into the user's folder, and loading.
#include "PresetBrowserFixture.h"

#include "core/Parameters.h"

namespace
{
class PresetBrowser : public PresetBrowserFixture
{
protected:
    void SetUp() override
    {
        PresetBrowserFixture::SetUp();
        // A few presets of the user's own: one in a factory category, one in a category of its
        // own, one without any (an earlier build's file), each with words the search can find.
        writeUserPreset ("Rubber Duck", "Acid", "bright resonant", juce::String (juce::CharPointer_UTF8 ("Zoë")), "A squelchy 303 line");
        writeUserPreset ("Velvet Floor", "Keys", "dark long", "Sam", "Soft keys for slow chords");
        const auto old = locations.userFolder.getChildFile ("Old Habit.zelvora");
        ASSERT_TRUE (browser->getPresetManager().savePreset (old));
        old.replaceWithText (old.loadFileAsString().replace (old.loadFileAsString().fromFirstOccurrenceOf ("<PresetInfo", true, false).upToFirstOccurrenceOf ("/>", true, false), {}));
        refreshAndWait();
    }

    PresetFilter filterFor (const juce::String& category, const juce::String& text = {}, juce::StringArray tags = {})
    {
        PresetFilter f;
        f.category = category;
        f.text = text;
        f.tags = tags;
        return f;
    }
};
}

TEST_F (PresetBrowser, EveryCategoryEntryShowsExactlyItsPresets)
{
    const auto entries = PresetFilter::listEntries (library());
    auto expectedEntries = juce::StringArray { "All" };
    expectedEntries.addArray (PresetInfo::factoryCategories());
    expectedEntries.addArray ({ "Keys", "Favourites", "User" });
    ASSERT_EQ (entries, expectedEntries);

    ASSERT_TRUE (library().setFavourite (factoryRow ("Twang Bass"), true));
    ASSERT_TRUE (library().setFavourite (library().findDisplayName ("Keys: Velvet Floor"), true));

    for (const auto& entry : entries)
    {
        SCOPED_TRACE (entry);
        browser->setFilter (filterFor (entry));
        std::set<int> shown (browser->getShownRows().begin(), browser->getShownRows().end());
        for (int r = 0; r < library().size(); ++r)
        {
            const auto& row = library()[r];
            const bool wanted = entry == "All"          ? true
                              : entry == "Favourites"   ? library().isFavourite (r)
                              : entry == "User"         ? ! row.isFactory()
                                                        : row.info.category == entry;
            EXPECT_EQ (shown.count (r) == 1, wanted) << row.displayName();
        }
    }
    // The user's folder holds every file, whatever its category; a file without a description
    // is the user's, named after the file.
    browser->setFilter (filterFor ("User"));
    EXPECT_EQ (shownNames(), (juce::StringArray { "Acid: Rubber Duck", "Keys: Velvet Floor", "User: Old Habit" }));
}

TEST_F (PresetBrowser, SearchAndTagsNarrowTheList)
{
    struct Case
    {
        const char* category;
        const char* text;
        juce::StringArray tags;
        juce::StringArray expected;   // empty: checked against the rule instead
    };
    const Case cases[] = {
        { "All", "zoe", {}, { "Acid: Rubber Duck" } },                           // author, accent-free
        { "All", "303 SQUELCHY", {}, { "Acid: Rubber Duck" } },                  // comment, two words
        { "All", "keys slow", {}, { "Keys: Velvet Floor" } },
        { "All", "old habit", {}, { "User: Old Habit" } },
        { "Keys", "rubber", {}, {} },                                           // category first
        { "All", "velvet", { "bright" }, {} },                                  // tag excludes it
        { "Acid", "", { "bright", "resonant" }, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.category) + " / " + c.text);
        browser->setFilter (filterFor (c.category, c.text, c.tags));
        if (c.expected.isEmpty())
        {
            for (const int r : browser->getShownRows())
            {
                const auto& row = library()[r];
                EXPECT_EQ (row.info.category, juce::String (c.category));
                for (const auto& t : c.tags)
                    EXPECT_TRUE (row.info.hasTag (t)) << row.displayName();
            }
            if (juce::String (c.text) == "rubber" || juce::String (c.text) == "velvet")
                EXPECT_TRUE (browser->getShownRows().empty());
        }
        else
        {
            EXPECT_EQ (shownNames(), c.expected);
        }
    }

    // "acid" finds the whole Acid category (by category) and nothing the word is not in.
    browser->setFilter (filterFor ("All", "acid"));
    for (int r = 0; r < library().size(); ++r)
    {
        const auto& row = library()[r];
        const bool mentions = (row.info.name + row.info.category + row.info.comment).containsIgnoreCase ("acid");
        const bool shown = std::count (browser->getShownRows().begin(), browser->getShownRows().end(), r) == 1;
        EXPECT_EQ (shown, mentions) << row.displayName();
    }
}

TEST_F (PresetBrowser, EveryTagChipShowsTheRowsCarryingIt)
{
    for (const auto& tag : PresetInfo::tagVocabulary())
    {
        SCOPED_TRACE (tag);
        browser->setFilter (filterFor ("All", {}, { tag }));
        int carrying = 0;
        for (int r = 0; r < library().size(); ++r)
            carrying += library()[r].info.hasTag (tag) ? 1 : 0;
        EXPECT_EQ ((int) browser->getShownRows().size(), carrying);
        for (const int r : browser->getShownRows())
            EXPECT_TRUE (library()[r].info.hasTag (tag));
    }
}

TEST_F (PresetBrowser, SortedByCategoryThenNameOrByName)
{
    browser->setFilter (filterFor ("All"));
    const auto byCategory = shownNames();
    ASSERT_EQ (byCategory.size(), library().size());
    EXPECT_EQ (byCategory[0], "Init (Zero)");
    // The factory presets in the library's (and the host's) order, then "Keys", then "User" last;
    // the user's "Acid" preset among the Acid presets, by name.
    juce::StringArray categoriesSeen;
    for (const auto& name : byCategory)
        if (name.contains (": "))
            categoriesSeen.addIfNotAlreadyThere (name.upToFirstOccurrenceOf (": ", false, false));
    auto wantCategories = PresetInfo::factoryCategories();
    wantCategories.addArray ({ "Keys", "User" });
    EXPECT_EQ (categoriesSeen, wantCategories);
    const int duck = byCategory.indexOf ("Acid: Rubber Duck");
    ASSERT_GT (duck, 0);
    EXPECT_TRUE (byCategory[duck - 1].startsWith ("Acid: ") && byCategory[duck - 1].compareNatural (byCategory[duck]) < 0);
    EXPECT_TRUE (byCategory[duck + 1].startsWith ("Acid: ") && byCategory[duck + 1].compareNatural (byCategory[duck]) > 0);
    for (int i = 0; i < FactoryLibrary::get().size(); ++i)
        if (i > 0)
            EXPECT_LT (byCategory.indexOf (FactoryLibrary::get().getProgramName (i - 1)),
                       byCategory.indexOf (FactoryLibrary::get().getProgramName (i)));

    browser->setSort (PresetLibrary::Sort::byName);
    const auto byName = shownNames();
    for (int i = 1; i < byName.size(); ++i)
    {
        auto name = [] (const juce::String& s) { return s.contains (": ") ? s.fromFirstOccurrenceOf (": ", false, false) : s; };
        EXPECT_LE (name (byName[i - 1]).compareNatural (name (byName[i])), 0) << byName[i - 1] << " / " << byName[i];
    }
}

TEST_F (PresetBrowser, ArrowsStepThroughWhatIsShownWrapping)
{
    browser->setFilter (filterFor ("Acid"));
    const auto acid = shownNames();
    ASSERT_EQ (acid.size(), 9);

    // From nothing: forwards to the first, back to the last.
    ASSERT_TRUE (browser->step (1).wasOk());
    EXPECT_EQ (processor->loadedPreset.getName(), acid[0]);
    for (int k = 1; k <= acid.size(); ++k)
    {
        ASSERT_TRUE (browser->step (1).wasOk());
        EXPECT_EQ (processor->loadedPreset.getName(), acid[k % acid.size()]);
    }
    ASSERT_TRUE (browser->step (-1).wasOk());
    EXPECT_EQ (processor->loadedPreset.getName(), acid[acid.size() - 1]);

    // Loaded from outside the filter (the host's program), ">" takes the first shown preset after
    // it in the whole list, "<" the last one before it.
    browser->loadRow (factoryRow ("Twang Bass"));   // Pluck, after Acid
    ASSERT_TRUE (browser->step (1).wasOk());
    EXPECT_EQ (processor->loadedPreset.getName(), acid[0]) << "wraps past the end";
    browser->loadRow (factoryRow ("Twang Bass"));
    ASSERT_TRUE (browser->step (-1).wasOk());
    EXPECT_EQ (processor->loadedPreset.getName(), acid[acid.size() - 1]);

    // A name the host set moves the cursor there.
    processor->loadedPreset.set (acid[3]);
    ASSERT_TRUE (browser->step (1).wasOk());
    EXPECT_EQ (processor->loadedPreset.getName(), acid[4]);

    // The loaded row is marked; a search with no match has nothing to step to.
    EXPECT_EQ (library()[browser->getLoadedRow()].displayName(), acid[4]);
    browser->setSearchText ("no such preset anywhere");
    EXPECT_TRUE (browser->step (1).failed());
    EXPECT_EQ (processor->loadedPreset.getName(), acid[4]);
}

TEST_F (PresetBrowser, ADamagedFileIsListedWithItsReasonAndSteppedOverLoadingNothing)
{
    const auto damaged = locations.userFolder.getChildFile ("Acid").getChildFile ("Broken.zelvora");
    ASSERT_TRUE (damaged.replaceWithText ("<ZelvoraPreset version=\"4\"><PARAMS><PARAM id=\"cutoff\" value=\"300\""));
    refreshAndWait();
    const int row = library().findFile (damaged);
    ASSERT_GE (row, 0);
    EXPECT_TRUE (library()[row].isDamaged());
    EXPECT_EQ (library()[row].problem, "not a ZELVORA preset (damaged or not XML)");

    browser->setFilter (filterFor ("User"));
    EXPECT_EQ (shownNames(), (juce::StringArray { "Acid: Rubber Duck", "Keys: Velvet Floor", "User: Broken", "User: Old Habit" }));

    ASSERT_TRUE (browser->loadRow (library().findDisplayName ("Keys: Velvet Floor")).wasOk());
    processor->getParameterTree().getParameter (ParamIDs::cutoff)->setValueNotifyingHost (0.123f);
    const auto before = processor->getParameterTree().getParameter (ParamIDs::cutoff)->getValue();

    // ">" reaches the damaged file: nothing loads, the box keeps its name, the reason comes back.
    const auto result = browser->step (1);
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().startsWith ("not a ZELVORA preset (damaged or not XML)"));
    EXPECT_EQ (browser->getCursorRow(), row);
    EXPECT_EQ (processor->loadedPreset.getName(), "Keys: Velvet Floor");
    EXPECT_EQ (processor->getParameterTree().getParameter (ParamIDs::cutoff)->getValue(), before);

    // The next ">" goes on past it.
    ASSERT_TRUE (browser->step (1).wasOk());
    EXPECT_EQ (processor->loadedPreset.getName(), "User: Old Habit");
}

TEST_F (PresetBrowser, SavingAsksForANewNameForFactoryPresetsAndWarnsBeforeReplacing)
{
    struct Case
    {
        const char* name;
        const char* category;
        PresetBrowserModel::SaveCheck check;
    };
    const Case cases[] = {
        { "Brand New", "Acid", PresetBrowserModel::SaveCheck::ok },
        { "Twang Bass", "Pluck", PresetBrowserModel::SaveCheck::factoryPreset },
        { "twang bass ", "pluck", PresetBrowserModel::SaveCheck::factoryPreset },   // any case, spaces
        { "Twang Bass", "Acid", PresetBrowserModel::SaveCheck::ok },                // another category
        { "Rubber Duck", "Acid", PresetBrowserModel::SaveCheck::exists },
        { "  ", "Acid", PresetBrowserModel::SaveCheck::noName },
        { "/..", "Acid", PresetBrowserModel::SaveCheck::noName },
        { "Fine", "", PresetBrowserModel::SaveCheck::noCategory },
        { "Fine", "All", PresetBrowserModel::SaveCheck::noCategory },
        { "Fine", "favourites", PresetBrowserModel::SaveCheck::noCategory },
    };
    for (const auto& c : cases)
    {
        PresetInfo info;
        info.name = c.name;
        info.category = c.category;
        EXPECT_EQ ((int) browser->planSave (info).check, (int) c.check) << c.name << " / " << c.category;
    }

    // A new preset goes into its category's folder, is listed at once and named in the box.
    PresetInfo info;
    info.name = "Brand New";
    info.category = "Acid";
    info.tags = { "dark" };
    info.comment = "Saved by the test";
    ASSERT_TRUE (browser->save (info, false).wasOk());
    const auto file = locations.userFolder.getChildFile ("Acid/Brand New.zelvora");
    EXPECT_TRUE (file.existsAsFile());
    const int row = library().findFile (file);
    ASSERT_GE (row, 0);
    EXPECT_EQ (library()[row].info.comment, "Saved by the test");
    EXPECT_TRUE (library()[row].info.hasTag ("dark"));
    EXPECT_EQ (processor->loadedPreset.getName(), "Acid: Brand New");
    EXPECT_EQ (browser->getCursorRow(), row);

    // Again under the same name: refused unless replacing, which keeps the one file.
    info.comment = "Changed";
    EXPECT_TRUE (browser->save (info, false).failed());
    EXPECT_EQ (library()[row].info.comment, "Saved by the test");
    ASSERT_TRUE (browser->save (info, true).wasOk());
    EXPECT_EQ (library()[library().findFile (file)].info.comment, "Changed");
    EXPECT_EQ (file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "Brand New*").size(), 1);

    // A factory preset is never written over.
    info.name = "Twang Bass";
    info.category = "Pluck";
    EXPECT_TRUE (browser->save (info, true).failed());
    EXPECT_FALSE (locations.userFolder.getChildFile ("Pluck").exists());

    // The dialog starts from the loaded preset's description.
    browser->loadRow (factoryRow ("Twang Bass"));
    const auto described = browser->describeLoaded();
    EXPECT_EQ (described.name, "Twang Bass");
    EXPECT_EQ (described.category, "Pluck");
    EXPECT_EQ ((int) browser->planSave (described).check, (int) PresetBrowserModel::SaveCheck::factoryPreset);
}

TEST_F (PresetBrowser, LoadingARowLoadsItsSoundAsOneUndoableStep)
{
    auto& model = processor->getSequencerModel();
    ASSERT_TRUE (browser->loadRow (factoryRow ("Super Lead")).wasOk());
    EXPECT_NEAR (plain (ParamIDs::cutoff), 2500.0f, 1.0f);
    EXPECT_EQ (processor->loadedPreset.getName(), "Lead: Super Lead");
    EXPECT_EQ (library()[browser->getLoadedRow()].displayName(), "Lead: Super Lead");

    ASSERT_TRUE (browser->loadRow (library().findDisplayName ("Acid: Rubber Duck")).wasOk());
    EXPECT_EQ (processor->loadedPreset.getName(), "Acid: Rubber Duck");
    ASSERT_TRUE (model.canUndo());
    EXPECT_EQ (model.getUndoName(), "Load preset Acid: Rubber Duck");
    model.undo();
    EXPECT_NEAR (plain (ParamIDs::cutoff), 2500.0f, 1.0f);
}
