#pragma once

#include "presets/FactoryLibrary.h"

#include <stdexcept>

// A factory preset's entry (its place in the library and the host's program list) by its bare
// name; a test stops when the library lacks it.
inline int factoryEntry (const char* name)
{
    const int index = FactoryLibrary::get().indexOf (name);
    if (index < 0)
        throw std::runtime_error (std::string ("no factory preset ") + name);
    return index;
}
