/*
 * Renders the voice pool into a work buffer of twice each chunk's length and halves it back to the
 * host block. MIDI timestamps are doubled on the way in. Two cascaded second-order low-pass stages
 * run over every work sample, and each second output is kept. applyRate sets the pool and every
 * voice to the host rate, or to twice it when oversampling, and clears the stage memories.
 * prepareSynth must run before rendering: it sizes the work audio and MIDI buffers so that
 * rendering itself never grows them.
 */
#include "voice/OversampledSynth.h"

#include <cmath>

namespace
{
// Corner of both stages in radians per work-buffer sample. When that buffer holds 88.2 kHz audio,
// the corner sits at 0.2 × 88200 = 17640 Hz.
constexpr double decimatorW0 = 0.4 * juce::MathConstants<double>::pi;
// Q of each stage of the cascade. stage1 always runs before stage2 on each sample.
constexpr double stage1Q = 0.5411961;
constexpr double stage2Q = 1.30656296;
// Floor on the reserved MIDI bytes, so that tiny host blocks still leave room for a normal burst
// of events.
constexpr int minMidiBytes = 1024;
// Room for a dense block (a pitch-bend or controller sweep on every sample, twice over): each
// short event takes its timestamp, its size and up to three bytes.
constexpr int shortEventBytes = (int) (sizeof (int32_t) + sizeof (uint16_t) + 3);
// Two events per sample: a controller and a bend on the same sample both fit.
constexpr int reservedEventsPerSample = 2;
// The work buffer has this many channels. Output channels past the second are neither rendered nor
// written.
constexpr int maxDecimatorChannels = 2;
}

OversampledSynth::OversampledSynth()
{
    synth.clearVoices();
    synth.setNoteStealingEnabled (true);
    // The pool owns these voices once they are added. voiceCount records how many were added here.
    for (int i = 0; i < numVoices; ++i)
        synth.addVoice (new SynthVoice());
    voiceCount = numVoices;
    // Sets the playback rate and prepares each voice at the default host rate, so the synth can
    // render before prepareSynth runs.
    applyRate();
    synth.addSound (new BasicSound());
    // The coefficients depend only on the fixed corner and the Q, never on the sample rate, so
    // they are designed once here.
    stage1 = designDecimatorStage (stage1Q);
    stage2 = designDecimatorStage (stage2Q);
}

SynthVoice* OversampledSynth::getSynthVoice (int index) const
{
    // Null for an index that does not hold a SynthVoice. Every caller in this file checks the
    // result before use.
    return dynamic_cast<SynthVoice*> (synth.getVoice (index));
}

void OversampledSynth::seedRandom (juce::int64 seed) noexcept
{
    // Offsets the seed by 1000 per voice, so voice 3 draws from seed + 3000 and no two voices
    // repeat each other's sequence.
    for (int v = 0; v < getVoiceCount(); ++v)
        if (auto* voice = getSynthVoice (v))
            voice->seedRandom (seed + 1000 * v);
}

OversampledSynth::Biquad OversampledSynth::designDecimatorStage (double q)
{
    // Second-order low-pass with every coefficient divided by a0, so the filter loop runs with a0
    // taken as 1. The float rounding is done once here.
    const double cosW = std::cos (decimatorW0);
    const double alpha = std::sin (decimatorW0) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    Biquad b;
    b.b0 = (float) ((1.0 - cosW) / 2.0 / a0);
    b.b1 = (float) ((1.0 - cosW) / a0);
    b.b2 = b.b0;
    b.a1 = (float) (-2.0 * cosW / a0);
    b.a2 = (float) ((1.0 - alpha) / a0);
    return b;
}

void OversampledSynth::applyRate()
{
    // At a 48 kHz host rate with oversampling on, the voices and the pool run at 96 kHz.
    const double effective = oversample ? hostSampleRate * 2.0 : hostSampleRate;
    synth.setCurrentPlaybackSampleRate (effective);
    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (auto* v = getSynthVoice (i))
            v->prepareVoice (effective);
    // Stage memories from the old rate would otherwise ring into the first samples at the new
    // rate.
    for (auto& channel : decimatorState)
        for (auto& s : channel)
            s = {};
}

void OversampledSynth::prepareSynth (double sampleRate, int blockSize)
{
    hostSampleRate = sampleRate;
    // Clamped to at least 1, so that renderSynth's chunk loop always moves forward.
    hostBlockSize = std::max (1, blockSize);
    // Always sized, so that switching to 2x later never allocates on the audio thread.
    buffer2x.setSize (maxDecimatorChannels, 2 * hostBlockSize);
    // Reserves MIDI bytes for the worst case. With a block of 512 that is 512 × 2 × 9 = 9216
    // bytes; with a block of 16 it is the 1024 floor.
    midi2x.ensureSize ((size_t) std::max (minMidiBytes, hostBlockSize * reservedEventsPerSample * shortEventBytes));
    applyRate();
}

void OversampledSynth::setOversample (bool shouldOversample)
{
    // Switching to the current state again would re-rate the voices and clear the stages for
    // nothing.
    if (shouldOversample == oversample)
        return;
    oversample = shouldOversample;
    applyRate();
}

void OversampledSynth::setVoiceParams (const VoiceParams& p) noexcept
{
    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (auto* v = getSynthVoice (i))
            v->setParams (p);
}

void OversampledSynth::renderSynth (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi)
{
    // A block of 0 samples renders nothing. A block of 1100 with a prepared size of 512 runs as
    // chunks of 512, 512 and 76.
    const int total = buffer.getNumSamples();
    // Blocks longer than prepared are rendered in prepared-size pieces, so nothing resizes here.
    for (int start = 0; start < total; start += hostBlockSize)
        renderChunk (buffer, midi, start, std::min (hostBlockSize, total - start));
}

void OversampledSynth::renderChunk (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int start, int num)
{
    // A mono output runs the pool in one work channel and uses only the first stage state.
    const int channels = std::min (buffer.getNumChannels(), maxDecimatorChannels);
    // Wraps the preallocated work memory without copying or allocating. 2 × num never exceeds its
    // 2 × hostBlockSize samples.
    juce::AudioBuffer<float> work (buffer2x.getArrayOfWritePointers(), channels, 2 * num);
    work.clear();

    midi2x.clear();
    // Takes only this chunk's events and rebases them to it. An event at 300 in the chunk starting
    // at 0 goes to 600; one at 600 in the chunk starting at 512 goes to 176.
    for (const auto meta : midi)
        if (meta.samplePosition >= start && meta.samplePosition < start + num)
            midi2x.addEvent (meta.data, meta.numBytes, 2 * (meta.samplePosition - start));

    // The pool adds into the cleared work buffer, so each chunk starts from silence.
    synth.renderNextBlock (work, midi2x, 0, 2 * num);

    for (int c = 0; c < channels; ++c)
    {
        const float* in = work.getReadPointer (c);
        float* out = buffer.getWritePointer (c, start);
        auto& s1 = decimatorState[(size_t) c][0];
        auto& s2 = decimatorState[(size_t) c][1];
        auto run = [] (const Biquad& f, BiquadState& s, float x) {
            const float y = f.b0 * x + f.b1 * s.x1 + f.b2 * s.x2 - f.a1 * s.y1 - f.a2 * s.y2;
            s.x2 = s.x1;
            s.x1 = x;
            s.y2 = s.y1;
            s.y1 = y;
            return y;
        };
        for (int j = 0; j < num; ++j)
        {
            // The first sample of each pair only feeds the stage memories. The second is filtered
            // the same way and overwrites the output, so the output is replaced rather than mixed
            // into.
            run (stage2, s2, run (stage1, s1, in[2 * j]));
            out[j] = run (stage2, s2, run (stage1, s1, in[2 * j + 1]));
        }
    }
}
