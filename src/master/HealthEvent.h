#pragma once

#include <juce_core/juce_core.h>

// One recorded block of the health monitor. Levels in dB, floored at -100.
struct HealthEvent
{
    enum Type
    {
        normal = 0,
        lightLimiting = 1,
        moderateLimiting = 2,
        heavyLimiting = 3,
        peakSpike = 4,
        potentialClip = 5
    };

    juce::int64 timeMs = 0;        // since the monitor was created
    float outputPeakDb = -100.0f;  // after the limiter
    float gainReductionDb = 0.0f;  // limiter gain of the block's last sample
    float preLimiterDb = -100.0f;  // after the master volume, before the safety stages
    int type = normal;
};

// The figures the diagnostic files summarise.
struct HealthSummary
{
    int totalEntries = 0;
    int heavyLimitingEvents = 0;
    int peakSpikes = 0;
    int potentialClips = 0;
    int healthScore = 100;
};
