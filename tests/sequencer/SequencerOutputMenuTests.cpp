// The sequencer's settings at the end of the step menu: the latency switch and where its notes
// go out, every item and what choosing it does.
#include "MenuText.h"
#include "SequencerFixture.h"

using Lines = std::vector<juce::String>;

namespace
{
// What follows the pad's own items ("Current: ..." is the pad's last line).
Lines tail (const MenuDescription& menu)
{
    // Flattens the menu two levels deep, so the MIDI Out submenu's items come back indented by two
    // spaces under their title; the tail is everything after the first line starting with the
    // pad's "[9999] Current:" item, or empty if no such line exists.
    const auto all = MenuText::lines (menu, 2);
    auto current = std::find_if (all.begin(), all.end(), [] (const juce::String& l) { return l.startsWith ("[9999] Current:"); });
    return current == all.end() ? Lines {} : Lines (std::next (current), all.end());
}

// Channel 0 stands for output off: the title then reads "[Off]" and the Off item (13100) is
// ticked; otherwise the title reads "Ch n" and item 13100 + n is ticked, e.g. channel 9 gives ">
// MIDI Out [Ch 9]" and "[13109] Channel 9 *".
Lines expectedTail (bool align, int channel)
{
    Lines out { "---", juce::String ("[13000] Align with host latency compensation") + (align ? " *" : ""),
                "> MIDI Out [" + (channel == 0 ? juce::String ("Off") : "Ch " + juce::String (channel)) + "]",
                juce::String ("  [13100] Off") + (channel == 0 ? " *" : ""), "  ---" };
    for (int c = 1; c <= 16; ++c)
        out.push_back ("  [" + juce::String (13100 + c) + "] Channel " + juce::String (c) + (c == channel ? " *" : ""));
    return out;
}
}

class SequencerOutputMenu : public SequencerFixture
{
};

TEST_F (SequencerOutputMenu, EveryStepMenuEndsWithTheSwitchAndTheOutputChannels)
{
    // On, channel 1, by default; the same on every pad.
    for (const int step : { 0, 7, 15 })
        EXPECT_EQ (tail (model->describeStepMenu (step)), expectedTail (true, 1)) << step;
}

TEST_F (SequencerOutputMenu, EachChannelItemSendsOnItsChannelAndOffKeepsTheChannel)
{
    for (int c = 1; c <= 16; ++c)
    {
        // A channel item changes no pad, so the menu reports Result::none even though output
        // settings changed.
        EXPECT_EQ (model->handleStepMenu (3, 13100 + c), StepMenu::Result::none) << "no pad changes";
        EXPECT_TRUE (model->isMidiOutOn());
        EXPECT_EQ (model->getMidiOutChannel(), c);
        EXPECT_EQ (tail (model->describeStepMenu (3)), expectedTail (true, c)) << c;
    }
    // Choosing Off after channel 16 turns output off but leaves the stored channel at 16.
    model->handleStepMenu (3, 13100);
    EXPECT_FALSE (model->isMidiOutOn());
    EXPECT_EQ (model->getMidiOutChannel(), 16);
    // With output off the menu shows Off ticked and no channel ticked, whatever channel is stored.
    EXPECT_EQ (tail (model->describeStepMenu (3)), expectedTail (true, 0));
}

TEST_F (SequencerOutputMenu, TheSwitchTogglesAndReachesThePlayerAndTheSession)
{
    const auto before = model->getPad (5);
    model->handleStepMenu (5, 13000);
    EXPECT_FALSE (model->isAlignWithHostLatencyOn());
    EXPECT_EQ (tail (model->describeStepMenu (5)), expectedTail (false, 1));
    model->handleStepMenu (5, 13000);
    EXPECT_TRUE (model->isAlignWithHostLatencyOn());
    EXPECT_TRUE (model->getPad (5).samePatternAs (before)) << "the pad is untouched";

    // The third toggle turns alignment off again; 13109 then selects channel 9, and
    // flushEditsToSession writes to the host at once instead of waiting for the push delay.
    model->handleStepMenu (5, 13000);
    model->handleStepMenu (5, 13109);
    model->flushEditsToSession();
    const auto& state = host.getSequencerState();
    EXPECT_FALSE (state.alignWithHostLatency);
    EXPECT_TRUE (state.midiOut);
    EXPECT_EQ (state.midiOutChannel, 9);
}

TEST_F (SequencerOutputMenu, UnknownIdsNearTheItemsChangeNothing)
{
    // Each id sits one step outside a group of items: around the switch (13000), below Off
    // (13100), past channel 16 (13116), and beyond the whole block.
    for (const int id : { 12999, 13001, 13099, 13117, 13200 })
    {
        model->handleStepMenu (2, id);
        EXPECT_TRUE (model->isAlignWithHostLatencyOn()) << id;
        EXPECT_TRUE (model->isMidiOutOn()) << id;
        EXPECT_EQ (model->getMidiOutChannel(), 1) << id;
    }
}
