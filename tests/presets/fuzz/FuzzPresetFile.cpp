// libFuzzer target: the preset file reader, on the bytes of a file. Afterwards the model, the FX
// engine and the parameters must be within their limits, and the preset written from them must
// read back.
#include "FuzzInvariants.h"
#include "core/ProcessorSequencerHost.h"
#include "core/SessionState.h"
#include "presets/PresetDocument.h"
#include "presets/PresetManager.h"
#include "sequencer/VirtualClock.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static auto* processor = new ZelvoraAudioProcessor();
    static auto* host = new ProcessorSequencerHost (*processor);
    static auto* clock = new VirtualClock();
    static auto* model = new SequencerModel (*host, *clock);

    PresetManager::loadPresetData (data, size, *model, processor->getParameterTree());

    FuzzInvariants::checkModel (*model);
    FuzzInvariants::checkEngine (*processor);

    const auto text = PresetDocument::createPreset (*model, processor->getParameterTree())->toString();
    FuzzInvariants::require (StoredXml::parse (text.toRawUTF8(), text.getNumBytesAsUTF8()) != nullptr,
                             "written preset reads back");
    return 0;
}
