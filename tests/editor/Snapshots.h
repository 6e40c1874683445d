#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Pictures of the window written into the build tree, for a person to look at.
namespace Snapshots
{
inline juce::File folder()
{
    juce::File f (ZELVORA_SNAPSHOT_DIR);
    f.createDirectory();
    return f;
}

inline void writePng (const juce::Image& image, const juce::String& name)
{
    const auto file = folder().getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}
}
