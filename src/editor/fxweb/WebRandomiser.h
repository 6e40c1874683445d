#pragma once

#include "editor/fxweb/WebViewState.h"

#include <random>

// "FxRan" and "FxShift": new random settings for the web, and a rotation of the settings by one
// node. Locked effects are left as they are (FxShift still reads them as sources).
namespace WebRandomiser
{
    // Per severity 1..5: how many effects light up, the master mix, and the level range.
    constexpr std::array<int, 5> minLit { 1, 2, 3, 4, 5 };
    constexpr std::array<int, 5> maxLit { 2, 3, 5, 7, 10 };
    constexpr std::array<float, 5> masterMix { 0.25f, 0.4f, 0.55f, 0.7f, 0.85f };
    constexpr std::array<float, 5> minLevel { 0.1f, 0.15f, 0.25f, 0.35f, 0.5f };
    constexpr std::array<float, 5> maxLevel { 0.3f, 0.5f, 0.65f, 0.8f, 1.0f };
    // Pans (master and per effect) stay within +-0.1 x severity.
    constexpr float panSpreadPerSeverity = 0.1f;

    // 0 <= u < 1 from the top 24 bits of one draw.
    float uniform (std::mt19937& rng);
    float uniform (std::mt19937& rng, float lo, float hi);
    int uniformInt (std::mt19937& rng, int lo, int hi);   // inclusive

    // FxRan at the state's severity.
    void randomise (WebViewState& state, std::mt19937& rng, const FxBankSnapshot& mirror, WebChangeSink& sink);

    // FxShift: clockwise, node i takes node i - 1's settings; counter-clockwise, node i + 1's.
    void shift (WebViewState& state, bool clockwise, std::mt19937& rng, const FxBankSnapshot& mirror,
                WebChangeSink& sink);
}
