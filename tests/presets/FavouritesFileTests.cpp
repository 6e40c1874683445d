// Favourites: one small file shared by every instance, written whole through a temporary file;
// missing or empty is none, damaged is kept as a backup, read as none and replaced by the next
// change.
#include "PresetBrowserFixture.h"

#include "presets/FavouritesFile.h"

namespace
{
class Favourites : public PresetBrowserFixture
{
protected:
    juce::File favouritesFile() const { return locations.favouritesFile; }
    juce::File backup() const { return favouritesFile().getSiblingFile (FavouritesFile::backupName); }
};
}

TEST_F (Favourites, MissingEmptyOrDamagedReadsAsNoneAndADamagedFileIsKept)
{
    struct Case
    {
        const char* what;
        const char* text;   // null: no file
        bool damaged;
    };
    const Case cases[] = {
        { "missing", nullptr, false },
        { "empty", "", false },
        { "blank", "  \n\t ", false },
        { "cut short", "<ZelvoraFavourites version=\"1\"><Favourite preset=\"factory:Sub/Basalt\"", true },
        { "not XML", "\x01\x02\x03 favourites", true },
        { "another document", "<ZelvoraPreset version=\"4\"/>", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        favouritesFile().deleteFile();
        backup().deleteFile();
        if (c.text != nullptr)
            ASSERT_TRUE (favouritesFile().replaceWithText (c.text));

        FavouritesFile f (favouritesFile());
        EXPECT_EQ (f.read().failed(), c.damaged);
        EXPECT_TRUE (f.getKeys().empty());
        EXPECT_EQ (backup().existsAsFile(), c.damaged);
        if (c.damaged)
        {
            EXPECT_EQ (backup().loadFileAsString(), juce::String (c.text)) << "kept as it was";
            // Read again: still one backup.
            f.read();
            EXPECT_EQ (favouritesFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, "Favourites (damaged)*").size(), 1);
            // The next change writes a good file in its place, with only the new favourite.
            ASSERT_TRUE (f.set ("factory:Acid/Citric Bite", true));
            FavouritesFile again (favouritesFile());
            EXPECT_TRUE (again.read().wasOk());
            EXPECT_EQ (again.getKeys(), (std::set<juce::String> { "factory:Acid/Citric Bite" }));
            EXPECT_EQ (backup().loadFileAsString(), juce::String (c.text));
        }
    }
}

TEST_F (Favourites, TwoInstancesShareTheFileAndNeitherUndoesTheOther)
{
    // A second instance with its own browser, on the same folder and file.
    auto second = std::make_unique<ZelvoraAudioProcessor>();
    auto secondBrowser = std::make_unique<PresetBrowserModel> (*second, locations);
    auto& otherLibrary = secondBrowser->getLibrary();

    const int twang = factoryRow ("Twang Bass");
    ASSERT_TRUE (library().setFavourite (twang, true));
    // The other instance sees it when its browser next opens (the list is looked at again).
    EXPECT_FALSE (otherLibrary.isFavourite (twang));
    otherLibrary.refresh();
    EXPECT_TRUE (otherLibrary.isFavourite (twang));

    // Its own change keeps the first instance's, though it had not looked again since.
    const int basalt = library().findKey ("factory:Sub/Basalt");
    ASSERT_GE (basalt, 0);
    ASSERT_TRUE (otherLibrary.setFavourite (basalt, true));
    library().refresh();
    EXPECT_TRUE (library().isFavourite (twang));
    EXPECT_TRUE (library().isFavourite (basalt));

    PresetFilter favourites;
    favourites.category = PresetFilter::favouritesEntry;
    browser->setFilter (favourites);
    EXPECT_EQ (shownNames(), (juce::StringArray { "Sub: Basalt", "Pluck: Twang Bass" }));

    // Written whole, through a temporary file that does not stay.
    FavouritesFile direct (favouritesFile());
    ASSERT_TRUE (direct.read().wasOk());
    EXPECT_EQ (direct.getKeys(), (std::set<juce::String> { "factory:Pluck/Twang Bass", "factory:Sub/Basalt" }));
    EXPECT_EQ (favouritesFile().getParentDirectory().findChildFiles (juce::File::findFiles | juce::File::findDirectories, false, "*").size(), 2)
        << "the favourites file and the preset folder, nothing else";

    // Unmarking goes through the file too.
    ASSERT_TRUE (library().setFavourite (twang, false));
    otherLibrary.refresh();
    EXPECT_FALSE (otherLibrary.isFavourite (twang));
    EXPECT_TRUE (otherLibrary.isFavourite (basalt));

    secondBrowser.reset();
    second.reset();
}

TEST_F (Favourites, AUserPresetIsNamedByItsPlaceInTheFolderAndSurvivesANewScan)
{
    PresetInfo info;
    info.name = "Mine";
    info.category = "Growl";
    ASSERT_TRUE (browser->save (info, false).wasOk());
    const int row = library().findDisplayName ("Growl: Mine");
    ASSERT_GE (row, 0);
    EXPECT_EQ (library()[row].key, "user:Growl/Mine.zelvora");
    ASSERT_TRUE (library().setFavourite (row, true));

    // A new instance, the folder read from scratch: still a favourite.
    makeBrowser();
    const int again = library().findDisplayName ("Growl: Mine");
    ASSERT_GE (again, 0);
    EXPECT_TRUE (library().isFavourite (again));
}
