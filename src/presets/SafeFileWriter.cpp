/*
 * Replaces a file's whole contents by writing a hidden temporary sibling and then moving it over
 * the target.
 */
#include "presets/SafeFileWriter.h"

juce::File SafeFileWriter::temporaryFileFor (const juce::File& target)
{
    return target.getParentDirectory().getNonexistentChildFile ("." + target.getFileName(), ".tmp", false);
}

bool SafeFileWriter::replaceWithData (const juce::File& target, const void* data, size_t numBytes)
{
    // An empty path, a directory, or a missing parent folder is refused before any file is made.
    if (target == juce::File() || target.isDirectory() || ! target.getParentDirectory().isDirectory())
        return false;

    const juce::TemporaryFile temp (target, temporaryFileFor (target));
    {
        // The stream lives in its own block so that it is closed before the temporary file
        // replaces the target.
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk())
            return false;
        if (numBytes > 0 && ! out.write (data, numBytes))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temp.overwriteTargetFileWithTemporary();
}

bool SafeFileWriter::replaceWithText (const juce::File& target, const juce::String& text)
{
    return replaceWithData (target, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
