/*
 * Times WebPainter::paint on a fixed, busy scene: every node enabled with stepped levels and pans,
 * and fifty ripples spread over the twelve nodes.
 */
#include "editor/fxweb/WebPaintBench.h"

#include "editor/fxweb/WebPainter.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
constexpr int webWidth = 476;
constexpr int webHeight = 486;
constexpr int rippleCount = 50;
}

double measureWebPaintMs (int repetitions)
{
    FxBankSnapshot mirror;
    mirror.masterMix = 0.8f;
    mirror.masterPan = -0.3f;
    for (size_t i = 0; i < mirror.enabled.size(); ++i)
    {
        mirror.enabled[i] = true;
        mirror.level[i] = 0.3f + 0.05f * (float) i;
        mirror.pan[i] = -0.6f + 0.1f * (float) i;
    }

    WebViewState state;
    std::vector<WebViewState::Ripple> ripples;
    // Ripple r goes to node r mod 12, with a radius from 0 to 0.96 in steps of 0.04.
    for (int r = 0; r < rippleCount; ++r)
        ripples.push_back ({ r % WebGeometry::numNodes, (float) (r % 25) * 0.04f });
    state.setRipples (std::move (ripples));

    const WebGeometry geometry (webWidth, webHeight);
    juce::Image image (juce::Image::ARGB, webWidth, webHeight, true);

    std::vector<double> times;
    for (int i = 0; i < std::max (1, repetitions); ++i)
    {
        // A fresh context each time, as a repaint gets.
        const auto start = std::chrono::steady_clock::now();
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colour (0xff1a1a1a));
            WebPainter::paint (g, geometry, state, mirror);
        }
        // Read after the inner scope closes, so the context's destruction is timed too.
        times.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
    }
    std::sort (times.begin(), times.end());
    // For an even count this is the upper of the two middle times.
    return times[times.size() / 2];
}
