#pragma once

// Compiled into the plug-in through the corrected copy of JUCE's LV2 wrapper that the build makes
// (cmake/ZelvoraPluginWrappers.cmake), where it stands behind the wrapper's play head.
//
// LV2 hosts send the transport as a time:Position event only when it changes (start, stop,
// relocation, tempo or metre), and JUCE's wrapper forgets it at the next block. Here the last
// report runs on at its speed and tempo until the next one, so every block has a position. The
// musical position comes from time:bar and time:barBeat (Ardour sends no time:beat, and some hosts
// send it as a whole number), otherwise from time:beat. The tempo is taken as quarter notes per
// minute, as JUCE's play heads report it. A field a report leaves out keeps its last value, except
// the position itself.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdint>

namespace zelvora_lv2
{
// One time:Position report, with the fields the host filled in.
struct Lv2PositionReport
{
    juce::Optional<std::int64_t> frame;
    juce::Optional<double> speed;
    juce::Optional<std::int64_t> bar;
    juce::Optional<double> barBeat;
    juce::Optional<double> beat;
    juce::Optional<int> beatUnit;
    juce::Optional<double> beatsPerBar;
    juce::Optional<double> beatsPerMinute;
};

class Lv2HostPosition
{
public:
    explicit Lv2HostPosition (double sampleRateIn) noexcept
        : sampleRate (sampleRateIn > 0.0 ? sampleRateIn : 48000.0) {}

    // A new block of `numSamples`: the last report runs on over the block before it.
    void startBlock (int numSamples) noexcept
    {
        samplesSinceReport += (std::int64_t) blockLength - reportOffset;
        reportOffset = 0;
        blockLength = juce::jmax (0, numSamples);
        blockStart = reported ? positionAfter (samplesSinceReport) : juce::Optional<juce::AudioPlayHead::PositionInfo>();
    }

    // A report at `offset` samples into the current block.
    void report (int offset, const Lv2PositionReport& r) noexcept
    {
        offset = juce::jlimit (0, blockLength, offset);
        if (r.speed.hasValue() && std::isfinite (*r.speed))
            speed = *r.speed;
        if (r.beatsPerMinute.hasValue() && std::isfinite (*r.beatsPerMinute) && *r.beatsPerMinute > 0.0)
            bpm = *r.beatsPerMinute;
        if (r.beatsPerBar.hasValue() && std::isfinite (*r.beatsPerBar) && *r.beatsPerBar > 0.0)
            beatsPerBar = *r.beatsPerBar;
        if (r.beatUnit.hasValue() && *r.beatUnit > 0)
            beatUnit = *r.beatUnit;

        frame = r.frame;
        quarterNotes = {};
        barNumber = {};
        const double quartersPerBeat = 4.0 / beatUnit;
        if (r.bar.hasValue() && r.barBeat.hasValue() && std::isfinite (*r.barBeat) && beatsPerBar.hasValue())
        {
            barNumber = *r.bar;
            barStartQuarterNotes = (double) *r.bar * *beatsPerBar * quartersPerBeat;
            quarterNotes = barStartQuarterNotes + *r.barBeat * quartersPerBeat;
        }
        else if (r.beat.hasValue() && std::isfinite (*r.beat))
        {
            quarterNotes = *r.beat * quartersPerBeat;
        }

        // The block's start keeps the position that ran on to it, unless this report is for the
        // start itself, nothing was known before it or the transport starts here.
        const bool takeForBlockStart = offset == 0 || ! blockStart.hasValue() || ! blockStart->getIsPlaying();
        reported = true;
        reportOffset = offset;
        samplesSinceReport = 0;
        if (takeForBlockStart)
            blockStart = positionAfter (-offset);
    }

    // The position at the start of the current block; none before the host's first report.
    juce::Optional<juce::AudioPlayHead::PositionInfo> getBlockStart() const noexcept { return blockStart; }

private:
    juce::AudioPlayHead::PositionInfo positionAfter (std::int64_t samples) const noexcept
    {
        juce::AudioPlayHead::PositionInfo info;
        const double moved = (double) samples * speed;
        info.setIsPlaying (speed != 0.0);
        if (bpm.hasValue())
            info.setBpm (*bpm);
        if (beatsPerBar.hasValue())
            info.setTimeSignature (juce::AudioPlayHead::TimeSignature { (int) *beatsPerBar, beatUnit });
        if (frame.hasValue())
        {
            const auto samplesNow = *frame + (std::int64_t) std::llround (moved);
            info.setTimeInSamples (samplesNow);
            info.setTimeInSeconds ((double) samplesNow / sampleRate);
        }
        if (quarterNotes.hasValue() && (bpm.hasValue() || moved == 0.0))
        {
            const double q = *quarterNotes + (bpm.hasValue() ? moved * *bpm / 60.0 / sampleRate : 0.0);
            info.setPpqPosition (q);
            if (barNumber.hasValue() && beatsPerBar.hasValue())
            {
                // Whole bars since the reported bar, at the reported metre.
                const double barLength = *beatsPerBar * 4.0 / beatUnit;
                const auto bars = (std::int64_t) std::floor ((q - barStartQuarterNotes) / barLength + barEpsilon);
                info.setBarCount (*barNumber + bars);
                info.setPpqPositionOfLastBarStart (barStartQuarterNotes + (double) bars * barLength);
            }
        }
        return info;
    }

    // A position this close to a bar line counts as on it.
    static constexpr double barEpsilon = 1.0e-9;

    double sampleRate;
    bool reported = false;
    int blockLength = 0, reportOffset = 0;
    std::int64_t samplesSinceReport = 0;

    double speed = 0.0;
    juce::Optional<double> bpm, beatsPerBar;
    int beatUnit = 4;
    juce::Optional<std::int64_t> frame, barNumber;
    juce::Optional<double> quarterNotes;
    double barStartQuarterNotes = 0.0;

    juce::Optional<juce::AudioPlayHead::PositionInfo> blockStart;
};
} // namespace zelvora_lv2
