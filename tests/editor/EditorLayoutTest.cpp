/*
 * Checks EditorLayout::compute, which turns a window width and height into a struct of rectangles
 * and row and column sizes. The default 1000 x 850 layout is compared field by field against a
 * table of pointer-to-member rows, and loops check the grids of repeated controls. Further tests
 * check a larger 1250 x 1062 window, a set of sizes from 0 x 0 to 5000 x 4000 through forEachRect
 * for negative widths or heights, and short windows whose rows clamp from the top.
 */
#include <gtest/gtest.h>

#include "editor/EditorLayout.h"

namespace
{
using Rect = juce::Rectangle<int>;

// Pairs a label for failure messages with one Rect member of EditorLayout, so a single loop can
// check any field against its expected bounds.
struct Row
{
    const char* name;
    // Applied with .* to a computed layout, so every member named in the table must be a Rect
    // field of EditorLayout.
    Rect EditorLayout::*member;
    Rect expected;
};

// The default bounds table of the window (x, y, width, height).
const Row defaultTable[] = {
    { "OSC / AMP region", &EditorLayout::oscAmp, { 12, 54, 488, 156 } },
    { "FILTER region", &EditorLayout::filter, { 512, 54, 476, 156 } },
    { "MOD region", &EditorLayout::mod, { 12, 222, 488, 288 } },
    { "FX web region", &EditorLayout::fxWeb, { 512, 222, 476, 486 } },
    { "TOOLS region", &EditorLayout::tools, { 12, 522, 488, 186 } },
    { "sequencer strip", &EditorLayout::sequencerStrip, { 0, 720, 1000, 130 } },
    { "save", &EditorLayout::save, { 12, 12, 45, 22 } },
    { "load", &EditorLayout::load, { 61, 12, 45, 22 } },
    { "preset box", &EditorLayout::presetBox, { 110, 12, 110, 22 } },
    { "previous", &EditorLayout::previous, { 224, 12, 20, 22 } },
    { "next", &EditorLayout::next, { 245, 12, 20, 22 } },
    { "DAW", &EditorLayout::daw, { 705, 12, 38, 22 } },
    { "SYNC", &EditorLayout::sync, { 747, 12, 42, 22 } },
    { "division", &EditorLayout::division, { 793, 12, 45, 22 } },
    { "division caption", &EditorLayout::divisionCaption, { 793, 2, 45, 10 } },
    { "signature", &EditorLayout::signature, { 842, 12, 38, 22 } },
    { "signature caption", &EditorLayout::signatureCaption, { 842, 2, 38, 10 } },
    { "BPM", &EditorLayout::bpm, { 884, 12, 50, 22 } },
    { "BPM caption", &EditorLayout::bpmCaption, { 884, 2, 50, 10 } },
    { "play", &EditorLayout::play, { 938, 12, 50, 22 } },
    { "OSC1 caption", &EditorLayout::osc1Caption, { 22, 82, 58, 12 } },
    { "OSC1 box", &EditorLayout::osc1Box, { 22, 94, 58, 20 } },
    { "OSC2 caption", &EditorLayout::osc2Caption, { 22, 118, 58, 12 } },
    { "OSC2 box", &EditorLayout::osc2Box, { 22, 130, 58, 20 } },
    { "filter type box", &EditorLayout::filterType, { 827, 163, 56, 20 } },
    { "filter type caption", &EditorLayout::filterTypeCaption, { 827, 185, 56, 12 } },
    { "MIDI delay caption", &EditorLayout::midiDelayCaption, { 932, 226, 50, 12 } },
    { "MIDI delay knob", &EditorLayout::midiDelayKnob, { 932, 238, 50, 38 } },
    { "MOD wave", &EditorLayout::modWave, { 22, 248, 149, 28 } },
    { "MOD destination A", &EditorLayout::modDestA, { 181, 248, 149, 28 } },
    { "MOD destination B", &EditorLayout::modDestB, { 340, 248, 150, 28 } },
    { "Free/Sync", &EditorLayout::freeSync, { 22, 282, 78, 22 } },
    { "Global/Poly", &EditorLayout::globalPoly, { 110, 282, 78, 22 } },
    { "FX save", &EditorLayout::fxSave, { 22, 548, 58, 20 } },
    { "FX load", &EditorLayout::fxLoad, { 86, 548, 58, 20 } },
    { "FX compare", &EditorLayout::fxCompare, { 150, 548, 36, 20 } },
    { "FX lock", &EditorLayout::fxLock, { 192, 548, 44, 20 } },
    { "DClk", &EditorLayout::deClick, { 242, 548, 36, 20 } },
    { "DZip", &EditorLayout::deZip, { 281, 548, 36, 20 } },
    { "Safe", &EditorLayout::safe, { 320, 548, 36, 20 } },
    { "SEQ", &EditorLayout::seq, { 359, 548, 36, 20 } },
    { "FREE", &EditorLayout::free, { 398, 548, 44, 20 } },
    { "4x OS", &EditorLayout::oversample4x, { 22, 572, 52, 20 } },
    { "2x HQ", &EditorLayout::render2x, { 78, 572, 52, 20 } },
    { "limiter caption", &EditorLayout::limiterCaption, { 22, 596, 40, 20 } },
    { "limiter box", &EditorLayout::limiterBox, { 64, 596, 68, 20 } },
    { "health meter", &EditorLayout::healthMeter, { 136, 596, 32, 20 } },
    { "CPU meter", &EditorLayout::cpuMeter, { 22, 684, 468, 14 } },
    { "key lock", &EditorLayout::keyLock, { 10, 764, 50, 18 } },
    { "NoteRan", &EditorLayout::noteRandom, { 62, 764, 52, 18 } },
    { "PanRan", &EditorLayout::panRandom, { 116, 764, 52, 18 } },
    { "key and scale", &EditorLayout::keyScale, { 10, 784, 50, 18 } },
    { "StepRan", &EditorLayout::stepShuffle, { 62, 784, 52, 18 } },
    { "BehavRan", &EditorLayout::behaviourRandom, { 116, 784, 52, 18 } },
    { "octave up", &EditorLayout::octaveUp, { 20, 804, 14, 14 } },
    { "octave down", &EditorLayout::octaveDown, { 36, 804, 14, 14 } },
    { "VeloRan", &EditorLayout::velocityRandom, { 62, 804, 52, 18 } },
    { "Invert", &EditorLayout::invert, { 116, 804, 52, 18 } },
    { "master volume", &EditorLayout::masterVolume, { 183, 745, 80, 80 } },
    { "master volume caption", &EditorLayout::masterVolumeCaption, { 183, 823, 80, 14 } },
    { "bank knob", &EditorLayout::bankKnob, { 847, 755, 60, 60 } },
    { "bank caption", &EditorLayout::bankCaption, { 847, 813, 60, 14 } },
    { "loop knob", &EditorLayout::loopKnob, { 917, 755, 60, 60 } },
    { "loop caption", &EditorLayout::loopCaption, { 917, 813, 60, 14 } },
    { "OSC / AMP title", &EditorLayout::oscAmpTitle, { 22, 56, 150, 16 } },
    { "MOD title", &EditorLayout::modTitle, { 22, 224, 100, 16 } },
    { "TOOLS title", &EditorLayout::toolsTitle, { 22, 524, 100, 16 } },
    { "FILTER title", &EditorLayout::filterTitle, { 522, 56, 100, 16 } },
    { "SEQ title", &EditorLayout::seqTitle, { 10, 722, 100, 16 } },
};

TEST (EditorLayout, DefaultWindowMatchesTheBoundsTable)
{
    const auto l = EditorLayout::compute (1000, 850);
    // A mismatch prints the row's name, so a failing field is found without counting rows.
    for (const auto& row : defaultTable)
        EXPECT_EQ (l.*(row.member), row.expected) << row.name;
}

TEST (EditorLayout, DefaultWindowRepeatedControls)
{
    const auto l = EditorLayout::compute (1000, 850);

    // The banks sit at a 27-pixel pitch with 26-pixel widths, leaving a 1-pixel gap between them.
    // A4 ends at 675 + 26 = 701, just left of DAW at 705.
    const int bankX[] = { 594, 621, 648, 675 };
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (l.automationBanks[(size_t) k], Rect (bankX[k], 12, 26, 22)) << "A" << k + 1;

    // OSC / AMP and FILTER knob grids: columns at a 70-pixel pitch, rows at 92 and 158.
    const int oscX[] = { 156, 226, 296, 366 };
    const int filterX[] = { 617, 687, 757, 827 };
    for (int k = 0; k < 8; ++k)
    {
        const auto& knob = l.oscAmpKnobs[(size_t) k];
        // Column is k % 4 and row is k < 4. For example, k = 5 gives x 226 and y 158, with the
        // caption 12 pixels higher at 146.
        EXPECT_EQ (knob.knob, Rect (oscX[k % 4], k < 4 ? 92 : 158, 56, 42)) << "OSC/AMP " << k;
        EXPECT_EQ (knob.caption, Rect (oscX[k % 4], k < 4 ? 80 : 146, 56, 12)) << "OSC/AMP " << k;
    }
    for (int k = 0; k < 7; ++k)
    {
        // FILTER has seven knobs, so its second row holds three. For example, k = 6 gives column
        // 2, which is x 757 and y 158.
        const int column = k < 4 ? k : k - 4;
        EXPECT_EQ (l.filterKnobs[(size_t) k].knob, Rect (filterX[column], k < 4 ? 92 : 158, 56, 42)) << "FILTER " << k;
    }

    // MOD: three rows of four, four and three knobs.
    const int modX[] = { 123, 193, 263, 333 };
    const int modY[] = { 326, 392, 458 };
    for (int k = 0; k < 11; ++k)
    {
        const auto& knob = l.modKnobs[(size_t) k];
        // k % 4 picks the column and k / 4 the row. For example, k = 10 gives x 263 and y 458, the
        // third knob of the short last row.
        EXPECT_EQ (knob.knob, Rect (modX[k % 4], modY[k / 4], 56, 42)) << "MOD " << k;
        EXPECT_EQ (knob.caption.getY(), modY[k / 4] - 12) << "MOD " << k;
    }
    EXPECT_EQ (l.modWaveCaption, Rect (22, 236, 149, 12));

    // EQ low, mid, high, LP, HP: 93 wide, the last takes the remainder.
    const int eqX[] = { 22, 115, 208, 301, 394 };
    for (int k = 0; k < 5; ++k)
    {
        const auto& knob = l.masterKnobs[(size_t) k];
        // The five widths fill the 468-pixel inner width of the left column: 4 × 93 + 96 = 468,
        // ending at 490 like the CPU meter.
        EXPECT_EQ (knob.caption, Rect (eqX[k], 620, k < 4 ? 93 : 96, 14)) << "EQ " << k;
        EXPECT_EQ (knob.knob, Rect (eqX[k], 634, k < 4 ? 93 : 96, 46)) << "EQ " << k;
    }

    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (l.stepPads[(size_t) i], Rect (274 + 58 * (i % 8), i < 8 ? 732 : 792, 46, 46)) << "pad " << i;
    // A 2 × 2 grid at a 46-pixel pitch both across and down.
    const Rect banks[] = { { 746, 742, 40, 40 }, { 792, 742, 40, 40 }, { 746, 788, 40, 40 }, { 792, 788, 40, 40 } };
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ (l.bankPads[(size_t) j], banks[j]) << "bank pad " << j;
}

TEST (EditorLayout, ScaledWindowLaysOutForTheLargerBounds)
{
    const auto l = EditorLayout::compute (1250, 1062);
    // Columns: content 1226, halves 613, gap 12.
    EXPECT_EQ (l.oscAmp, Rect (12, 54, 613, 156));
    // The right column runs to 637 + 601 = 1238, which leaves the same 12-pixel side margin as on
    // the left.
    EXPECT_EQ (l.filter, Rect (637, 54, 601, 156));
    // The strip stays 130 high and sits on the bottom edge: 1062 - 130 = 932.
    EXPECT_EQ (l.sequencerStrip, Rect (0, 932, 1250, 130));
    // Rows: middle 878 less the 12-pixel gap; row 3 takes 398 (= 866 - 156 - 12 - 288 - 12).
    EXPECT_EQ (l.tools, Rect (12, 522, 613, 398));
    EXPECT_EQ (l.fxWeb, Rect (637, 222, 601, 698));
    // Anchored to the right: 1250 - 1188 = 62, the same as 1000 - 938 in the default window.
    EXPECT_EQ (l.play, Rect (1188, 12, 50, 22));
    // Moved by the full 250 extra pixels of width, from 594 in the default window.
    EXPECT_EQ (l.automationBanks[0], Rect (844, 12, 26, 22));
    // Moved by half the extra width, 274 + 125 = 399, so the pads stay centred in the strip.
    EXPECT_EQ (l.stepPads[0], Rect (399, 944, 46, 46));
    // Also shifted by half the extra width: 847 + 125 = 972.
    EXPECT_EQ (l.bankKnob, Rect (972, 967, 60, 60));
    // The CPU meter takes what the taller TOOLS region leaves: 920 - 10 - 684.
    EXPECT_EQ (l.cpuMeter, Rect (22, 684, 593, 226));
    // Right-anchored like play: 932 + 250 = 1182.
    EXPECT_EQ (l.midiDelayKnob, Rect (1182, 238, 50, 38));
}

TEST (EditorLayout, NoRectangleGetsANegativeSize)
{
    // Widths 10, 23 and 24 straddle the 24 pixels of side margins, where the content width reaches
    // zero. Heights 30 to 300 fall below or just above the header and strip.
    const std::pair<int, int> sizes[] = { { 0, 0 },   { 10, 850 }, { 23, 850 }, { 24, 850 }, { 1000, 30 },
                                          { 1000, 100 }, { 1000, 200 }, { 300, 300 }, { 1, 1 }, { 5000, 4000 } };
    for (const auto& [w, h] : sizes)
    {
        const auto l = EditorLayout::compute (w, h);
        // The structured bindings are copied into named captures because a C++17 lambda cannot
        // capture them directly.
        l.forEachRect ([w = w, h = h] (const char* name, const Rect& r) {
            EXPECT_GE (r.getWidth(), 0) << name << " at " << w << " x " << h;
            EXPECT_GE (r.getHeight(), 0) << name << " at " << w << " x " << h;
        });
    }

    const auto narrow = EditorLayout::compute (20, 850);
    // At 20 wide the content width would be 20 - 24 = -4; it clamps to 0, and so do the columns
    // and the rectangles taken from them.
    EXPECT_EQ (narrow.contentWidth, 0);
    EXPECT_EQ (narrow.leftWidth, 0);
    EXPECT_EQ (narrow.rightWidth, 0);
    EXPECT_EQ (narrow.modDestB.getWidth(), 0);
    EXPECT_EQ (narrow.cpuMeter.getWidth(), 0);
}

TEST (EditorLayout, ShortWindowsClampRowsFromTheTop)
{
    // 300 high: header 54, strip 130, middle 116 less the gap leaves 104 for row 1.
    const auto l = EditorLayout::compute (1000, 300);
    EXPECT_EQ (l.row1Height, 104);
    EXPECT_EQ (l.row2Height, 0);
    EXPECT_EQ (l.row3Height, 0);
    EXPECT_EQ (l.oscAmp.getHeight(), 104);
    // The strip keeps its full height at the bottom, at 300 - 130 = 170, before any row gets
    // space.
    EXPECT_EQ (l.sequencerStrip, Rect (0, 170, 1000, 130));

    // Shorter than the header: the strip and all rows are empty.
    const auto tiny = EditorLayout::compute (1000, 40);
    // The header takes all 40 pixels, so the strip and the rows get zero instead of going
    // negative.
    EXPECT_EQ (tiny.headerHeight, 40);
    EXPECT_EQ (tiny.stripHeight, 0);
    EXPECT_EQ (tiny.row1Height, 0);
}
}
