// Writes the fuzzers' seed corpus: valid files as the plug-in itself writes them.
// Usage: make-seeds <corpus folder>   (creates session/, preset/ and fxpreset/ in it)
#include "core/PluginProcessor.h"
#include "core/ProcessorSequencerHost.h"
#include "core/SessionState.h"
#include "presets/FxPresetFile.h"
#include "presets/PresetDocument.h"
#include "presets/PresetManager.h"
#include "sequencer/VirtualClock.h"

int main (int argc, char** argv)
{
    // Exactly one argument, the corpus folder, is accepted; anything else exits with 2 and writes
    // nothing.
    if (argc != 2)
        return 2;
    const juce::File corpus (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    // One folder per fuzz target; each file below goes into the folder of the reader it seeds.
    for (auto* sub : { "session", "preset", "fxpreset" })
        corpus.getChildFile (sub).createDirectory();

    ZelvoraAudioProcessor processor;
    ProcessorSequencerHost host (processor);
    VirtualClock clock;
    SequencerModel model (host, clock);
    auto& tree = processor.getParameterTree();

    // Starts from a factory sequence, then edits step 4 of bank 1 so the seeds also carry a stored
    // sound and a stutter step, with a count of 5 inside checkStep's 2..8.
    PresetManager::applyFactoryPreset (FactoryLibrary::get().indexOf ("ZelvoraSeq II"), model, tree);
    SeqBank bank = model.getBank (1);
    bank.steps[4].sound.stored = true;
    bank.steps[4].behaviour = StepBehaviour::stutter;
    bank.steps[4].stutterCount = 5;
    model.setBank (1, bank);
    // The edited model is pushed to the processor, which the session document and blob below are
    // written from.
    model.pushSequencerState();

    const auto preset = PresetDocument::createPreset (model, tree)->toString();
    corpus.getChildFile ("preset/seq-two.zelvora").replaceWithText (preset);
    // A hand-written preset with only a few attributes, so the fuzzer also starts from a file
    // where most values are absent.
    corpus.getChildFile ("preset/minimal.zelvora")
        .replaceWithText ("<ZelvoraPreset version=\"3\"><EditorState><Sequencer loopLength=\"8\"/>"
                          "<FXWeb masterMix=\"0.5\"><Effect index=\"3\" enabled=\"1\" mix=\"0.4\"/></FXWeb>"
                          "</EditorState></ZelvoraPreset>");

    // The session reader fuzzer takes XML text (it wraps it in the envelope itself) and raw blobs.
    const auto session = SessionState::createDocument (processor).toXmlString (juce::XmlElement::TextFormat().singleLine());
    corpus.getChildFile ("session/full.xml").replaceWithText (session);
    // A hand-written partial session at version 3, with one parameter and one step.
    corpus.getChildFile ("session/older.xml")
        .replaceWithText ("<ZelvoraState version=\"3\"><PARAMETERS><PARAM id=\"cutoff\" value=\"500\"/></PARAMETERS>"
                          "<Sequencer loopLength=\"8\" currentBank=\"2\"><Bank index=\"2\"><Step index=\"3\" note=\"40\"/>"
                          "</Bank></Sequencer></ZelvoraState>");
    juce::MemoryBlock blob;
    // The binary form setStateInformation takes directly, which the session fuzzer's first call
    // feeds raw.
    processor.getStateInformation (blob);
    corpus.getChildFile ("session/envelope.bin").replaceWithData (blob.getData(), blob.getSize());

    // Written by the same writer FuzzFxPresetFile round-trips, from the model's FX mirror.
    const auto fx = FxPresetFile::toBytes (model.getFxMirror());
    corpus.getChildFile ("fxpreset/seq-two.zelvorafx").replaceWithData (fx.getData(), fx.getSize());
    return 0;
}
