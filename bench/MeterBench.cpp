/*
 * Times the output meter in two parts. The first is OutputMeterFigures::publish on one fixed
 * 256-sample stereo block, repeated for ten seconds' worth of blocks. The second is publish
 * followed by OutputMeter::displayFrame, repeated for 100000 frames, with the cost given per
 * frame.
 */
#include "MeterBench.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include "BenchUtil.h"
#include "core/OutputMeterFigures.h"
#include "editor/synth/OutputMeter.h"

#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;
constexpr int seconds = 10;
constexpr int repeats = 5;
constexpr int frames = 100000;
}

void runMeterBench()
{
    juce::AudioBuffer<float> buffer (2, block);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < block; ++i)
            buffer.setSample (c, i, 0.5f * (float) std::sin (0.07 * i + c));

    OutputMeterFigures figures;
    // 10 s × 48000 / 256 = 1875 blocks per timed run.
    const int blocks = (int) (seconds * rate / block);
    const double publish = bench::medianSeconds (repeats, [&] {
        for (int b = 0; b < blocks; ++b)
            figures.publish (buffer, rate);
    });
    bench::report ("output meter: publish per block", publish, (long long) blocks * block, rate);

    // One display frame: take the peaks, read the RMS and decide whether to repaint (off screen,
    // so the repaint itself is not counted).
    OutputMeter meter (figures);
    meter.setSize (308, 14);
    const double frameSeconds = bench::medianSeconds (repeats, [&] {
        for (int f = 0; f < frames; ++f)
        {
            figures.publish (buffer, rate);
            // The first field of the frame argument advances by 16 on each frame.
            meter.displayFrame ({ (juce::uint32) (f * 16), true });
        }
    });
    std::printf ("%-48s %10.1f ns/frame (publish included)\n", "output meter: display frame", frameSeconds * 1e9 / frames);
}
