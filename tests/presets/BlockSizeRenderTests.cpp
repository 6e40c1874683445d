#include <gtest/gtest.h>

#include "core/Parameters.h"
#include "core/PluginProcessor.h"
#include "fxweb/StutterEffect.h"
#include "presets/FactoryLibrary.h"
#include "presets/PresetManager.h"
#include "sequencer/SequencerHost.h"
#include "sequencer/SequencerModel.h"

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

// Hosts cut time into blocks of any size, and a bounce may use another size than playback.
namespace
{
constexpr double rate = 48000.0;
constexpr int riffSamples = 72000; // 1.5 s: notes, their releases and a silent stretch
constexpr int referenceBlock = 512;
const int otherBlocks[] = { 1, 17, 256, 4096 };

using Patch = std::function<void (ZelvoraAudioProcessor&)>;

void setPlain (ZelvoraAudioProcessor& p, const juce::String& id, float value)
{
    auto* q = p.getParameterTree().getParameter (id);
    q->setValueNotifyingHost (q->convertTo0to1 (value));
}

std::vector<float> render (const Patch& setup, int blockSize)
{
    ZelvoraAudioProcessor p;
    p.setPlayConfigDetails (0, 2, rate, blockSize);
    setup (p);
    // Random start phases and the stutter's random choices are fixed so two runs can be compared.
    setPlain (p, ParamIDs::phaseMemory, 1.0f);
    p.getFxWeb().getStutter().setRandomSeed (1);
    p.prepareToPlay (rate, blockSize);

    const int notes[] = { 28, 40, 31, 33 };
    const int velocities[] = { 110, 70, 120, 90 };
    std::vector<std::pair<int, juce::MidiMessage>> events;
    for (int i = 0; i < 4; ++i)
    {
        events.push_back ({ i * 12000 + 7, juce::MidiMessage::noteOn (1, notes[i], (juce::uint8) velocities[i]) });
        events.push_back ({ i * 12000 + 9000, juce::MidiMessage::noteOff (1, notes[i]) });
    }

    std::vector<float> out;
    size_t next = 0;
    for (int pos = 0; pos < riffSamples; pos += blockSize)
    {
        const int n = std::min (blockSize, riffSamples - pos);
        juce::AudioBuffer<float> buffer (2, n);
        juce::MidiBuffer midi;
        for (; next < events.size() && events[next].first < pos + n; ++next)
            midi.addEvent (events[next].second, events[next].first - pos);
        p.processBlock (buffer, midi);
        for (int i = 0; i < n; ++i)
        {
            out.push_back (buffer.getSample (0, i));
            out.push_back (buffer.getSample (1, i));
        }
    }
    return out;
}

float largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    float d = 0.0f;
    for (size_t k = 0; k < a.size(); ++k)
        d = std::max (d, std::abs (a[k] - b[k]));
    return d;
}

void audiblePatch (ZelvoraAudioProcessor& p)
{
    setPlain (p, ParamIDs::modLevel, 1.0f);
    setPlain (p, ParamIDs::masterVolume, 100.0f);
    setPlain (p, ParamIDs::cutoff, 3000.0f);
    setPlain (p, ParamIDs::ampSustain, 1.0f);
    setPlain (p, ParamIDs::gain, -6.0f);
}
} // namespace

// Voices (silent ones included), the global delay and chorus, the master stages and the
// limiter keep their state on the sample: the same samples whatever the block size.
TEST (BlockSizeRender, SectionsWithoutBlockRateControlRenderTheSameSamples)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const std::pair<const char*, Patch> cases[] = {
        { "voices", [] (ZelvoraAudioProcessor&) {} },
        { "unison 8, spread", [] (ZelvoraAudioProcessor& p) { setPlain (p, ParamIDs::unisonCount, 8.0f); setPlain (p, ParamIDs::unisonSpread, 1.0f); } },
        { "glide and vibrato", [] (ZelvoraAudioProcessor& p) { setPlain (p, ParamIDs::glideMs, 150.0f); setPlain (p, ParamIDs::lfoTarget, 1.0f); setPlain (p, ParamIDs::lfoDepth, 0.5f); } },
        { "mod decay running out while silent", [] (ZelvoraAudioProcessor& p) { setPlain (p, ParamIDs::modDepth, 0.6f); setPlain (p, ParamIDs::modDecayMs, 700.0f); } },
        { "global delay", [] (ZelvoraAudioProcessor& p) { setPlain (p, ParamIDs::delayMix, 0.5f); } },
        { "chorus", [] (ZelvoraAudioProcessor& p) { setPlain (p, ParamIDs::chorusMix, 0.5f); } },
        { "master EQ", [] (ZelvoraAudioProcessor& p) { setPlain (p, ParamIDs::eqLow, 6.0f); setPlain (p, ParamIDs::eqHigh, -6.0f); } },
        { "limiter at work", [] (ZelvoraAudioProcessor& p) { setPlain (p, ParamIDs::gain, 12.0f); setPlain (p, ParamIDs::masterVolume, 200.0f); } },
    };
    for (const auto& [name, extra] : cases)
    {
        const Patch setup = [&extra] (ZelvoraAudioProcessor& p) { audiblePatch (p); extra (p); };
        const auto reference = render (setup, referenceBlock);
        ASSERT_GT (*std::max_element (reference.begin(), reference.end()), 0.01f) << name;
        for (const int size : otherBlocks)
            EXPECT_EQ (largestDifference (render (setup, size), reference), 0.0f) << name << ", block " << size;
    }
}

// The FX web moves its followers and its effects' modulation once per block, and the global
// crusher's hold pattern starts again at every block: with them, a factory sound differs
// between block sizes only far below what it plays.
TEST (BlockSizeRender, EveryFactorySoundStaysWithinSixtyDecibelsWhateverTheBlockSize)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    for (int preset = 0; preset < FactoryLibrary::get().size(); ++preset)
    {
        const auto name = FactoryLibrary::get().getProgramName (preset);
        const Patch setup = [preset] (ZelvoraAudioProcessor& p) {
            PresetManager::applyFactoryPreset (preset, p.getSequencerModel(), p.getParameterTree());
            p.getSequencerModel().setInputMode (SequencerHost::freeMode);
        };
        const auto reference = render (setup, referenceBlock);
        for (const int size : otherBlocks)
        {
            const float d = largestDifference (render (setup, size), reference);
            EXPECT_LT (d, 0.001f) << name << ", block " << size << ": " << 20.0 * std::log10 (d) << " dB";
        }
    }
}
