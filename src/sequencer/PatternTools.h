#pragma once

#include "sequencer/KeyLock.h"
#include "sequencer/PatternRandom.h"
#include "sequencer/SeqStep.h"
#include <vector>

using StepPads = std::array<SeqStep, numSeqSteps>;

// The pattern tools: randomisers, shuffles, invert, mutations, crossbreeding and octave shift,
// all acting on the sixteen pads of the current bank. The model's history undoes them.
class PatternTools
{
public:
    // Each tool draws from its own generator.
    enum class Tool { notes, pans, shuffle, velocities, behaviours, mutate, crossbreed, count };

    // Menu item ids of the tool buttons' menus.
    struct NoteMenu { static constexpr int severityFirst = 1, severityLast = 10, pitchOnly = 20, rhythmOnly = 21, preserveRoots = 22; };
    struct PanMenu { static constexpr int full = 1, narrow = 2, leftHalf = 3, rightHalf = 4, keepSpread = 5; };
    struct VelocityMenu { static constexpr int full = 1, soft = 2, hard = 3, accented = 4, rampUp = 5, rampDown = 6; };
    struct BehaviourMenu { static constexpr int all = 1, rhythmic = 2, glitchy = 3, legato = 4, noSkips = 5; };
    struct MutateMenu
    {
        static constexpr int pitchSubtle = 10, pitchMedium = 11, pitchWild = 12;
        static constexpr int rhythmSubtle = 20, rhythmMedium = 21, rhythmWild = 22;
        static constexpr int velocitySubtle = 30, velocityMedium = 31, velocityWild = 32;
        static constexpr int evolveDenser = 40, evolveSparser = 41;
        // The six crossbreed items and the two banks each mixes, in menu order.
        struct Crossbreed { int id, bankA, bankB; };
        static constexpr std::array<Crossbreed, 6> crossbreeds { { { 51, 0, 1 }, { 52, 0, 2 }, { 53, 0, 3 },
                                                                   { 56, 1, 2 }, { 57, 1, 3 }, { 59, 2, 3 } } };
        static bool isCrossbreed (int id, int& bankA, int& bankB);
    };

    static constexpr int minSeverity = 1;
    static constexpr int maxSeverity = 10;
    static constexpr int defaultSeverity = 5;

    // Fixed seeds for every generator (tests); otherwise each seeds itself on first use.
    void seed (std::uint32_t seed);
    PatternRandom& random (Tool tool) { return generators[(size_t) tool]; }

    int getSeverity() const { return severity; }
    void setSeverity (int s) { severity = juce::jlimit (minSeverity, maxSeverity, s); }
    static void noteRange (int severity, int& lo, int& hi);

    // Main tools.
    bool randomiseNotes (StepPads& pads, const KeyLock& keyLock);   // false: no candidate note
    void randomiseRhythm (StepPads& pads);
    void randomiseInactiveNotes (StepPads& pads, const KeyLock& keyLock);
    void randomisePans (StepPads& pads, float lo, float hi);
    void shufflePans (StepPads& pads);
    void shuffleSteps (StepPads& pads);
    void randomiseVelocities (StepPads& pads, int velocityMenuId);
    void randomiseBehaviours (StepPads& pads, const std::vector<int>& choices);
    static void invert (StepPads& pads);
    void mutatePitch (StepPads& pads, float amount, const KeyLock& keyLock);
    void mutateRhythm (StepPads& pads, float amount);
    void mutateVelocity (StepPads& pads, float amount);
    void evolveDenser (StepPads& pads, const KeyLock& keyLock);
    void evolveSparser (StepPads& pads);
    void crossbreed (StepPads& pads, const SeqBank& a, const SeqBank& b);
    static void shiftOctave (StepPads& pads, int direction);

    // Menu results: true when the pads may have changed. Unknown ids change nothing. Crossbreed
    // ids are the caller's (it commits the pads first).
    bool applyNoteMenu (int id, StepPads& pads, const KeyLock& keyLock);
    bool applyPanMenu (int id, StepPads& pads);
    bool applyVelocityMenu (int id, StepPads& pads);
    bool applyBehaviourMenu (int id, StepPads& pads);
    bool applyMutateMenu (int id, StepPads& pads, const KeyLock& keyLock);

    static const std::vector<int>& allBehaviours();

private:
    std::array<PatternRandom, (size_t) Tool::count> generators;
    int severity = defaultSeverity;
};
