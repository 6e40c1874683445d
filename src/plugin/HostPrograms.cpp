#include "plugin/HostPrograms.h"

#include "core/ProcessorSequencerHost.h"
#include "editor/PluginEditor.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetManager.h"
#include "sequencer/OfflineSequencer.h"

namespace
{
// Off the message thread, with no window, the preset goes through a model of its own over the
// processor, as the renderer loads presets: it starts from the processor's sequencer data and
// hands the result back, on the host's calling thread, so the host hears of every value from the
// thread it expects. The processor's own model then takes it as it takes a restored session.
void applyThroughSpareModel (ZelvoraAudioProcessor& processor, int index)
{
    const int inputMode = processor.noteInputMode.load();
    {
        ProcessorSequencerHost host (processor);
        OfflineSequencer sequencer (host);
        PresetManager presets (sequencer.getModel(), processor.getParameterTree());
        presets.applyFactoryPreset (index);
    }
    // Closing that model hands note input back to the host; the musician's choice stands.
    processor.noteInputMode.store (inputMode);
    processor.stateReplaced.store (true);
}

void applyThroughProcessorModel (ZelvoraAudioProcessor& processor, int index)
{
    PresetManager presets (processor.getSequencerModel(), processor.getParameterTree());
    presets.applyFactoryPreset (index);
}

void applyThroughEditor (ZelvoraAudioProcessorEditor& editor, int index)
{
    // The very call the preset box makes, so the window's pads and knobs follow.
    editor.getPresetManager().applyFactoryPreset (index);
}

void load (ZelvoraAudioProcessor& processor, int index)
{
    auto* editor = dynamic_cast<ZelvoraAudioProcessorEditor*> (processor.getActiveEditor());
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    const bool onMessageThread = messageManager == nullptr || messageManager->isThisTheMessageThread();

    if (editor != nullptr && onMessageThread)
    {
        applyThroughEditor (*editor, index);
    }
    else if (editor != nullptr)
    {
        // The window belongs to the message thread; a host that picks a program on a thread of
        // its own (an LV2 preset) waits until it is done, so the values are in place when it
        // reads them back.
        struct Call
        {
            ZelvoraAudioProcessorEditor& editor;
            int index;
        } call { *editor, index };
        messageManager->callFunctionOnMessageThread ([] (void* data) -> void* {
            auto* c = static_cast<Call*> (data);
            applyThroughEditor (c->editor, c->index);
            return nullptr;
        }, &call);
    }
    else if (onMessageThread)
    {
        applyThroughProcessorModel (processor, index);
    }
    else
    {
        applyThroughSpareModel (processor, index);
    }
}
} // namespace

namespace HostPrograms
{
ZelvoraAudioProcessor::ProgramSource source()
{
    ZelvoraAudioProcessor::ProgramSource s;
    for (const char* name : FactoryPresets::names())
        s.names.add (name);
    s.load = &load;
    return s;
}
} // namespace HostPrograms
