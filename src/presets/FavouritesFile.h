#pragma once

#include <juce_core/juce_core.h>

#include <set>

// The musician's favourite presets: one small file in the "ZELVORA" application-data folder,
// shared by every instance and every session. Each change reads the file again first and writes
// the whole of it through a temporary file, so two instances never undo each other's changes
// and a crash never leaves half a file. A missing or empty file is no favourites; a damaged one is
// copied beside it as a backup, read as no favourites and replaced by the next change.
//
//     <ZelvoraFavourites version="1">
//       <Favourite preset="factory:Sub/Basalt"/>
//       <Favourite preset="user:Acid/Rubber Duck.zelvora"/>
//     </ZelvoraFavourites>
//
// Presets are named by where they come from, not by list position, so favourites survive new
// factory presets and renamed neighbours. Message thread (or any one thread at a time).
class FavouritesFile
{
public:
    static constexpr const char* fileName = "Favourites.xml";
    static constexpr const char* rootType = "ZelvoraFavourites";
    static constexpr const char* entryType = "Favourite";
    static constexpr const char* backupName = "Favourites (damaged).xml";
    static constexpr int version = 1;
    // A few thousand favourites are a few hundred kilobytes; more is not a favourites file.
    static constexpr juce::int64 maxFileBytes = 4 * 1024 * 1024;
    static constexpr int maxKeyLength = 1024;
    // Damaged texts kept at most, each once.
    static constexpr int maxBackups = 20;

    explicit FavouritesFile (juce::File file);

    // "ZELVORA/Favourites.xml" in the user's application-data folder.
    static juce::File defaultFile();
    const juce::File& getFile() const noexcept { return file; }

    // Reads the file again. A damaged file reads as none and says why (after keeping a backup).
    juce::Result read();
    const std::set<juce::String>& getKeys() const noexcept { return keys; }
    bool contains (const juce::String& key) const { return keys.count (key) > 0; }

    // Marks or unmarks one preset on top of what the file holds now and writes it. False when the
    // file could not be written (the change is still kept in memory for this session).
    bool set (const juce::String& key, bool favourite);

private:
    void keepBackup (const juce::MemoryBlock& damaged);

    juce::File file;
    std::set<juce::String> keys;
};
