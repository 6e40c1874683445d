#pragma once

#include "sequencer/StepPlayer.h"

#include <cstdint>
#include <mutex>

// Patterns reach the step player from two kinds of writer: the sequencer model after each edit
// (message thread) and a restore or program change (whatever thread the host uses). The writers
// take turns under a lock the audio thread never touches, and a model that has not yet taken the
// newest restore cannot publish over the pattern that restore handed the player.
class PatternHandover
{
public:
    explicit PatternHandover (StepPlayer& p) : player (p) {}

    // False, and nothing published, when a restore newer than `takenRestore` came first.
    bool publishFromModel (const PlayerPattern& pattern, std::uint32_t takenRestore)
    {
        const std::lock_guard<std::mutex> hold (writers);
        if (isOlder (takenRestore, newestRestore))
            return false;
        bankSelection = pattern.bankSelection;
        player.publish (pattern);
        return true;
    }

    // A restore's pattern makes its own current bank the player's, whatever the model chose last.
    void publishRestore (PlayerPattern pattern, std::uint32_t restore)
    {
        const std::lock_guard<std::mutex> hold (writers);
        if (isOlder (restore, newestRestore))
            return;   // a newer restore got here first
        newestRestore = restore;
        pattern.bankSelection = ++bankSelection;
        player.publish (pattern);
    }

private:
    static bool isOlder (std::uint32_t a, std::uint32_t b) noexcept { return (std::int32_t) (a - b) < 0; }

    StepPlayer& player;
    std::mutex writers;
    std::uint32_t newestRestore = 0;
    std::uint32_t bankSelection = 0;
};
