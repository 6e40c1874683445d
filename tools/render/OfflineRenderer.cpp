/*
 * Renders the synthesizer offline by driving the processor block by block as a host would, then
 * writes a 24-bit stereo WAV file. `run` builds the processor and layers its state in a fixed
 * order: a saved session, then a preset, then a pattern file, then `--set` values. It can stop
 * early after saving a preset, or go on to collect timed MIDI events. It then feeds those events
 * into `processBlock` under a fixed-tempo play head, streams each block to the writer and logs the
 * notes the step player reports. The static helpers each return an empty string on success or a
 * one-line reason, which `run` passes straight back to its caller.
 */
#include "OfflineRenderer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

#include "core/PluginProcessor.h"
#include "core/SwitchParameter.h"
#include "core/ProcessorSequencerHost.h"
#include "presets/PresetDocument.h"
#include "presets/PresetManager.h"
#include "presets/SafeFileWriter.h"
#include "sequencer/NoteEventLog.h"
#include "sequencer/SequencerModel.h"
#include "sequencer/PatternFile.h"

namespace
{
// Silence rendered after the last input event so that release tails are not cut off.
constexpr double tailSeconds = 2.0;
// Shortest default length in sequence mode, since a pattern may have no input events to measure
// from.
constexpr double defaultSequenceSeconds = 8.0;
constexpr double riffBpm = 120.0;
constexpr int wavBits = 24;
constexpr double progressAboveSeconds = 1.0;
constexpr int progressStepPercent = 10;
// Compared against the first four bytes of a state file, read little-endian, to tell the binary
// envelope apart from bare XML.
constexpr juce::uint32 binaryStateMagic = 0x21324356;

// A transport that plays from zero at a fixed tempo, like a DAW pressing play.
class FixedTempoPlayHead : public juce::AudioPlayHead
{
public:
    FixedTempoPlayHead (double bpmIn, double rate) : bpm (bpmIn), sampleRate (rate) {}
    void setSamplePosition (juce::int64 s) { samplePosition = s; }

    // Reports a transport that is always playing, with the musical position derived from samples.
    // At 120 BPM and 48 kHz, sample 96000 gives 2 s and ppq 4.0.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (true);
        info.setTimeInSamples (samplePosition);
        info.setTimeInSeconds ((double) samplePosition / sampleRate);
        info.setPpqPosition ((double) samplePosition / sampleRate * bpm / 60.0);
        return info;
    }

private:
    double bpm, sampleRate;
    juce::int64 samplePosition = 0;
};
}

OfflineRenderer::OfflineRenderer (const RenderOptions& o) : options (o) {}

// Looks the parameter up by id and tries choice, then switch, then numeric handling. For a choice,
// a case-insensitive label match comes first and a bare digit string is used as an index: with
// choices {A, B, C}, "2" selects C and "3" is rejected.
juce::String OfflineRenderer::applyPlainValue (ZelvoraAudioProcessor& processor, const juce::String& id, const juce::String& text)
{
    auto* param = processor.getParameterTree().getParameter (id);
    if (param == nullptr)
        return "unknown parameter id \"" + id + "\"";

    const auto trimmed = text.trim();
    auto isNumber = [] (const juce::String& t) { return t.isNotEmpty() && t.containsOnly ("0123456789.eE+-"); };

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (param))
    {
        int index = choice->choices.indexOf (trimmed, true);
        if (index < 0 && trimmed.containsOnly ("0123456789") && trimmed.isNotEmpty())
            index = trimmed.getIntValue();
        if (index < 0 || index >= choice->choices.size())
            return "\"" + text + "\" is not a choice of " + id + " (" + choice->choices.joinIntoString (", ") + ")";
        *choice = index;
        return {};
    }
    if (auto* flag = dynamic_cast<SwitchParameter*> (param))
    {
        const auto lower = trimmed.toLowerCase();
        // Only these six spellings are accepted, compared after trimming and lowercasing, so "ON"
        // and " true " both work.
        if (lower == "1" || lower == "on" || lower == "true")
            *flag = true;
        else if (lower == "0" || lower == "off" || lower == "false")
            *flag = false;
        else
            return "\"" + text + "\" is not on/off for " + id;
        return {};
    }
    // The character check only screens the text. Parsing is left to `getDoubleValue`.
    if (! isNumber (trimmed))
        return "\"" + text + "\" is not a number for " + id;

    const auto range = param->getNormalisableRange();
    const float value = (float) trimmed.getDoubleValue();
    // The range check is done in the parameter's own units before converting to 0..1. With a range
    // of 20 to 20000, "440" passes and "10" is rejected.
    if (value < range.start || value > range.end)
        return id + " takes " + juce::String (range.start) + " to " + juce::String (range.end) + ", got " + trimmed;
    param->setValueNotifyingHost (param->convertTo0to1 (value));
    return {};
}

// Each step lasts an eighth note at `riffBpm`: 60/120/2 = 0.25 s. Each note-off comes at 80% of
// the step, so steps do not overlap and the events come out already in time order. At 48 kHz, step
// 3 turns on at 36000 and off at 45600. The last off falls at 15.8 × 12000 = 189600 samples.
std::vector<OfflineRenderer::TimedEvent> OfflineRenderer::builtInRiff (double sampleRate)
{
    // Two bars of eighth notes: a bass line around E1 with an octave jump and an accent.
    struct Step
    {
        int note;
        int velocity;
    };
    const Step riff[] = { { 28, 110 }, { 28, 70 }, { 40, 100 }, { 28, 70 }, { 31, 105 }, { 33, 80 }, { 28, 120 }, { 35, 90 },
                          { 28, 110 }, { 28, 70 }, { 40, 100 }, { 38, 80 }, { 36, 105 }, { 35, 80 }, { 31, 120 }, { 33, 90 } };
    const double eighth = 60.0 / riffBpm / 2.0;
    std::vector<TimedEvent> events;
    for (size_t i = 0; i < std::size (riff); ++i)
    {
        const auto on = (juce::int64) (i * eighth * sampleRate);
        const auto off = (juce::int64) ((i + 0.8) * eighth * sampleRate);
        events.push_back ({ on, juce::MidiMessage::noteOn (1, riff[i].note, (juce::uint8) riff[i].velocity) });
        events.push_back ({ off, juce::MidiMessage::noteOff (1, riff[i].note) });
    }
    return events;
}

// Appends to `events` rather than replacing them. Each message's seconds timestamp is rounded to a
// sample index, and meta and SysEx events are dropped.
juce::String OfflineRenderer::readMidiFile (const juce::File& file, double sampleRate, std::vector<TimedEvent>& events)
{
    juce::FileInputStream in (file);
    juce::MidiFile midi;
    if (! in.openedOk() || ! midi.readFrom (in))
        return "cannot read MIDI file " + file.getFullPathName();
    midi.convertTimestampTicksToSeconds();

    for (int t = 0; t < midi.getNumTracks(); ++t)
        for (const auto* holder : *midi.getTrack (t))
        {
            const auto& msg = holder->message;
            if (msg.isMetaEvent() || msg.isSysEx())
                continue;
            events.push_back ({ (juce::int64) std::llround (msg.getTimeStamp() * sampleRate), msg });
        }
    // A stable sort keeps simultaneous events in the order they were gathered, track by track.
    // This matters when a note-off and a note-on share one sample.
    std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b) { return a.sample < b.sample; });
    return {};
}

// Both accepted formats end up in `setStateInformation`. Bare XML is first wrapped with
// `copyXmlToBinary`, so the processor only ever sees its binary form.
juce::String OfflineRenderer::loadState (ZelvoraAudioProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data) || data.getSize() == 0)
        return "cannot read state file " + file.getFullPathName();

    // Either the host's binary envelope or the plain XML document inside it.
    if (data.getSize() >= 8 && juce::ByteOrder::littleEndianInt (data.getData()) == binaryStateMagic)
    {
        processor.setStateInformation (data.getData(), (int) data.getSize());
        return {};
    }
    auto xml = juce::parseXML (data.toString());
    if (xml == nullptr)
        return "state file is neither a session document nor XML: " + file.getFullPathName();
    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary (*xml, wrapped);
    processor.setStateInformation (wrapped.getData(), (int) wrapped.getSize());
    return {};
}

// The preset name comes from the file name after the extension is applied. The category is only
// overridden when one was given; otherwise `PresetInfo`'s own value stays. The pads are committed
// into the bank before the document is built from the model.
juce::String OfflineRenderer::savePreset (ZelvoraAudioProcessor& processor) const
{
    PresetInfo info;
    const auto file = PresetManager::withExtension (options.savePreset);
    info.name = file.getFileNameWithoutExtension();
    if (options.presetCategory.isNotEmpty())
        info.category = options.presetCategory;
    info.author = options.presetAuthor;
    info.tags = PresetInfo::normaliseTags ({ options.presetTags });
    info.comment = options.presetComment;

    auto& model = processor.getSequencerModel();
    model.commitPadsToBank();
    file.getParentDirectory().createDirectory();
    const auto xml = PresetDocument::createPreset (model, processor.getParameterTree(), info);
    return SafeFileWriter::replaceWithText (file, xml->toString()) ? juce::String()
                                                                  : "cannot write " + file.getFullPathName();
}

// The order matters: each stage may overwrite parameters set by the stage before it, so `--set`
// values always win.
juce::String OfflineRenderer::run()
{
    const double sr = options.sampleRate;
    const int block = options.blockSize;

    ZelvoraAudioProcessor processor;
    // No inputs and two outputs, matching the stereo buffer and the two-channel writer below.
    processor.setPlayConfigDetails (0, 2, sr, block);

    // A session first, then a preset, then the pattern file and --set values on top.
    if (options.state.existsAsFile())
        if (auto err = loadState (processor, options.state); err.isNotEmpty())
            return err;

    // The processor's own sequencer plays, through processBlock, as in a host. Presets load
    // through its model, since they carry patterns as well as the sound.
    ProcessorSequencerHost host (processor);
    auto& model = processor.getSequencerModel();

    if (options.preset.isNotEmpty())
    {
        if (auto err = PresetManager::loadFactoryPresetOrFile (options.preset, model, processor.getParameterTree());
            err.isNotEmpty())
            return err;
        // A Sequence preset switches to SEQ; without --sequence the notes given play it instead.
        if (! options.sequence)
            model.setInputMode (SequencerHost::freeMode);
    }

    // Problems are reported to stderr but do not stop the render. The render fails only if not a
    // single statement applied.
    if (options.pattern.existsAsFile())
    {
        const auto result = PatternFile::load (options.pattern.loadFileAsString(), model, host);
        for (const auto& problem : result.problems)
            std::cerr << "zelvora-render: " << options.pattern.getFileName() << ": " << problem << std::endl;
        if (result.statementsApplied == 0)
            return "no pattern statements in " + options.pattern.getFullPathName();
    }

    for (const auto& [id, text] : options.sets)
        if (auto err = applyPlainValue (processor, id, text); err.isNotEmpty())
            return err;

    // With no `--out`, the command only saves the preset and returns here. A save error is
    // returned whether or not `--out` was given.
    if (options.savePreset != juce::File())
    {
        if (auto err = savePreset (processor); err.isNotEmpty() || options.out == juce::File())
            return err;
    }

    // Event source: a MIDI file if given, else the built-in riff unless in sequence mode. Sequence
    // mode without a MIDI file plays the pattern alone, with no input events.
    std::vector<TimedEvent> events;
    if (options.midi.existsAsFile())
    {
        if (auto err = readMidiFile (options.midi, sr, events); err.isNotEmpty())
            return err;
    }
    else if (! options.sequence)
    {
        events = builtInRiff (sr);
    }

    // After sorting, the last event is the latest. For the riff at 48 kHz it is 189600, giving
    // 3.95 + 2 = 5.95 s, or 285600 samples. In sequence mode the same figure is raised to at least
    // 8 s. `--seconds` overrides both.
    const juce::int64 lastEvent = events.empty() ? 0 : events.back().sample;
    const double defaultSeconds = options.sequence ? std::max (defaultSequenceSeconds, (double) lastEvent / sr + tailSeconds)
                                                   : (double) lastEvent / sr + tailSeconds;
    const auto totalSamples = (juce::int64) std::llround (options.seconds.value_or (defaultSeconds) * sr);

    processor.prepareToPlay (sr, block);
    // A host playing from zero at the pattern's tempo.
    FixedTempoPlayHead playHead (options.sequence ? model.getBpm() : riffBpm, sr);
    processor.setPlayHead (&playHead);

    options.out.getParentDirectory().createDirectory();
    // Deleted first, because a `FileOutputStream` on an existing file appends to it rather than
    // truncating it.
    options.out.deleteFile();
    std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream> (options.out);
    if (! static_cast<juce::FileOutputStream*> (stream.get())->openedOk())
        return "cannot write " + options.out.getFullPathName();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sr, 2, wavBits, {}, 0));
    if (writer == nullptr)
        return "cannot write a WAV at " + juce::String (sr) + " Hz";
    // On success the writer owns the stream, so ownership is dropped here to avoid freeing it
    // twice. On the failure path above, the `unique_ptr` still frees the stream.
    stream.release(); // the writer owns it now

    const bool showProgress = (double) totalSamples / sr > progressAboveSeconds;
    if (options.sequence)
        model.startSequencer();
    NoteEventLog noteLog;
    // Scratch space for the step player's note reports. It is drained in a loop, so more than 4096
    // notes per block are still all read.
    std::vector<PlayedNote> played (4096);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    size_t next = 0;
    int lastPercent = -1;
    auto& health = processor.getHealthMonitor();
    int lowestScore = health.getHealthScore();

    // The last block is shorter when the total is not a multiple of the block size. `setSize` with
    // `avoidReallocating` reuses the buffer's memory.
    for (juce::int64 pos = 0; pos < totalSamples; pos += block)
    {
        const int n = (int) std::min<juce::int64> (block, totalSamples - pos);
        buffer.setSize (2, n, false, false, true);
        midi.clear();
        // Takes every pending event that falls before the end of this block and places it at its
        // offset within the block. The clamp to zero guards any event that lands before `pos`.
        while (next < events.size() && events[next].sample < pos + n)
        {
            midi.addEvent (events[next].message, (int) std::max<juce::int64> (0, events[next].sample - pos));
            ++next;
        }
        playHead.setSamplePosition (pos);
        processor.processBlock (buffer, midi);
        for (int got; (got = processor.getStepPlayer().readNotes (played.data(), (int) played.size())) > 0;)
            for (int i = 0; i < got; ++i)
                noteLog.addPlayed (played[(size_t) i], sr, model.getMidiOutChannel());
        lowestScore = std::min (lowestScore, health.getHealthScore());
        if (! writer->writeFromAudioSampleBuffer (buffer, 0, n))
            return "write failed: " + options.out.getFullPathName();

        if (showProgress)
        {
            // Integer percent rounded down to a multiple of 10. With 285600 total samples and
            // 30720 done, 100 × 30720 / 285600 = 10, and the next print waits for 20.
            const int percent = (int) (100 * (pos + n) / totalSamples) / progressStepPercent * progressStepPercent;
            if (percent != lastPercent)
            {
                std::cerr << "\rrendering " << percent << "%" << std::flush;
                lastPercent = percent;
            }
        }
    }
    if (showProgress)
        std::cerr << "\n";
    processor.setPlayHead (nullptr);

    if (options.sequence && options.midiOut != juce::File())
    {
        noteLog.finish ((double) totalSamples * 1000.0 / sr);
        options.midiOut.getParentDirectory().createDirectory();
        // Written to a temporary file and then swapped in, so a failed write leaves any existing
        // MIDI file untouched. The inner scope closes the stream before the swap.
        juce::TemporaryFile temp (options.midiOut);
        {
            juce::FileOutputStream midiStream (temp.getFile());
            if (! midiStream.openedOk() || ! noteLog.writeMidiFile (midiStream, model.getBpm()))
                return "cannot write " + options.midiOut.getFullPathName();
        }
        if (! temp.overwriteTargetFileWithTemporary())
            return "cannot write " + options.midiOut.getFullPathName();
    }

    // The health meter's reading, so a render can be judged without the window.
    std::cerr << "health=" << health.getHealthScore() << " health_min=" << lowestScore
              << " spikes=" << health.getPeakSpikeCount() << " heavy=" << health.getHeavyLimitingCount()
              << " clips=" << health.getPotentialClipCount() << std::endl;
    return {};
}
