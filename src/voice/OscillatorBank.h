#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

#include "voice/OscillatorShapes.h"

// The sixteen oscillators of a voice (osc 1 and osc 2 of up to eight unison voices),
// stored lane by lane so that the unison voices' osc 1 run side by side in SIMD registers,
// then every osc 2 (under hard sync restarted at the instant its osc 1 wraps).
// A chunk of samples runs osc 1 throughout, then osc 2, then the mix: nothing in osc 1
// depends on osc 2, so this is the per-sample result. Computes what sixteen
// VoiceOscillator objects would, up to float rounding (the unison sums are added in a
// different order). With unison 1 or 2, the same shape on both oscillators and no sync, osc 2's
// lanes sit in osc 1's register beside its own ("folded"), so one register runs both.
class OscillatorBank
{
public:
    static constexpr int maxUnison = 8;
    static constexpr int numGroups = 2; // osc 1, osc 2
    static constexpr int maxChunk = 64; // samples per process call

    struct Settings
    {
        int unisonCount = 1;
        int wave1 = oscshape::saw;
        int wave2 = oscshape::saw;
        float detuneCents = 0.0f;  // osc 2 against osc 1
        float unisonDetune = 0.0f; // cents between the outer unison voices and the centre
        float unisonSpread = 0.0f; // pan of the outer unison voices
        bool sync = false;
    };

    OscillatorBank();

    void setSampleRate (double rate) noexcept;
    void resetAntiAlias() noexcept;

    // Block-rate settings: unison layout, shapes and sync.
    void configure (const Settings& s) noexcept;

    // numSamples (up to maxChunk) at the voice's per-sample frequency, pulse width and
    // osc mix (weight on osc 2): writes the unison voices' panned sum into left and right.
    void process (const float* frequency, const float* pulseWidth, const float* oscMix,
                  float* left, float* right, int numSamples) noexcept;

    // One sample; adds into left and right.
    void process (float frequency, float pulseWidth, float oscMix, float& left, float& right) noexcept;

    // Moves every running oscillator on by numSamples at meanFrequency, as process would
    // have, without computing any output. Used while the voice is silent.
    void advance (std::int64_t numSamples, double meanFrequency) noexcept;

    // The oscillators' phases, kept and put back by a silent voice that advances from a fixed point.
    struct Phases
    {
        float phase[numGroups][maxUnison] {};
        float subPhase[numGroups][maxUnison] {};
    };
    void getPhases (Phases& p) const noexcept;
    void setPhases (const Phases& p) noexcept;

    int getUnisonCount() const noexcept { return unisonCount; }
    bool isFolded() const noexcept { return folded; }
    // Off: every oscillator keeps a register of its own (a reference for the folded layout).
    // Takes effect at the next configure().
    void allowFolding (bool allowed) noexcept { foldingAllowed = allowed; }
    float getPhase (int group, int lane) const noexcept { const auto at = locate (group, lane); return groups[at.group].phase[at.lane]; }
    void setPhase (int group, int lane, float p) noexcept { const auto at = locate (group, lane); groups[at.group].phase[at.lane] = p; }
    // The noise lanes' generators, one seed after another.
    void seedRandom (juce::int64 seed) noexcept
    {
        for (auto& g : groups)
            for (auto& r : g.random)
                r.setSeed (seed++);
    }
    float getSubPhase (int group, int lane) const noexcept { const auto at = locate (group, lane); return groups[at.group].subPhase[at.lane]; }
    // Frequency ratio of a lane against the voice frequency, and its pan (-1..1).
    float getLaneRatio (int group, int lane) const noexcept { return ratio[group][lane]; }
    float getLanePan (int lane) const noexcept { return pan[lane]; }

private:
    struct Group
    {
        alignas (32) float phase[maxUnison] {};
        alignas (32) float subPhase[maxUnison] {};
        alignas (32) float antiAliasState[maxUnison] {};
        alignas (32) float noiseState[maxUnison] {};
        alignas (32) float out[maxChunk][maxUnison] {};      // each sample's output, lane by lane
        alignas (32) float evaluatedAt[maxChunk][maxUnison] {}; // each sample's phase (osc 1 under sync)
        std::array<juce::Random, maxUnison> random;
    };

    enum Path { normalPath, antiAliasPath, mixedPath };

    // Where oscillator `group`, unison `lane` lives: folded, osc 2's first lanes and osc 1's
    // lanes beside them trade places.
    struct Place
    {
        size_t group, lane;
    };
    Place locate (int group, int lane) const noexcept;
    void swapFoldedLanes() noexcept;
    void layOutLanes() noexcept;
    void mixFolded (const float* oscMix, float* left, float* right, int numSamples) const noexcept;

    void runWave (int group, const float* frequency, const float* pulseWidth, int numSamples) noexcept;
    template <int shape>
    void runGroup (int group, const float* frequency, const float* pulseWidth, int numSamples) noexcept;
    template <int shape, int registers, int path>
    void runSpan (int group, float frequency, const float* pulseWidth, int start, int end) noexcept;
    template <int shape>
    void addResiduals (int group, const float* incs, const float* invIncs, int lanes, const float* pulseWidth, int start,
                       int end) noexcept;
    template <int shape>
    void runSynced (const float* frequency, const float* pulseWidth, int numSamples) noexcept;
    void lockSyncedPhases (float frequency) noexcept;
    float syncRatio (int lane, float frequency) const noexcept;
    inline Path choosePath (int group, float frequency) const noexcept;
    void drawNoise (int group, int sample) noexcept;

    double sampleRate = 44100.0;
    float invSampleRate = 1.0f / 44100.0f;
    int unisonCount = 1;
    int wave[numGroups] { oscshape::saw, oscshape::saw };
    bool sync = false;
    float invSqrtCount = 1.0f;

    std::array<Group, numGroups> groups;
    const oscshape::ResidualTable* residuals = &oscshape::ResidualTable::get(); // built here, on the message thread
    alignas (32) float ratio[numGroups][maxUnison] {};
    alignas (32) float invRatio[numGroups][maxUnison] {};
    float lowestRatio[numGroups] { 1.0f, 1.0f };
    float highestRatio[numGroups] { 1.0f, 1.0f };
    alignas (32) float pan[maxUnison] {};
    alignas (32) float gainLeft[maxUnison] {};
    alignas (32) float gainRight[maxUnison] {};
    alignas (32) uint32_t active[maxUnison] {}; // all bits set on the lanes in use

    // The lanes as the registers hold them (the same as above unless folded).
    bool folded = false, foldingAllowed = true;
    int registersPerGroup = 1;
    alignas (32) float laneRatio[numGroups][maxUnison] {};
    alignas (32) float laneInvRatio[numGroups][maxUnison] {};
    alignas (32) uint32_t laneActive[numGroups][maxUnison] {};
};
