#include "core/ProgramChangeInput.h"

#include "core/PluginProcessor.h"

#include <algorithm>
#include <vector>

namespace
{
// One poll for the whole process: instances are watched while they live, and the timer runs
// while there is one to watch.
class ProgramChangePoll : private juce::Timer
{
public:
    static ProgramChangePoll& get()
    {
        static ProgramChangePoll poll;
        return poll;
    }

    void add (ZelvoraAudioProcessor& p)
    {
        const juce::ScopedLock sl (lock);
        watched.push_back (&p);
        if (! isTimerRunning())
            startTimer (ProgramChangeInput::pollIntervalMs);
    }

    void remove (ZelvoraAudioProcessor& p)
    {
        const juce::ScopedLock sl (lock);
        watched.erase (std::remove (watched.begin(), watched.end(), &p), watched.end());
        if (watched.empty())
            stopTimer();
    }

private:
    void timerCallback() override
    {
        struct Request
        {
            ZelvoraAudioProcessor* processor;
            int program;
        };
        std::vector<Request> due;
        {
            const juce::ScopedLock sl (lock);
            for (auto* p : watched)
                if (const int program = p->programChanges.takeRequest(); program != ProgramChangeInput::none)
                    due.push_back ({ p, program });
        }
        // An instance leaves the list only on this thread or while it is held, so none of these
        // can go while they load.
        for (const auto& r : due)
            r.processor->loadProgramFromMidi (r.program);
    }

    juce::CriticalSection lock;
    std::vector<ZelvoraAudioProcessor*> watched;
};
}

void ProgramChangeInput::watch (ZelvoraAudioProcessor& processor)
{
    ProgramChangePoll::get().add (processor);
}

void ProgramChangeInput::unwatch (ZelvoraAudioProcessor& processor)
{
    ProgramChangePoll::get().remove (processor);
}

//==============================================================================
void ZelvoraAudioProcessor::loadProgramFromMidi (int program)
{
    if (! juce::isPositiveAndBelow (program, getNumPrograms()))
        return;
    // Like the host's own program changes, a controller's is not one of the musician's steps:
    // the history is left as it is.
    setCurrentProgram (program);
}
