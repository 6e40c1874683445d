#include "presets/FavouritesFile.h"

#include "core/SessionState.h"
#include "presets/BoundedFileRead.h"
#include "presets/SafeFileWriter.h"

FavouritesFile::FavouritesFile (juce::File f) : file (std::move (f)) {}

juce::File FavouritesFile::defaultFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("ZELVORA")
        .getChildFile (fileName);
}

juce::Result FavouritesFile::read()
{
    keys.clear();
    if (! file.existsAsFile())
        return juce::Result::ok();

    juce::MemoryBlock data;
    if (! readBoundedFile (file, maxFileBytes, data))
    {
        // Too large to be ours, or unreadable: nothing is copied, nothing is lost.
        return juce::Result::fail ("the favourites file cannot be read");
    }
    if (data.toString().trim().isEmpty())
        return juce::Result::ok();

    const auto xml = StoredXml::parse (data.getData(), data.getSize());
    if (xml == nullptr || ! xml->hasTagName (rootType))
    {
        keepBackup (data);
        return juce::Result::fail ("the favourites file is damaged (a copy is kept as \"" + juce::String (backupName) + "\")");
    }

    // A newer version's file: the entries this one knows are read, the rest passed by.
    for (auto* e : xml->getChildWithTagNameIterator (entryType))
        if (const auto key = e->getStringAttribute ("preset"); key.isNotEmpty() && key.length() <= maxKeyLength)
            keys.insert (key);
    return juce::Result::ok();
}

bool FavouritesFile::set (const juce::String& key, bool favourite)
{
    // Another instance may have changed the file since it was last read.
    read();
    if (favourite)
        keys.insert (key);
    else
        keys.erase (key);

    juce::XmlElement root (rootType);
    root.setAttribute ("version", version);
    for (const auto& k : keys)
        root.createNewChildElement (entryType)->setAttribute ("preset", k);

    if (! file.getParentDirectory().createDirectory())
        return false;
    return SafeFileWriter::replaceWithText (file, root.toString());
}

void FavouritesFile::keepBackup (const juce::MemoryBlock& damaged)
{
    // One copy of each damaged text: reading the same damaged file again adds no further copies.
    auto backup = file.getSiblingFile (backupName);
    for (int n = 2; backup.existsAsFile(); ++n)
    {
        if (n > maxBackups)
            return;
        juce::MemoryBlock existing;
        if (backup.loadFileAsData (existing) && existing == damaged)
            return;
        backup = file.getSiblingFile (juce::File (backupName).getFileNameWithoutExtension() + " " + juce::String (n) + ".xml");
    }
    SafeFileWriter::replaceWithData (backup, damaged.getData(), damaged.getSize());
}
