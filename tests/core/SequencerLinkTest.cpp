/*
 * Drives the real processor through a ProcessorSequencerHost. Each test gets a fresh host over the
 * processor and a second SequencerModel on a VirtualClock. The tests check three things: steps
 * started on the processor's own model sound and stop with no editor, a host bank note moves the
 * player before the model catches up on its tick, and FX settings cross from a bank snapshot into
 * the engine.
 */
#include "ProcessorFixture.h"

#include "core/ProcessorSequencerHost.h"
#include "sequencer/SequencerModel.h"
#include "sequencer/VirtualClock.h"

// The sequencer model driving the real processor, as the editor does in the plug-in.
namespace
{
class SequencerLink : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        host = std::make_unique<ProcessorSequencerHost> (*processor);
        model = std::make_unique<SequencerModel> (*host, clock);
    }

    void TearDown() override
    {
        // The model was built over the host, so it is released first.
        model.reset();
        host.reset();
    }

    VirtualClock clock;
    std::unique_ptr<ProcessorSequencerHost> host;
    std::unique_ptr<SequencerModel> model;
};

TEST_F (SequencerLink, PlayedStepsSoundOnChannel16WithNoWindow)
{
    // The processor's own model, not the fixture's second one.
    auto& own = processor->getSequencerModel();
    own.setInputMode (SequencerHost::seqMode);
    own.setStepNote (0, 57);
    own.setStepActive (0, true);
    own.startSequencer();

    const auto out = run();
    // One active step and one voice sounding after a run.
    EXPECT_EQ (activeVoices(), 1);
    EXPECT_GT (testsupport::peak (out), 0.0f);
    EXPECT_TRUE (processor->getStepPlayer().isPlaying());

    own.stopSequencer();
    run();
    EXPECT_FALSE (processor->getStepPlayer().isPlaying());
    EXPECT_TRUE (processor->getStepPlayer().isSilent());
}

TEST_F (SequencerLink, HostBankNotesReachTheModel)
{
    auto& own = processor->getSequencerModel();
    own.setInputMode (SequencerHost::seqMode);
    run (noteOn (61)); // C#4 asks for bank B
    EXPECT_EQ (processor->getStepPlayer().getCurrentBank(), 1);
    own.timerTick();   // the model follows what the player did
    EXPECT_EQ (own.getCurrentBank(), 1);
    EXPECT_TRUE (own.isPlaying());
}

TEST_F (SequencerLink, FxSettingsCrossBetweenTheTwoSnapshotForms)
{
    FxBankSnapshot bank;
    bank.masterMix = 0.6f;
    bank.masterPan = -0.25f;
    bank.enabled[3] = true;
    bank.level[3] = 0.7f;
    bank.pan[3] = 0.5f;
    bank.pitch[3] = 12.0f;
    host->pushFxToEngine (bank);
    EXPECT_TRUE (processor->getFxWeb().isEffectEnabled (3));
    EXPECT_FLOAT_EQ (processor->getFxWeb().getEffectMix (3), 0.7f);
    EXPECT_FLOAT_EQ (processor->getFxWeb().getMasterPan(), -0.25f);

    // Set before the snapshot is written, so the last check shows setFxSnapshot leaves it as it
    // was.
    processor->setDistortionOversample4x (true);
    host->setFxSnapshot (bank);
    EXPECT_EQ (host->getFxSnapshot(), bank);
    EXPECT_TRUE (processor->getFxSnapshot().distortionOversample4x); // the switch is not the model's to change
}
}
