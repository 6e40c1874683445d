// A session replaced while a note sounds (a preset, a program, a restore): the old sound fades
// out and the new one in within about ten milliseconds, and no sample jumps.
#include "ProcessorFixture.h"

#include <thread>

namespace
{
// Builds sessions that differ only in a few parameters, renders them in host-sized blocks and
// measures the largest sample-to-sample step and the peak over chosen stretches of the output.
class SessionChangeFade : public ProcessorFixture
{
protected:
    // The sound the session change brings: the master volume (0 silences, as "Init (Zero)"
    // does), the filter and the wave.
    struct Sound
    {
        float masterVolume, cutoff;
        int wave;
    };

    // Starts from the processor's current session, so every parameter not set here keeps its
    // present value. Each plain value is turned into 0..1 through that parameter's own range
    // before it is stored.
    SessionReplacement sessionWith (const Sound& s)
    {
        auto session = processor->captureSession();
        auto set = [&] (const juce::String& id, float plain) {
            auto* p = processor->getParameterTree().getParameter (id);
            session.setParameter (id, p->convertTo0to1 (plain));
        };
        set (ParamIDs::masterVolume, s.masterVolume);
        set (ParamIDs::cutoff, s.cutoff);
        set (ParamIDs::osc1Wave, (float) s.wave);
        return session;
    }

    // Appends only channel 0; the last block is shortened so that exactly numSamples are added,
    // e.g. 4096 in blocks of 512 is eight runs of 512.
    void play (std::vector<float>& out, int numSamples, int block)
    {
        for (int done = 0; done < numSamples; done += block)
        {
            auto b = run ({}, std::min (block, numSamples - done));
            out.insert (out.end(), b.getReadPointer (0), b.getReadPointer (0) + b.getNumSamples());
        }
    }

    // The largest absolute difference between neighbouring samples in [from, to), clipped to the
    // buffer; the first index is at least 1 so x[i - 1] exists. An empty range gives 0.
    static float largestStep (const std::vector<float>& x, size_t from, size_t to)
    {
        float step = 0.0f;
        for (size_t i = std::max<size_t> (from, 1); i < std::min (to, x.size()); ++i)
            step = std::max (step, std::abs (x[i] - x[i - 1]));
        return step;
    }

    // The largest absolute sample in [from, to), clipped to the buffer's end; an empty range gives
    // 0.
    static float peak (const std::vector<float>& x, size_t from, size_t to)
    {
        float p = 0.0f;
        for (size_t i = from; i < std::min (to, x.size()); ++i)
            p = std::max (p, std::abs (x[i]));
        return p;
    }
};

constexpr int sine = 0, triangle = 3;
}

TEST_F (SessionChangeFade, ALoadWhileANoteSoundsNeverStepsAndIsDoneWithinTenMilliseconds)
{
    struct Case
    {
        const char* name;
        Sound from, to;
        bool fromHostThread;
    };
    const Case cases[] {
        { "to silence (Init)", { 100, 20000, sine }, { 0, 20000, sine }, false },
        { "from silence", { 0, 20000, sine }, { 100, 20000, sine }, false },
        { "one sound for another", { 100, 20000, sine }, { 40, 20000, triangle }, false },
        { "to silence from a host thread", { 100, 20000, sine }, { 0, 20000, sine }, true },
    };
    // At 48 kHz this is 480 samples, the span the fade must finish within.
    const int tenMs = (int) (0.010 * sampleRate);
    for (const auto& c : cases)
        for (const int block : { 64, 512 })
        {
            SCOPED_TRACE (juce::String (c.name) + ", block " + juce::String (block));
            // A fresh processor for each case and block size, so no fade or note carries over from
            // the run before.
            SetUp();
            processor->replaceSession (sessionWith (c.from));
            std::vector<float> out;
            run (noteOn (28));   // E1, a low sine: its own steps are tiny
            play (out, 4096, block);
            // The index of the first sample rendered under the new session.
            const size_t change = out.size();

            if (c.fromHostThread)
            {
                // The replacement comes from another thread, but join waits for it, so the next
                // block still renders under the new session.
                std::thread host ([&] { processor->replaceSession (sessionWith (c.to)); });
                host.join();
            }
            else
                processor->replaceSession (sessionWith (c.to));
            play (out, 8192, block);

            // The later peak skips the fade window, so it measures only the new sound at full
            // level.
            const float before = peak (out, 0, change), after = peak (out, change + (size_t) tenMs, out.size());
            const float level = std::max (before, after);
            // A run with no sound on either side would pass the step check for nothing.
            ASSERT_GT (level, 0.02f);
            // The steady sounds' own largest steps, and the change's.
            const float ownSteps = std::max (largestStep (out, change - 2048, change), largestStep (out, out.size() - 2048, out.size()));
            // Starting one sample early counts the jump from the last old sample into the first
            // new one.
            const float changeSteps = largestStep (out, change - 1, change + (size_t) tenMs);
            // The floor of 3 % of the level keeps the limit above zero when one side is silent.
            EXPECT_LT (changeSteps, std::max (2.0f * ownSteps, 0.03f * level))
                << "largest step " << changeSteps << " against the sounds' own " << ownSteps;
            // Ten milliseconds on, the new sound is all there is.
            if (c.to.masterVolume == 0)
                EXPECT_LT (peak (out, change + (size_t) tenMs, out.size()), 1.0e-4f);
            else
                EXPECT_GT (peak (out, change + (size_t) tenMs, change + (size_t) (3 * tenMs)), 0.5f * after);
        }
}

TEST_F (SessionChangeFade, LoadsInQuickSuccessionStillNeverStep)
{
    // Changes closer together than the fade: each block of 16 or 64 samples brings another.
    const Sound sounds[] { { 50, 20000, sine }, { 100, 300, sine }, { 80, 20000, triangle }, { 0, 20000, sine },
                           { 100, 20000, sine }, { 30, 20000, triangle } };
    for (const int block : { 16, 64 })
    {
        SCOPED_TRACE ("block " + juce::String (block));
        SetUp();
        processor->replaceSession (sessionWith ({ 100, 20000, sine }));
        std::vector<float> out;
        run (noteOn (28));
        play (out, 4096, block);
        const size_t first = out.size();
        for (const auto& s : sounds)
        {
            // One block per session, so each change arrives before the previous fade can end.
            processor->replaceSession (sessionWith (s));
            play (out, block, block);
        }
        play (out, 4096, block);
        const float level = peak (out, 0, out.size());
        const float own = largestStep (out, first - 2048, first);
        // Every step from just before the first change to the end is held to the limit set by the
        // first steady sound.
        EXPECT_LT (largestStep (out, first - 1, out.size()), std::max (2.0f * own, 0.03f * level));
        EXPECT_GT (peak (out, out.size() - 2048, out.size()), 0.2f * level) << "the last sound plays on";
    }
}
