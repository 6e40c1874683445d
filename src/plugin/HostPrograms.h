#pragma once

#include "core/PluginProcessor.h"

// The factory presets as host programs: names in the preset box's order, loaded exactly as the
// preset box loads them.
namespace HostPrograms
{
ZelvoraAudioProcessor::ProgramSource source();
}
