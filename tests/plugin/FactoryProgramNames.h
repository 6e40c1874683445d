#pragma once

#include <juce_core/juce_core.h>

// The host's program names the built plug-in must list: "Init (Zero)" first, then one
// "Category: Name" per file of the repository's factory library (presets/factory), whose order
// the engine's own tests check.
inline juce::StringArray factoryProgramNames()
{
    const juce::File root (ZELVORA_FACTORY_PRESET_DIR);
    juce::StringArray names { "Init (Zero)" };
    for (const auto& f : root.findChildFiles (juce::File::findFiles, true, "*.zelvora"))
        if (f.getParentDirectory() != root)
            names.add (f.getParentDirectory().getFileName() + ": " + f.getFileNameWithoutExtension());
    return names;
}

// The same as a set, first entry apart: the order within the library is the engine's to check.
inline bool sameProgramsAsTheLibrary (const juce::StringArray& listed)
{
    auto expected = factoryProgramNames();
    if (listed.isEmpty() || listed[0] != expected[0] || listed.size() != expected.size())
        return false;
    auto rest = listed;
    rest.remove (0);
    expected.remove (0);
    rest.sort (false);
    expected.sort (false);
    return rest == expected;
}
