#pragma once

#include "core/PluginProcessor.h"

// The factory presets as host programs: names in the preset box's order, made exactly as the
// preset box makes them.
namespace HostPrograms
{
ZelvoraAudioProcessor::ProgramSource source();
}
