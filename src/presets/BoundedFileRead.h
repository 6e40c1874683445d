#pragma once

#include <juce_core/juce_core.h>

// Reads a whole file the musician keeps, but at most maxBytes + 1 bytes, so a device, a huge
// file or one that keeps growing cannot make a reader read forever. False when the file does not
// open or is larger than maxBytes.
inline bool readBoundedFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data)
{
    if (file.getSize() > maxBytes)
        return false;
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;
    in.readIntoMemoryBlock (data, (ssize_t) maxBytes + 1);
    return (juce::int64) data.getSize() <= maxBytes;
}
