#pragma once

#include "editor/EditorLayout.h"

#include <array>
#include <functional>

// Where the "MORE" page puts its controls, in window coordinates, as a plain function of the
// window's layout. The page takes over the OSC / AMP and MOD regions and keeps their frames;
// the page button sits at the top right of the OSC / AMP region, on its title line.
//
//   OSC / AMP: UNISON (voices, detune, spread) and AMP (decay, sustain) on the title line;
//              FILTER ENV (amount, attack, decay, sustain, release) below.
//   MOD:       LFO (wave and target boxes; rate, depth) on the title line;
//              VOICE (pulse width, sync, bend, accent);
//              GLOBAL FX: chorus (mix, rate, depth) and delay (time, feedback, mix);
//              BAND CRUSHER, with its on / off switch at the right of its heading line: the
//              crusher (mix, bits, rate divider) and its bands (low, mid, high, low and high
//              crossover).
struct MorePageLayout
{
    using Rect = juce::Rectangle<int>;

    // One cell: a caption above a knob, box or switch.
    struct Cell
    {
        Rect caption, control;
    };

    static MorePageLayout compute (const EditorLayout& window);

    Rect page;          // the OSC / AMP and MOD regions with the gap between them
    Rect pageButton;    // "MORE" / "MAIN"

    Rect unisonTitle, ampTitle, filterEnvTitle, lfoTitle, voiceTitle, chorusTitle, delayTitle, crusherTitle;
    Rect fxOn;          // the band crusher's switch (fxEnabled)

    std::array<Cell, 3> unison;        // unisonCount, unisonDetune, unisonSpread
    std::array<Cell, 2> amp;           // ampDecay, ampSustain
    std::array<Cell, 5> filterEnv;     // filtEnvAmt, filtAttack, filtDecay, filtSustain, filtRelease
    std::array<Cell, 4> lfo;           // lfoWave, lfoTarget (boxes); lfoRate, lfoDepth
    std::array<Cell, 4> voice;         // pulseWidth, oscSync (switch), bendRange, accentAmt
    std::array<Cell, 6> chorusDelay;   // chorusMix, chorusRate, chorusDepth, delayTime, delayFeedback, delayMix
    std::array<Cell, 8> crusherBands;  // distMix, bitDepth, bitRateDivide, fxLow, fxMid, fxHigh, fxLowXover, fxHighXover

    // Every rectangle with a name, for checks that hold for all of them.
    void forEachRect (const std::function<void (const juce::String& name, const Rect&)>& visit) const;
};
