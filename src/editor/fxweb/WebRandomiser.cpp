/*
 * Produces FxRan and FxShift as a series of sink calls and never writes the mirror itself.
 * randomise clears every unlocked node, shuffles the unlocked nodes and lights a number of them
 * that depends on severity, each with a random level, pan and controls. shift first copies the
 * mirror, then gives each unlocked node the enabled, level, pan and pitch of its neighbour. Both
 * end with one settle call after all changes. Every random value comes from the caller's mt19937
 * through the uniform helpers, so the same seed and inputs give the same calls.
 */
#include "editor/fxweb/WebRandomiser.h"

namespace WebRandomiser
{
namespace
{
constexpr int numNodes = WebViewState::numNodes;

// Every variable control of the effect gets a new value; the state keeps it before the sink
// hears of it, so whatever the sink writes back (a snapped value) wins.
void randomiseControls (WebViewState& state, int node, std::mt19937& rng, WebChangeSink& sink)
{
    for (int p = 0; p < FxParamTable::numParams; ++p)
    {
        const auto& range = FxParamTable::param (node, p);
        if (! range.isVariable())
            continue;
        const float v = uniform (rng, range.min, range.max);
        state.setParamValue (node, p, v);
        sink.paramChanged (node, p, v);
    }
}
}

float uniform (std::mt19937& rng)
{
    // The shift keeps the top 24 bits of the 32-bit draw, which a float holds exactly. Scaling by
    // 2^-24 keeps the largest result, 16777215/16777216, below 1.
    return (float) (rng() >> 8) * (1.0f / 16777216.0f);
}

float uniform (std::mt19937& rng, float lo, float hi)
{
    return lo + uniform (rng) * (hi - lo);
}

int uniformInt (std::mt19937& rng, int lo, int hi)
{
    if (hi <= lo)
        return lo;
    const int span = hi - lo + 1;
    // With lo 1 and hi 2 the span is 2, and u times 2 picks 1 or 2. The jmin keeps the result at
    // hi if the product ever rounds up to span.
    return lo + juce::jmin ((int) (uniform (rng) * (float) span), span - 1);
}

void randomise (WebViewState& state, std::mt19937& rng, const FxBankSnapshot& mirror, WebChangeSink& sink)
{
    const int severity = state.getSeverity();
    // Severity 1..5 becomes table index 0..4. For example, severity 3 gives k 2: 3 to 5 lit nodes,
    // mix 0.55, levels 0.25..0.65 and a pan spread of 0.3.
    const auto k = (size_t) juce::jlimit (0, 4, severity - 1);
    const float panSpread = panSpreadPerSeverity * (float) severity;

    const int count = uniformInt (rng, minLit[k], maxLit[k]);

    sink.masterMixChanged (masterMix[k]);
    sink.masterPanChanged (uniform (rng, -panSpread, panSpread));

    std::vector<int> unlocked;
    for (int i = 0; i < numNodes; ++i)
    {
        if (state.isLocked (i))
            continue;
        unlocked.push_back (i);
        // Enabled and level are reported only where they differ from the mirror. Pan is always
        // reset to 0.
        if (mirror.enabled[(size_t) i])
            sink.enabledChanged (i, false);
        if (mirror.level[(size_t) i] > 0.0f)
            sink.levelChanged (i, 0.0f);
        sink.panChanged (i, 0.0f);
    }

    // Fisher-Yates: every order equally likely.
    for (int i = (int) unlocked.size() - 1; i > 0; --i)
        std::swap (unlocked[(size_t) i], unlocked[(size_t) uniformInt (rng, 0, i)]);

    // If fewer nodes are unlocked than count, all of them light. For example, 10 locked nodes out
    // of 12 leaves only 2.
    const int lit = juce::jmin (count, (int) unlocked.size());
    for (int n = 0; n < lit; ++n)
    {
        const int i = unlocked[(size_t) n];
        sink.enabledChanged (i, true);
        sink.levelChanged (i, uniform (rng, minLevel[k], maxLevel[k]));
        sink.panChanged (i, uniform (rng, -panSpread, panSpread));
        // Only the lit nodes get new controls; the nodes left unlit keep their values.
        randomiseControls (state, i, rng, sink);
    }

    sink.settle();
}

void shift (WebViewState& state, bool clockwise, std::mt19937& rng, const FxBankSnapshot& mirror, WebChangeSink& sink)
{
    // The sink may update the mirror as each node changes. Reading the live mirror would pass an
    // already shifted value further round the ring, so the values are read from this copy. Locked
    // nodes stay in the copy as sources.
    const FxBankSnapshot before = mirror;

    for (int i = 0; i < numNodes; ++i)
    {
        if (state.isLocked (i))
            continue;
        // Clockwise adds numNodes - 1, which is i - 1 modulo the ring. With 12 nodes, node 0 takes
        // from node 11. Counter-clockwise, node 11 takes from node 0.
        const auto j = (size_t) ((i + (clockwise ? numNodes - 1 : 1)) % numNodes);
        sink.enabledChanged (i, before.enabled[j]);
        sink.levelChanged (i, before.level[j]);
        sink.panChanged (i, before.pan[j]);
        sink.pitchChanged (i, before.pitch[j]);
        randomiseControls (state, i, rng, sink);
    }

    sink.settle();
}
}
