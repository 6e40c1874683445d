#pragma once

#include "ProcessorFixture.h"

#include "sequencer/SequencerModel.h"

#include <functional>
#include <vector>

// A host play head the test scripts block by block.
struct ScriptedPlayHead : juce::AudioPlayHead
{
    bool playing = true;
    bool hasTempo = true;
    bool hasPosition = true;
    double bpm = 128.0;
    double ppq = 0.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        if (hasTempo)
            info.setBpm (bpm);
        if (hasPosition)
            info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        return info;
    }
};

// The processor's own sequencer played through processBlock with no editor: patterns are set
// through the processor's model, time comes from a scripted play head.
class SequencerTimelineFixture : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        // Every note starts from the same oscillator phase, so two runs can be compared sample for sample.
        setParam (ParamIDs::phaseMemory, 1.0f);
        processor->setPlayHead (&playHead);
        model().seedRandom (1);
        processor->getStepPlayer().seedRandom (1);
    }

    void TearDown() override { processor->setPlayHead (nullptr); }

    SequencerModel& model() { return processor->getSequencerModel(); }

    // Quarter-note pads: steps 0, 4, 8 and 12 of bank A.
    void setQuarterPads (int note = 45)
    {
        model().setInputMode (SequencerHost::seqMode);
        for (int i = 0; i < numSeqSteps; i += 4)
        {
            model().setStepNote (i, note);
            model().setStepActive (i, true);
        }
    }

    void setAllPads (int firstNote = 40)
    {
        model().setInputMode (SequencerHost::seqMode);
        for (int i = 0; i < numSeqSteps; ++i)
        {
            model().setStepNote (i, firstNote + i);
            model().setStepActive (i, true);
        }
    }

    void setBpm (double bpm) { model().setBpmText (juce::String (bpm)); }

    struct Timeline
    {
        std::vector<float> left;
        std::vector<PlayedNote> notes;

        std::vector<juce::int64> noteOnSamples (int note = -1) const
        {
            std::vector<juce::int64> on;
            for (const auto& n : notes)
                if (n.isNoteOn && (note < 0 || n.note == note))
                    on.push_back (n.sample);
            return on;
        }
        std::vector<int> noteOnNotes() const
        {
            std::vector<int> on;
            for (const auto& n : notes)
                if (n.isNoteOn)
                    on.push_back (n.note);
            return on;
        }
    };

    // Renders numSamples in blocks of the given sizes (repeated), moving the play head by the
    // tempo; `beforeBlock` may change the host's transport at a block's first sample.
    Timeline render (juce::int64 numSamples, std::vector<int> blockSizes = { blockSize },
                     std::function<void (juce::int64 sample)> beforeBlock = nullptr)
    {
        Timeline t;
        juce::int64 done = 0;
        size_t b = 0;
        std::vector<PlayedNote> notes (8192);
        while (done < numSamples)
        {
            const int n = (int) std::min<juce::int64> (blockSizes[b++ % blockSizes.size()], numSamples - done);
            if (beforeBlock)
                beforeBlock (done);
            juce::AudioBuffer<float> buffer (2, n);
            juce::MidiBuffer midi;
            processor->processBlock (buffer, midi);
            if (n > 0)
                t.left.insert (t.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
            for (int got; (got = processor->getStepPlayer().readNotes (notes.data(), (int) notes.size())) > 0;)
                t.notes.insert (t.notes.end(), notes.begin(), notes.begin() + got);
            if (playHead.playing)
                playHead.ppq += n * playHead.bpm / 60.0 / sampleRate;
            done += n;
        }
        return t;
    }

    ScriptedPlayHead playHead;
};
