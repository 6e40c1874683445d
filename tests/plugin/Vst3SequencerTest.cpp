#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <vector>

// The built ZELVORA.vst3 as a DAW bounces it: a session saved with SEQ, four quarter-note pads
// and "DAW" on, restored with no window ever opened, played from the host's transport.
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr double bpm = 128.0;
constexpr juce::int64 quarter = 22500;   // samples at 128 BPM

struct HostTransport : juce::AudioPlayHead
{
    double ppq = 0.0;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        info.setIsPlaying (true);
        return info;
    }
};

juce::MemoryBlock savedSession()
{
    juce::XmlElement root ("ZelvoraState");
    root.setAttribute ("version", 4);
    auto* params = root.createNewChildElement ("PARAMS");
    const std::pair<const char*, double> patch[] { { "modLevel", 1.0 }, { "masterVolume", 100.0 }, { "cutoff", 20000.0 },
                                                   { "gain", -6.0 }, { "phaseMemory", 1.0 } };
    for (const auto& [id, value] : patch)
    {
        auto* p = params->createNewChildElement ("PARAM");
        p->setAttribute ("id", id);
        p->setAttribute ("value", value);
    }
    auto* seq = root.createNewChildElement ("Sequencer");
    seq->setAttribute ("bpm", bpm);
    seq->setAttribute ("noteDivision", 2);
    seq->setAttribute ("noteInputMode", 1);
    seq->setAttribute ("dawSync", 1);
    auto* bank = seq->createNewChildElement ("Bank");
    bank->setAttribute ("index", 0);
    for (int i = 0; i < 16; i += 4)
    {
        auto* step = bank->createNewChildElement ("Step");
        step->setAttribute ("index", i);
        step->setAttribute ("note", 57);
        step->setAttribute ("toggled", 1);
        step->setAttribute ("velocity", 100);
        step->setAttribute ("attack", 0);
        step->setAttribute ("release", 0);
    }
    juce::MemoryBlock data;
    juce::AudioProcessor::copyXmlToBinary (root, data);
    return data;
}

// Renders `numSamples` from host position `startPpq`, offline or in real time.
std::vector<float> bounce (double startPpq, juce::int64 numSamples, bool offline)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, ZELVORA_VST3_PATH);
    if (found.isEmpty())
        return {};
    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], rate, blockSize, error);
    if (instance == nullptr)
        return {};

    // The host keeps the plug-in's own state as the component state of its VST3 wrapper.
    juce::XmlElement hosted ("VST3PluginState");
    hosted.createNewChildElement ("IComponent")->addTextElement (savedSession().toBase64Encoding());
    juce::MemoryBlock session;
    juce::AudioProcessor::copyXmlToBinary (hosted, session);
    instance->setStateInformation (session.getData(), (int) session.getSize());
    HostTransport transport;
    transport.ppq = startPpq;
    instance->setPlayHead (&transport);
    instance->setNonRealtime (offline);
    instance->prepareToPlay (rate, blockSize);

    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (juce::int64 done = 0; done < numSamples; done += blockSize)
    {
        juce::MidiBuffer midi;
        buffer.clear();
        instance->processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        transport.ppq += blockSize * bpm / 60.0 / rate;
    }
    instance->releaseResources();
    instance->setPlayHead (nullptr);
    out.resize ((size_t) numSamples);
    return out;
}

// Samples where the output rises above a small level after at least 10 ms of quiet.
std::vector<juce::int64> onsets (const std::vector<float>& x)
{
    constexpr float level = 1.0e-3f;
    constexpr int quietSamples = 480;
    std::vector<juce::int64> found;
    int quiet = quietSamples;
    for (size_t i = 0; i < x.size(); ++i)
    {
        if (std::abs (x[i]) > level)
        {
            if (quiet >= quietSamples)
                found.push_back ((juce::int64) i);
            quiet = 0;
        }
        else
        {
            ++quiet;
        }
    }
    return found;
}

TEST (Vst3Sequencer, ASavedSessionBouncesOnTheHostsGridWithNoWindowAndNoDrift)
{
    // A minute at 128 BPM: 128 quarter notes. An audible onset lands within a millisecond of
    // its note (where the wave crosses the detection level depends on its phase); a clock that
    // rounded its steps to whole milliseconds would be 1.6 s off by the end.
    constexpr juce::int64 tolerance = 48;
    const auto realTime = bounce (0.0, 128 * quarter, false);
    ASSERT_FALSE (realTime.empty()) << "ZELVORA.vst3 did not load";
    const auto on = onsets (realTime);
    ASSERT_EQ (on.size(), 128u);
    // The output runs late by the limiter's look-ahead; the second note measures it (the first
    // starts its wave from rest).
    const auto latency = on[1] - quarter;
    EXPECT_NEAR ((double) latency, 150.0, 50.0);
    for (size_t k = 0; k < on.size(); ++k)
        EXPECT_NEAR ((double) (on[k] - latency), (double) ((juce::int64) k * quarter), (double) tolerance) << "quarter " << k;

    // An offline bounce of the same timeline is the same, sample for sample.
    EXPECT_EQ (bounce (0.0, 128 * quarter, true), realTime);

    // A start in the middle of the bar joins the bar grid: nothing before beat 2.75 (that step
    // is empty), then the pad of beat 3 on beat 3.
    const auto fromMidBar = onsets (bounce (1.6, 2 * quarter, true));
    ASSERT_FALSE (fromMidBar.empty());
    EXPECT_NEAR ((double) (fromMidBar[0] - latency), 0.4 * (double) quarter, (double) tolerance);
}
}
