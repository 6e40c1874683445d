#pragma once

#include "FakeSequencerHost.h"
#include "sequencer/SequencerModel.h"
#include <gtest/gtest.h>
#include <memory>

// A model on a virtual clock with a recording host, and helpers to write patterns.
class SequencerFixture : public ::testing::Test
{
protected:
    VirtualClock clock;
    FakeSequencerHost host { clock };
    std::unique_ptr<SequencerModel> model;

    void SetUp() override
    {
        model = std::make_unique<SequencerModel> (host, clock);
        model->seedRandom (12345);
    }

    // Activates pad i with a note and behaviour.
    void setStep (int i, int note, int behaviour = StepBehaviour::normal, int velocity = 100)
    {
        model->setStepActive (i, true);
        model->setStepNote (i, note);
        model->setStepBehaviour (i, behaviour);
        model->setStepVelocity (i, velocity);
    }

    void setAllSteps (int note)
    {
        for (int i = 0; i < numSeqSteps; ++i)
            setStep (i, note);
    }

    // Starts at the clock's current time and clears what the start itself logged before it.
    void startAtZero()
    {
        host.clearLogs();
        model->startSequencer();
    }

    std::vector<juce::int64> noteOnTimes() const
    {
        std::vector<juce::int64> t;
        for (const auto& n : host.notes)
            if (n.on)
                t.push_back (n.timeMs);
        return t;
    }

    std::vector<int> noteOnNotes() const
    {
        std::vector<int> t;
        for (const auto& n : host.notes)
            if (n.on)
                t.push_back (n.note);
        return t;
    }

    // Every step of every bank active, with note 32 x bank + step so a played note tells both.
    void fillDistinctBanks (std::array<int, numSeqBanks> loopLengths = { 16, 16, 16, 16 })
    {
        for (int b = 0; b < numSeqBanks; ++b)
        {
            SeqBank bank;
            bank.loopLength = loopLengths[(size_t) b];
            for (int i = 0; i < numSeqSteps; ++i)
            {
                bank.steps[(size_t) i].active = true;
                bank.steps[(size_t) i].note = 32 * b + i;
            }
            model->setBank (b, bank);
        }
    }

    static std::pair<int, int> bankAndStep (int note) { return { note / 32, note % 32 }; }
};
