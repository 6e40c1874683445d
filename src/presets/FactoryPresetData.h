#pragma once

#include <cstddef>

// The factory presets' files as the build embedded them (tools/presets/embed_factory_presets.py),
// zlib-compressed, in the order of their paths below presets/factory.
namespace FactoryPresetData
{
    struct File
    {
        const char* path;   // "Sub/Deep Sine.zelvora"; a preset in no category has no folder
        const unsigned char* data;   // zlib stream
        size_t size;
        size_t originalSize;
        const char* info;            // the file's PresetInfo element, as text

    };

    const File* begin();
    int size();
}
