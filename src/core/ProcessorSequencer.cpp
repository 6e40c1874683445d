#include "core/PluginProcessor.h"

#include <cmath>

#include "core/Parameters.h"
#include "core/PluginSequencerClock.h"
#include "core/ProcessorSequencerHost.h"
#include "sequencer/SequencerModel.h"

// The processor's side of the sequencer: it owns the model for the instance's life and runs the
// step player inside processBlock, turning what the player emits into the block's MIDI.

namespace
{
constexpr int sequencedMidiReserveBytes = 65536;
constexpr double clickSeconds = 0.003;
constexpr double clickOmega = 5529.203; // 2 pi x 880 Hz
constexpr float clickLevel = 0.35f;
}

void ZelvoraAudioProcessor::createSequencer()
{
    auto& tree = parameters;
    shapeParameters = { tree.getParameter (ParamIDs::ampAttack), tree.getParameter (ParamIDs::ampDecay),
                        tree.getParameter (ParamIDs::ampSustain), tree.getParameter (ParamIDs::ampRelease),
                        tree.getParameter (ParamIDs::modPan) };
    midiDelaySource = tree.getRawParameterValue (ParamIDs::midiDelay);
    sequencedMidi.ensureSize ((size_t) sequencedMidiReserveBytes);
    synth.synth.setStepShapeEvents (&shapeEvents);

    sequencerHost = std::make_unique<ProcessorSequencerHost> (*this, true);
    sequencerClock = std::make_unique<PluginSequencerClock>();
    sequencerModel = std::make_unique<SequencerModel> (*sequencerHost, *sequencerClock);
}

void ZelvoraAudioProcessor::readPlayHead (int numSamples) noexcept
{
    auto& t = playerTiming;
    t.numSamples = numSamples;
    t.sampleRate = currentSampleRate;
    t.hasHostTempo = false;
    t.hasHostPosition = false;
    t.hostPpqExact = false;
    t.hostPlaying = false;
    t.hostLooping = false;
    t.latencySamples = getLatencySamples();

    if (auto* playHead = getPlayHead())
    {
        if (const auto position = playHead->getPosition())
        {
            if (const auto bpm = position->getBpm(); bpm.hasValue() && std::isfinite (*bpm))
            {
                t.hasHostTempo = true;
                t.hostBpm = *bpm;
            }
            if (const auto ppq = position->getPpqPosition(); ppq.hasValue() && std::isfinite (*ppq))
            {
                t.hasHostPosition = true;
                t.hostPpq = *ppq;
                // Hosts that count musical time in ticks round the position to one (Ardour: 1/1920
                // of a quarter note, 12 samples at 128 BPM). When the sample position, at the
                // tempo from zero, lies within that rounding, it is the exact position.
                const auto samples = position->getTimeInSamples();
                if (samples.hasValue() && t.hasHostTempo && t.hostBpm > 0.0 && currentSampleRate > 0.0)
                {
                    const double fromSamples = (double) *samples * t.hostBpm / 60.0 / currentSampleRate;
                    if (std::abs (fromSamples - *ppq) < StepPlayer::steadyTolerancePpq)
                    {
                        t.hostPpq = fromSamples;
                        t.hostPpqExact = true;
                    }
                }
            }
            t.hostPlaying = position->getIsPlaying();
            if (const auto loop = position->getLoopPoints(); loop.hasValue() && position->getIsLooping()
                                                                && std::isfinite (loop->ppqStart) && std::isfinite (loop->ppqEnd))
            {
                t.hostLooping = true;
                t.loopStartPpq = loop->ppqStart;
                t.loopEndPpq = loop->ppqEnd;
            }
        }
    }

    t.midiDelayAmount = midiDelaySource != nullptr ? midiDelaySource->load (std::memory_order_relaxed) : 0.0f;
    t.midiClockBpmFresh = transport.midiClockBpmFresh.load (std::memory_order_relaxed);
    t.midiClockBpm = transport.midiClockBpm.load (std::memory_order_relaxed);
}

void ZelvoraAudioProcessor::runStepPlayer (juce::MidiBuffer& midi, int numSamples) noexcept
{
    playerEvents.clear();
    shapeEvents.clear();
    stepPlayer.process (playerTiming, playerEvents);
    playerTiming.numClockTicks = 0;
    playerTiming.midiStartAt = -1;
    playerTiming.midiStopAt = -1;
    // Notes played early by the latency at a start may fall before the host's start, while it
    // pre-rolls: they wait for it.
    const bool hostPreRolls = playerEvents.alignedBy > 0 && playerTiming.hostPlaying && playerTiming.hasHostPosition
                              && playerTiming.hostPpq < 0.0;
    sequencerMidiOut.beginBlock (playerEvents.midiOutChannel, playerEvents.alignedBy, numSamples, hostPreRolls);

    // Recorded values and step sounds move the knobs from the start of the block, except a
    // knob being held.
    const auto& list = getParameters();
    for (int w = 0; w < playerEvents.numWrites; ++w)
    {
        const auto& write = playerEvents.writes[(size_t) w];
        if (heldParameters.isHeld (write.parameterIndex))
            continue;   // a hand holds it: the recorded value passes it by
        if (auto* p = juce::isPositiveAndBelow (write.parameterIndex, list.size()) ? list[write.parameterIndex] : nullptr)
            if (p->getValue() != write.normalised)
                p->setValueNotifyingHost (write.normalised);
    }

    if (playerEvents.numEvents == 0)
        return;

    sequencedMidi.clear();
    for (const auto meta : midi)
        sequencedMidi.addEvent (meta.data, meta.numBytes, meta.samplePosition);

    const int lastSample = juce::jmax (0, numSamples - 1);
    for (int i = 0; i < playerEvents.numEvents; ++i)
    {
        const auto& e = playerEvents.events[(size_t) i];
        const int at = juce::jlimit (0, lastSample, e.offset);
        switch (e.type)
        {
            case PlayerEvents::Type::noteOn:
                sequencedMidi.addEvent (juce::MidiMessage::noteOn (sequencerMidiChannel, e.note, e.velocity), at);
                sequencerMidiOut.noteOn (e.note, e.velocity, at);
                break;
            case PlayerEvents::Type::noteOff:
                sequencedMidi.addEvent (juce::MidiMessage::noteOff (sequencerMidiChannel, e.note), at);
                sequencerMidiOut.noteOff (e.note, at);
                break;
            case PlayerEvents::Type::shape:
            case PlayerEvents::Type::shapeField:
            {
                StepShapeEvents::Entry entry;
                entry.note = e.note;
                entry.field = e.type == PlayerEvents::Type::shape ? -1 : e.field;
                for (int f = 0; f < StepShape::numFields; ++f)
                {
                    const bool wanted = entry.field < 0 || entry.field == f;
                    const float v = e.type == PlayerEvents::Type::shape ? e.values[(size_t) f] : e.values[0];
                    if (wanted && shapeParameters[(size_t) f] != nullptr)
                        entry.shape.values[(size_t) f] = shapeParameters[(size_t) f]->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, v));
                }
                shapeEvents.add (entry, sequencedMidi, at);
                break;
            }
            case PlayerEvents::Type::click:
                clickOffset = at;
                clickPosition = 0;
                break;
        }
    }
    midi.swapWith (sequencedMidi);
    sequencedSwapped = true;
}

void ZelvoraAudioProcessor::returnHostMidi (juce::MidiBuffer& midi) noexcept
{
    // The block ran on our own reserved buffers; the host gets its own back, so their
    // capacities never trade places (a smaller host buffer would make ours grow).
    if (sequencedSwapped)
        midi.swapWith (sequencedMidi);
    if (captureSwapped)
        midi.swapWith (seqCaptureBuffer);
    sequencedSwapped = captureSwapped = false;
    // What goes back out is the sequencer's notes alone: never the host's own, nor the
    // keyboard's or the voices' private events.
    sequencerMidiOut.writeTo (midi);
}

void ZelvoraAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // No input to pass through; the host's notes do not come out as ours, and every note the
    // sequencer sent is ended.
    buffer.clear();
    sequencerMidiOut.beginBlock (0, 0, buffer.getNumSamples());
    sequencerMidiOut.writeTo (midi);
}

void ZelvoraAudioProcessor::addSequencerClick (juce::AudioBuffer<float>& buffer) noexcept
{
    if (clickOffset < 0)
        return;
    const int n = buffer.getNumSamples();
    const int length = (int) (currentSampleRate * clickSeconds);
    const int from = juce::jmin (clickOffset, n);
    const int count = juce::jmin (n - from, length - clickPosition);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        float* data = buffer.getWritePointer (c);
        for (int k = 0; k < count; ++k)
        {
            const int i = clickPosition + k;
            data[from + k] += (float) std::sin (clickOmega * i / currentSampleRate) * clickLevel
                            * (1.0f - (float) i / (float) length);
        }
    }
    clickPosition += juce::jmax (0, count);
    clickOffset = clickPosition >= length ? -1 : 0;
}
