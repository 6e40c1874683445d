#pragma once

// Renders a preset in-process, through the processor's own processBlock, exactly as
// zelvora-render plays it: the preset loaded on a fresh instance, FREE mode for host notes (a
// Sequence preset's pattern only with `sequence`), 48 kHz in blocks of 512, a host play head at
// 120 BPM (the pattern's tempo for a sequence). Shared by the library tests and the bench.

#include "core/Parameters.h"
#include "core/PluginProcessor.h"
#include "fxweb/StutterEffect.h"
#include "presets/PresetManager.h"
#include "sequencer/SequencerHost.h"
#include "sequencer/SequencerModel.h"
#include "sequencer/StepPlayer.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace library
{
inline constexpr double rate = 48000.0;
inline constexpr int blockSize = 512;
inline constexpr double riffBpm = 120.0;

struct Note
{
    double on = 0.0, off = 0.0; // seconds
    int note = 0;
    int velocity = 100;
};
using Score = std::vector<Note>;

// The renderer's built-in riff: two bars of eighth notes around E1 at 120 BPM, gate 80 %, an
// octave jump and accents; rendered with two seconds of tail.
inline Score riff()
{
    const int notes[] = { 28, 28, 40, 28, 31, 33, 28, 35, 28, 28, 40, 38, 36, 35, 31, 33 };
    const int velocities[] = { 110, 70, 100, 70, 105, 80, 120, 90, 110, 70, 100, 80, 105, 80, 120, 90 };
    const double eighth = 60.0 / riffBpm / 2.0;
    Score s;
    for (int i = 0; i < 16; ++i)
        s.push_back ({ i * eighth, (i + 0.8) * eighth, notes[i], velocities[i] });
    return s;
}
inline constexpr double riffSeconds = 6.0;

// A held E2 B2 E3 chord.
inline constexpr double chordHoldSeconds = 3.5;
inline constexpr double chordSeconds = 5.0;
inline Score chord()
{
    return { { 0.0, chordHoldSeconds, 40, 100 }, { 0.0, chordHoldSeconds, 47, 100 }, { 0.0, chordHoldSeconds, 52, 100 } };
}

// Every semitone from C1 to C4, one note a slot.
inline constexpr int walkLowest = 24, walkHighest = 60;
inline constexpr double walkSlotSeconds = 0.25, walkGateSeconds = 0.2;
inline constexpr double walkSeconds = (walkHighest - walkLowest + 1) * walkSlotSeconds + 0.5;
inline Score walk()
{
    Score s;
    for (int n = walkLowest; n <= walkHighest; ++n)
    {
        const double on = (n - walkLowest) * walkSlotSeconds;
        s.push_back ({ on, on + walkGateSeconds, n, 100 });
    }
    return s;
}

// One note held from time 0.
inline Score held (int note, double seconds, int velocity = 100) { return { { 0.0, seconds, note, velocity } }; }

struct Render
{
    std::vector<float> left, right;
    float preLimiterPeak = 0.0f; // the largest block peak before the limiter
    int health = -1, healthMin = -1, spikes = -1, heavy = -1, clips = -1;
    bool finite = true;
    std::vector<PlayedNote> played; // what the sequencer played (sequence renders)
    double bpm = riffBpm;           // the play head's tempo
    juce::String error;

    int size() const { return (int) left.size(); }
    std::vector<float> mono() const
    {
        std::vector<float> m (left.size());
        for (size_t i = 0; i < m.size(); ++i)
            m[i] = 0.5f * (left[i] + right[i]);
        return m;
    }
};

// A setting made after the preset loads, in the parameter's own units.
using Setting = std::pair<juce::String, float>;

namespace detail
{
class FixedTempoPlayHead : public juce::AudioPlayHead
{
public:
    FixedTempoPlayHead (double bpmIn) : bpm (bpmIn) {}
    void setSamplePosition (juce::int64 s) { position = s; }
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (true);
        info.setTimeInSamples (position);
        info.setTimeInSeconds ((double) position / rate);
        info.setPpqPosition ((double) position / rate * bpm / 60.0);
        return info;
    }

private:
    double bpm;
    juce::int64 position = 0;
};

inline void setPlain (ZelvoraAudioProcessor& p, const juce::String& id, float value)
{
    if (auto* q = p.getParameterTree().getParameter (id))
        q->setValueNotifyingHost (q->convertTo0to1 (value));
}
} // namespace detail

// `preset`: a factory preset's name or a preset file. With `sequence` the preset's own pattern
// plays (no host notes); otherwise `score` plays in FREE mode. A `seed` makes every random draw
// (start phases, noise, sample-and-hold, the stutter's chances) repeat from one render to the next.
inline Render render (const juce::String& preset, const Score& score, double seconds, bool sequence = false,
                      const std::vector<Setting>& settings = {}, std::optional<juce::int64> seed = {})
{
    Render r;
    ZelvoraAudioProcessor p;
    p.setPlayConfigDetails (0, 2, rate, blockSize);
    auto& model = p.getSequencerModel();
    r.error = PresetManager::loadFactoryPresetOrFile (preset, model, p.getParameterTree());
    if (r.error.isNotEmpty())
        return r;
    if (! sequence)
        model.setInputMode (SequencerHost::freeMode);
    for (const auto& [id, value] : settings)
        detail::setPlain (p, id, value);

    p.prepareToPlay (rate, blockSize);
    if (seed.has_value())
    {
        p.getSynth().seedRandom (*seed);
        p.getFxWeb().getStutter().setRandomSeed (*seed);
    }
    r.bpm = sequence ? model.getBpm() : riffBpm;
    detail::FixedTempoPlayHead playHead (r.bpm);
    p.setPlayHead (&playHead);
    if (sequence)
        model.startSequencer();

    std::vector<std::pair<juce::int64, juce::MidiMessage>> events;
    for (const auto& n : score)
    {
        events.push_back ({ (juce::int64) (n.on * rate), juce::MidiMessage::noteOn (1, n.note, (juce::uint8) n.velocity) });
        events.push_back ({ (juce::int64) (n.off * rate), juce::MidiMessage::noteOff (1, n.note) });
    }
    std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

    const auto total = (juce::int64) std::llround (seconds * rate);
    r.left.reserve ((size_t) total);
    r.right.reserve ((size_t) total);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::vector<PlayedNote> played (1024);
    auto& health = p.getHealthMonitor();
    r.healthMin = health.getHealthScore();
    size_t next = 0;
    for (juce::int64 pos = 0; pos < total; pos += blockSize)
    {
        const int n = (int) std::min<juce::int64> (blockSize, total - pos);
        buffer.setSize (2, n, false, false, true);
        midi.clear();
        for (; next < events.size() && events[next].first < pos + n; ++next)
            midi.addEvent (events[next].second, (int) std::max<juce::int64> (0, events[next].first - pos));
        playHead.setSamplePosition (pos);
        p.processBlock (buffer, midi);
        r.preLimiterPeak = std::max (r.preLimiterPeak, p.meters.preLimiterPeak.load (std::memory_order_relaxed));
        for (int got; (got = p.getStepPlayer().readNotes (played.data(), (int) played.size())) > 0;)
            r.played.insert (r.played.end(), played.begin(), played.begin() + got);
        r.healthMin = std::min (r.healthMin, health.getHealthScore());
        for (int i = 0; i < n; ++i)
        {
            const float l = buffer.getSample (0, i), rr = buffer.getSample (1, i);
            r.finite = r.finite && std::isfinite (l) && std::isfinite (rr);
            r.left.push_back (l);
            r.right.push_back (rr);
        }
    }
    p.setPlayHead (nullptr);
    r.health = health.getHealthScore();
    r.spikes = health.getPeakSpikeCount();
    r.heavy = health.getHeavyLimitingCount();
    r.clips = health.getPotentialClipCount();
    return r;
}
} // namespace library
