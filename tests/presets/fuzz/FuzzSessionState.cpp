// libFuzzer target: the session reader. Each input is handed to setStateInformation twice: as
// the raw bytes a host might pass, and as XML text inside a well-formed binary envelope, which is
// where nearly all of the reader lives. Afterwards the state must be within its limits, the master
// volume must be 100 and writing the state back must work.
#include "FuzzInvariants.h"
#include "core/Parameters.h"

#include <climits>

namespace
{
juce::MemoryBlock envelope (const uint8_t* data, size_t size)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) size);
    out.write (data, size);
    out.writeByte (0);
    return block;
}

void check (ZelvoraAudioProcessor& p)
{
    using FuzzInvariants::require;
    using FuzzInvariants::within;

    require (p.getParameterTree().getRawParameterValue (ParamIDs::masterVolume)->load() == 100.0f, "master volume");
    const auto s = p.getSequencerState().copyFields();
    for (int b = 0; b < numSeqBanks; ++b)
    {
        require (within (s.bankLoopLengths[(size_t) b], 1, 16), "bank loop length");
        for (const auto& step : s.banks[(size_t) b])
            FuzzInvariants::checkStep (step);
    }
    require (within (s.loopLength, 1, 16) && within (s.bankLoopNumBanks, 2, 4) && within (s.bankLoopStartBank, 0, 3),
             "sequencer limits");
    require (std::isfinite (s.bpm), "bpm");
    require (within (p.sequencerLink.noteInputMode.load(), 0, 1), "note input mode");
    FuzzInvariants::checkEngine (p);

    juce::MemoryBlock written;
    p.getStateInformation (written);
    require (juce::AudioProcessor::getXmlFromBinary (written.getData(), (int) written.getSize()) != nullptr,
             "written state reads back");
}
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static auto* processor = new ZelvoraAudioProcessor();
    if (size > (size_t) INT_MAX - 16)
        return 0;

    processor->setStateInformation (data, (int) size);
    check (*processor);

    const auto wrapped = envelope (data, size);
    processor->setStateInformation (wrapped.getData(), (int) wrapped.getSize());
    check (*processor);
    return 0;
}
