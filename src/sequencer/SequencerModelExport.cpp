// SequencerModel: the pattern as a standard MIDI file, as the "MIDI" handle drags it out.
#include "sequencer/PatternMidiExport.h"
#include "sequencer/SequencerModel.h"

juce::MidiFile SequencerModel::loopAsMidiFile() const
{
    const auto log = PatternMidiExport::playOnePass (buildPlayerPattern(), host.getParameterPlain (SeqParamIds::midiDelay),
                                                     midiOutChannel, PatternMidiExport::sampleRate);
    return log.toMidiFile (bpm);
}

juce::String SequencerModel::loopMidiFileName() const
{
    // "ZELVORA A.mid", or the chain "ZELVORA A-C.mid" with bank looping on.
    if (! bankLoopEnabled)
        return "ZELVORA " + juce::String (SequencerPanelMenus::bankLetter (juce::jlimit (0, numSeqBanks - 1, currentBank))) + ".mid";
    const int start = juce::jlimit (0, numSeqBanks - 1, bankLoopStartBank);
    const int count = juce::jlimit (2, numSeqBanks, bankLoopNumBanks);
    return "ZELVORA " + juce::String (SequencerPanelMenus::bankLetter (start)) + "-"
           + SequencerPanelMenus::bankLetter (start + count - 1) + ".mid";
}
