#include "plugin/HostPrograms.h"

#include "presets/FactoryPresets.h"

namespace HostPrograms
{
ZelvoraAudioProcessor::ProgramSource source()
{
    ZelvoraAudioProcessor::ProgramSource s;
    for (const char* name : FactoryPresets::names())
        s.names.add (name);
    s.build = &FactoryPresets::buildSession;
    return s;
}
} // namespace HostPrograms
