#pragma once

#include "core/PluginProcessor.h"

// The factory library as host programs: "Category: Name" in the library's order, made exactly as the
// preset box makes them.
namespace HostPrograms
{
ZelvoraAudioProcessor::ProgramSource source();
}
