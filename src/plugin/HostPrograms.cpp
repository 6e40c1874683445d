/*
 * Gives the host the factory library's program names, with the library's builder to load each one.
 */
#include "plugin/HostPrograms.h"

#include "presets/FactoryLibrary.h"

namespace HostPrograms
{
ZelvoraAudioProcessor::ProgramSource source()
{
    ZelvoraAudioProcessor::ProgramSource s;
    s.names = FactoryLibrary::get().getProgramNames();
    s.build = &FactoryLibrary::buildProgram;
    return s;
}
} // namespace HostPrograms
