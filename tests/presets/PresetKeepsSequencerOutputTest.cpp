#include "PresetFixture.h"

// A preset is a sound and a pattern: it leaves where the sequencer's notes go out, and the
// latency switch, as the musician set them for this session.
namespace
{
class PresetKeepsSequencerOutput : public PresetFixture
{
};

TEST_F (PresetKeepsSequencerOutput, FactoryPresetsAndPresetFilesLeaveTheOutputAndTheSwitch)
{
    model->setMidiOutChannel (9);
    model->setAlignWithHostLatency (false);
    for (int i = 0; i < FactoryLibrary::get().size(); ++i)
    {
        ASSERT_TRUE (presets->applyFactoryPreset (i)) << i;
        EXPECT_EQ (model->getMidiOutChannel(), 9) << i;
        EXPECT_TRUE (model->isMidiOutOn()) << i;
        EXPECT_FALSE (model->isAlignWithHostLatencyOn()) << i;
    }

    const auto saved = file ("mine.zelvora");
    ASSERT_TRUE (presets->savePreset (saved));
    model->setMidiOutChannel (0);
    ASSERT_TRUE (presets->loadPreset (saved).wasOk());
    EXPECT_FALSE (model->isMidiOutOn());
    EXPECT_EQ (model->getMidiOutChannel(), 9);
    EXPECT_FALSE (model->isAlignWithHostLatencyOn());
}
}
