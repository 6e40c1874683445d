#pragma once

#include "ClapSession.h"
#include "support/TestSupport.h"

#include <functional>

// Renders of notes a host names, for the per-note tests: each from a fresh instance of the same
// session, so that two renders differ only by what a test sends.
namespace claptest
{
constexpr double noteRate = 48000.0;
constexpr uint32_t noteBlock = 256;

struct HostNote
{
    int32_t id;
    int16_t key;
};

struct NoteScenario
{
    PatchValues patch;
    std::vector<HostNote> notes;   // started in this order at the first sample
    int blocks = 100;
    // Adds what the host sends in block `b` (after the note-ons of block 0).
    std::function<void (EventList&, const Instance&, int b)> events;
};

struct NoteRender
{
    std::vector<float> left, right;
    std::vector<clap_event_note> ends;         // with their times counted from the render's start
    std::vector<std::string> violations;
    long allocations = 0;
};

inline NoteRender renderNotes (const NoteScenario& s)
{
    NoteRender r;
    Host host;
    auto clap = restored (host, sessionState (s.patch), noteRate, noteBlock);
    if (clap == nullptr)
        return r;
    for (int b = 0; b < s.blocks; ++b)
    {
        EventList events;
        if (b == 0)
            for (const auto& n : s.notes)
                events.noteOn (0, n.id, n.key);
        if (s.events)
            s.events (events, *clap, b);
        OutputList out;
        clap->process (noteBlock, events, out);
        for (auto end : out.all<clap_event_note> (CLAP_EVENT_NOTE_END))
        {
            end.header.time += (uint32_t) b * noteBlock;
            r.ends.push_back (end);
        }
    }
    r.left = clap->left;
    r.right = clap->right;
    r.violations = host.violations();
    r.allocations = clap->allocationsInProcess;
    return r;
}

// The window of a render the per-note tests measure: from `startSeconds`, `seconds` long.
inline std::vector<float> window (const std::vector<float>& x, double startSeconds, double seconds)
{
    return slice (x, (size_t) (startSeconds * noteRate), (size_t) (seconds * noteRate));
}

inline double magnitude (const std::vector<float>& x, double hz)
{
    return testsupport::toneMagnitude (x.data(), (int) x.size(), noteRate, hz);
}

inline std::vector<float> difference (const std::vector<float>& a, const std::vector<float>& b)
{
    std::vector<float> d (std::min (a.size(), b.size()));
    for (size_t i = 0; i < d.size(); ++i)
        d[i] = a[i] - b[i];
    return d;
}

inline float rmsOf (const std::vector<float>& x)
{
    return testsupport::rms (x.data(), (int) x.size());
}
} // namespace claptest
