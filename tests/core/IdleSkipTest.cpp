#include <atomic>
#include <cstring>
#include <functional>

#include "core/IdleGate.h"
#include "core/VoiceParamsBinding.h"
#include "core/ProcessorFixture.h"

// The idle skip must be inaudible: a processor that skips idle blocks renders exactly what one
// that never skips renders, up to the moment every tail has fallen below -120 dBFS.
namespace
{
constexpr float minus120dB = 1.0e-6f;

class IdleSkip : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        reference = makeReference();
    }

    // A second processor with the same settings that never skips.
    std::unique_ptr<ZelvoraAudioProcessor> makeReference()
    {
        auto r = std::make_unique<ZelvoraAudioProcessor>();
        r->setPlayConfigDetails (0, 2, sampleRate, blockSize);
        r->setIdleSkipEnabled (false);
        return r;
    }

    // Applies the same plain value to both processors.
    void setBoth (const juce::String& id, float plainValue)
    {
        setParam (id, plainValue);
        auto* p = reference->getParameterTree().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
    }

    void prepareBoth()
    {
        // Voices keep their phases from note to note, so both start alike.
        setBoth (ParamIDs::phaseMemory, 1.0f);
        for (auto* p : { processor.get(), reference.get() })
            p->prepareToPlay (sampleRate, blockSize);
        // The reference takes the fixture's audible patch too.
        for (auto* param : processor->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
                reference->getParameterTree().getParameter (ranged->getParameterID())->setValueNotifyingHost (ranged->getValue());
    }

    struct Rendered
    {
        std::vector<float> skipping, reference;
        std::vector<bool> idle; // per block, for the skipping processor
    };

    // Renders both processors block by block; `midiAt` gives each block's MIDI.
    Rendered renderBoth (int numBlocks, const std::function<juce::MidiBuffer (int)>& midiAt)
    {
        Rendered r;
        for (int b = 0; b < numBlocks; ++b)
        {
            for (auto* p : { processor.get(), reference.get() })
            {
                juce::AudioBuffer<float> buffer (2, blockSize);
                auto midi = midiAt (b);
                p->processBlock (buffer, midi);
                auto& out = p == processor.get() ? r.skipping : r.reference;
                for (int i = 0; i < blockSize; ++i)
                {
                    out.push_back (buffer.getSample (0, i));
                    out.push_back (buffer.getSample (1, i));
                }
            }
            r.idle.push_back (processor->isIdle());
        }
        return r;
    }

    static int blocksFor (double seconds) { return (int) (seconds * sampleRate / blockSize); }

    static bool everIdle (const std::vector<bool>& idle, size_t from = 0, size_t to = ~(size_t) 0)
    {
        for (size_t b = from; b < std::min (to, idle.size()); ++b)
            if (idle[b])
                return true;
        return false;
    }

    std::unique_ptr<ZelvoraAudioProcessor> reference;
};

TEST_F (IdleSkip, ANoteAfterTenSecondsOfIdleRendersSampleForSampleAsWithoutTheSkip)
{
    prepareBoth();
    const int releaseAt = blocksFor (0.3);
    const int secondNoteAt = releaseAt + blocksFor (10.0);
    const auto r = renderBoth (secondNoteAt + blocksFor (0.5), [&] (int b) {
        if (b == 0 || b == secondNoteAt)
            return noteOn (45);
        if (b == releaseAt || b == secondNoteAt + blocksFor (0.3))
            return noteOff (45);
        return juce::MidiBuffer {};
    });

    ASSERT_TRUE (everIdle (r.idle, (size_t) releaseAt, (size_t) secondNoteAt)) << "the gate never went idle";
    EXPECT_FALSE (r.idle[(size_t) secondNoteAt]) << "the note's block must run the whole chain";
    ASSERT_EQ (r.skipping.size(), r.reference.size());
    size_t differing = 0;
    for (size_t i = 0; i < r.skipping.size(); ++i)
        differing += r.skipping[i] != r.reference[i] ? 1 : 0;
    EXPECT_EQ (differing, 0u);
    const size_t secondStart = (size_t) secondNoteAt * blockSize * 2;
    float secondPeak = 0.0f;
    for (size_t i = secondStart; i < r.skipping.size(); ++i)
        secondPeak = std::max (secondPeak, std::abs (r.skipping[i]));
    EXPECT_GT (secondPeak, 0.01f) << "the second note sounds";
}

TEST_F (IdleSkip, AReverbTailIsNotCutBeforeItFallsBelowMinus120dB)
{
    setBoth (ParamIDs::effectControl (0, 0), 1.0f);  // the largest room
    setBoth (ParamIDs::effectControl (0, 1), 0.0f);  // no damping: the longest tail
    prepareBoth();
    for (auto* p : { processor.get(), reference.get() })
    {
        auto& web = p->getFxWeb();
        web.setEffectEnabled (FxWeb::reverb, true);
        web.setEffectMix (FxWeb::reverb, 1.0f);
        web.setMasterMix (1.0f);
        web.settleSmoothers();
    }

    const auto r = renderBoth (blocksFor (30.0), [&] (int b) {
        if (b == 0)
            return noteOn (45);
        if (b == blocksFor (0.2))
            return noteOff (45);
        return juce::MidiBuffer {};
    });

    // The last sample of the unskipped render at or above -120 dBFS ends the tail.
    size_t tailEnd = 0;
    for (size_t i = 0; i < r.reference.size(); ++i)
        if (std::abs (r.reference[i]) >= minus120dB)
            tailEnd = i;
    const size_t tailEndBlock = tailEnd / (2 * blockSize);
    ASSERT_GT (tailEndBlock, (size_t) blocksFor (1.0)) << "the reverb rings on after the note";
    ASSERT_TRUE (everIdle (r.idle)) << "the gate never went idle after the tail";
    EXPECT_FALSE (everIdle (r.idle, 0, tailEndBlock + 1)) << "went idle while the tail was still above -120 dBFS";

    for (size_t i = 0; i <= tailEnd; ++i)
        ASSERT_EQ (r.skipping[i], r.reference[i]) << "sample " << i / 2;
    for (size_t i = tailEnd + 1; i < r.skipping.size(); ++i)
        ASSERT_LT (std::abs (r.skipping[i] - r.reference[i]), minus120dB);
}

TEST_F (IdleSkip, MetersFallToSilence)
{
    prepareBoth();
    const auto r = renderBoth (blocksFor (5.0), [&] (int b) {
        if (b == 0)
            return noteOn (45);
        if (b == blocksFor (0.2))
            return noteOff (45);
        return juce::MidiBuffer {};
    });
    ASSERT_TRUE (r.idle.back());
    EXPECT_EQ (processor->meters.outputPeak[0].load(), 0.0f);
    EXPECT_EQ (processor->meters.outputPeak[1].load(), 0.0f);
    EXPECT_EQ (processor->meters.preLimiterPeak.load(), 0.0f);
    EXPECT_EQ (processor->getHealthMonitor().getHealthScore(), reference->getHealthMonitor().getHealthScore());
}

// A global delay at mix 0 still records and repeats: its echoes stay in the line although
// nothing of them is heard, and raising the mix must bring them in.
TEST_F (IdleSkip, AnEchoHeldInTheDelayLineKeepsTheInstrumentAwake)
{
    setBoth (ParamIDs::delayFeedback, 0.95f);
    setBoth (ParamIDs::delayMix, 0.0f);
    prepareBoth();
    const int mixUpAt = blocksFor (6.0);
    const auto r = renderBoth (mixUpAt + blocksFor (1.5), [&] (int b) {
        if (b == mixUpAt)
            setBoth (ParamIDs::delayMix, 1.0f);
        if (b == 0)
            return noteOn (45);
        if (b == blocksFor (0.2))
            return noteOff (45);
        return juce::MidiBuffer {};
    });
    EXPECT_FALSE (everIdle (r.idle));
    float echo = 0.0f;
    for (size_t i = (size_t) mixUpAt * blockSize * 2; i < r.skipping.size(); ++i)
        echo = std::max (echo, std::abs (r.skipping[i]));
    EXPECT_GT (echo, 1.0e-3f);
    EXPECT_EQ (r.skipping, r.reference);
}

// A block in which nothing moved keeps the last parameter snapshot, its de-zip and the voices'
// settings instead of building them again; it must keep exactly what a build would give. With
// "DZip" on, a cutoff moved while idle glides over later blocks and comes to rest; blocks of
// changing lengths in between (the de-zip's step depends on the length); then a note.
TEST_F (IdleSkip, SettingsKeptOverQuietBlocksAreTheOnesABuildWouldGive)
{
    prepareBoth();
    for (auto* p : { processor.get(), reference.get() })
        p->switches.deZipOn.store (true);

    auto sameValues = [] (const VoiceParams& a, const VoiceParams& b) {
        for (const auto& f : VoiceParamsBinding::fields())
        {
            const bool same = f.kind == VoiceParamsBinding::Kind::real
                                  ? std::memcmp (&(a.*(f.real)), &(b.*(f.real)), sizeof (float)) == 0
                              : f.kind == VoiceParamsBinding::Kind::integer ? a.*(f.integer) == b.*(f.integer)
                                                                            : a.*(f.flag) == b.*(f.flag);
            if (! same)
                return false;
        }
        return true;
    };

    const int lengths[] = { blockSize, 100, 333, blockSize, blockSize, 64 };
    std::vector<float> skipping, referenceOut;
    int block = 0;
    bool wasIdle = false;
    auto render = [&] (int blocks, juce::MidiBuffer midi = {}) {
        for (int b = 0; b < blocks; ++b, ++block)
        {
            const int n = lengths[(size_t) (block / 40) % std::size (lengths)];
            for (auto* p : { processor.get(), reference.get() })
            {
                juce::AudioBuffer<float> buffer (2, n);
                auto m = b == 0 ? midi : juce::MidiBuffer {};
                p->processBlock (buffer, m);
                auto& out = p == processor.get() ? skipping : referenceOut;
                out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
            }
            wasIdle = wasIdle || processor->isIdle();
            ASSERT_TRUE (sameValues (processor->getRawParams(), reference->getRawParams())) << "block " << block;
            ASSERT_TRUE (sameValues (processor->getSmoothedParams(), reference->getSmoothedParams())) << "block " << block;
        }
    };

    render (blocksFor (6.0));
    ASSERT_TRUE (wasIdle);
    setBoth (ParamIDs::cutoff, 2500.0f);
    render (blocksFor (1.5));
    EXPECT_NEAR (processor->getRawParams().cutoff, 2500.0f, 1.0f) << "the glide arrived";
    render (blocksFor (0.5), noteOn (45));
    EXPECT_EQ (skipping, referenceOut);
    float loudest = 0.0f;
    for (float v : skipping)
        loudest = std::max (loudest, std::abs (v));
    EXPECT_GT (loudest, 0.01f) << "the note sounds";
}

// Anything that could make the next block sound different wakes an idle instrument at once.
TEST_F (IdleSkip, AnythingThatCouldChangeTheSoundWakesIt)
{
    struct Case
    {
        const char* name;
        std::function<void (ZelvoraAudioProcessor&, juce::MidiBuffer&)> act;
    };
    const Case cases[] = {
        { "note on", [] (auto&, auto& midi) { midi.addEvent (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 100), 100); } },
        { "pitch bend", [] (auto&, auto& midi) { midi.addEvent (juce::MidiMessage::pitchWheel (1, 12000), 0); } },
        { "sequencer note", [] (auto&, auto& midi) { midi.addEvent (juce::MidiMessage::noteOn (16, 45, (juce::uint8) 100), 0); } },
        { "parameter", [] (auto& p, auto&) {
              auto* c = p.getParameterTree().getParameter (ParamIDs::eqLow);
              c->setValueNotifyingHost (c->convertTo0to1 (6.0f));
          } },
        { "FX web enable", [] (auto& p, auto&) { p.getFxWeb().setEffectEnabled (FxWeb::delay, true); } },
        { "FX web wire", [] (auto& p, auto&) { p.getFxWeb().setConnection (FxWeb::delay, FxWeb::reverb, true); } },
        { "FX web mix", [] (auto& p, auto&) { p.getFxWeb().setEffectMix (FxWeb::reverb, 0.25f); } },
        { "FX web pan", [] (auto& p, auto&) { p.getFxWeb().setEffectPan (FxWeb::flanger, -0.5f); } },
        { "FX web pitch", [] (auto& p, auto&) { p.getFxWeb().setEffectPitch (FxWeb::ringMod, 7.0f); } },
        { "FX web master mix", [] (auto& p, auto&) { p.getFxWeb().setMasterMix (0.5f); } },
        { "effect enabled on the effect itself", [] (auto& p, auto&) { p.getFxWeb().getEffect (FxWeb::bitcrush)->setEnabled (true); } },
        { "Distortion 4x", [] (auto& p, auto&) { p.getFxWeb().setDistortionOversample4x (! p.getFxWeb().getDistortionOversample4x()); } },
        { "Safe switch", [] (auto& p, auto&) { p.switches.safeOn.store (true); } },
        { "limiter mode", [] (auto& p, auto&) { p.switches.limiterMode.store (MasterLimiter::truePeak); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SetUp();
        for (int b = 0; b < blocksFor (3.0); ++b)
            run();
        ASSERT_TRUE (processor->isIdle());

        juce::MidiBuffer midi;
        c.act (*processor, midi);
        const auto out = run (midi);
        EXPECT_FALSE (processor->isIdle());
        if (std::string (c.name) == "note on")
            EXPECT_GT (testsupport::peak (out), 0.01f) << "the note sounds in the block it arrives in";
    }
}

// Hosts resend automation that does not move, and a window may send every setting again: values
// that arrive unchanged change nothing, so the instrument rests.
TEST_F (IdleSkip, ValuesSentAgainUnchangedLetItRest)
{
    for (int b = 0; b < blocksFor (3.0); ++b)
        run();
    ASSERT_TRUE (processor->isIdle());

    auto* volume = processor->getParameterTree().getParameter (ParamIDs::masterVolume);
    auto& web = processor->getFxWeb();
    for (int b = 0; b < 20; ++b)
    {
        volume->setValueNotifyingHost (volume->getValue());
        web.setEffectMix (FxWeb::reverb, web.getEffectMix (FxWeb::reverb));
        web.setMasterPan (web.getMasterPan());
        web.setConnection (FxWeb::delay, FxWeb::reverb, web.getConnection (FxWeb::delay, FxWeb::reverb));
        web.setEffectEnabled (FxWeb::delay, web.isEffectEnabled (FxWeb::delay));
        run();
        ASSERT_TRUE (processor->isIdle()) << "block " << b;
    }
}

TEST (IdleGate, AHeldSequencerNoteOrAMovedValueKeepsItAwake)
{
    IdleGate::Settings settings;
    IdleGate gate;
    gate.prepare (1000.0); // holds for 2500 samples
    auto quietBlocks = [&gate, &settings] (int n, bool sequencerSilent = true) {
        for (int b = 0; b < n; ++b)
            if (! gate.beginBlock ({}, sequencerSilent, settings))
                gate.endBlock (100, false, 0.0f, true);
    };

    quietBlocks (24);
    EXPECT_FALSE (gate.isIdle()) << "not before the hold is over";
    quietBlocks (2);
    EXPECT_TRUE (gate.isIdle());

    juce::MidiBuffer seqNote;
    seqNote.addEvent (juce::MidiMessage::noteOn (IdleGate::sequencerChannel, 40, (juce::uint8) 90), 0);
    EXPECT_FALSE (gate.beginBlock (seqNote, true, settings));
    EXPECT_EQ (gate.heldSequencerNotes(), 1);
    gate.endBlock (100, false, 0.0f, true);
    quietBlocks (40, gate.heldSequencerNotes() == 0);
    EXPECT_FALSE (gate.isIdle()) << "a held sequencer note";

    juce::MidiBuffer seqOff;
    seqOff.addEvent (juce::MidiMessage::noteOff (IdleGate::sequencerChannel, 40), 0);
    gate.beginBlock (seqOff, true, settings);
    quietBlocks (30);
    EXPECT_TRUE (gate.isIdle());

    ++settings.parameters;
    EXPECT_FALSE (gate.beginBlock ({}, true, settings)) << "a parameter";
    EXPECT_FALSE (gate.isIdle());
    gate.endBlock (100, false, 0.0f, true);
    quietBlocks (30);
    EXPECT_TRUE (gate.isIdle());
    settings.switches = 1;
    EXPECT_FALSE (gate.beginBlock ({}, true, settings)) << "a switch";
    quietBlocks (30);
    quietBlocks (1);
    EXPECT_TRUE (gate.isIdle());
    gate.setEnabled (false);
    EXPECT_FALSE (gate.beginBlock ({}, true, settings));
    EXPECT_FALSE (gate.isIdle());
}
} // namespace
