/*
 * Turns a window size into the rectangle of every control. compute works in order: the columns
 * split the width, the rows split the height, and then each region's controls are placed at
 * offsets from their row, their column or the window's middle. The header's right-hand group and
 * the strip's pads are counted from W. Row heights come from takeFromTop, so a short window
 * shrinks rows toward zero rather than below it. forEachRect hands every result, with a name, to a
 * visitor.
 */
#include "editor/EditorLayout.h"

#include <algorithm>

namespace
{
constexpr int margin = 12;
constexpr int inset = 10;           // regions' inner margin
constexpr int headerHeightMax = 54;
constexpr int stripHeightMax = 130;
constexpr int rowGap = 12;
constexpr int row1Design = 156;
constexpr int row2Design = 288;
constexpr int regionTopPad = 16;    // room for the region title

// The undo and redo buttons follow the preset controls, whatever width those take.
constexpr int historyGap = 8;
constexpr int historyButtonWidth = 40;
constexpr int historyButtonGap = 4;

// Knob grids: 70-pixel pitch, 56 x 42 knobs under 56 x 12 captions.
constexpr int knobPitch = 70;
constexpr int knobWidth = 56;
constexpr int knobHeight = 42;
constexpr int captionHeight = 12;
constexpr int gridWidth = 266;      // four columns: 3 x 70 + 56

// Gives up to wanted pixels from remaining and deducts them. A negative wanted gives 0, and a
// negative remaining counts as 0. With 100 left and 156 wanted, it returns 100 and leaves 0, so
// every later row gets 0.
int takeFromTop (int& remaining, int wanted)
{
    const int h = std::clamp (wanted, 0, std::max (remaining, 0));
    remaining -= h;
    return h;
}

// The region's top padding: the title's 16 pixels, less when the row is too short.
int topPad (int rowHeight) { return std::min (std::max (rowHeight - 20, 0), regionTopPad); }

EditorLayout::Knob knobAt (int x, int captionY)
{
    return { { x, captionY, knobWidth, captionHeight }, { x, captionY + captionHeight, knobWidth, knobHeight } };
}
}

EditorLayout EditorLayout::compute (int W, int H)
{
    EditorLayout l;
    l.width = W;
    l.height = H;
    // width and height keep the size as given; only the local copies are clamped, so a negative
    // size is laid out as zero.
    W = std::max (W, 0);
    H = std::max (H, 0);

    // Columns
    l.contentWidth = std::max (0, W - 2 * margin);
    // At the default 1000 wide, the content is 976, the left column 488, the gap 12, and the right
    // column starts at x 512 and is 476 wide.
    l.leftWidth = l.contentWidth * 50 / 100;
    // The gap is never wider than what the left column leaves. With 10 of content, left is 5, the
    // gap is 5 and the right column is 0.
    l.columnGap = std::min (l.contentWidth - l.leftWidth, margin);
    l.rightX = margin + l.leftWidth + l.columnGap;
    l.rightWidth = l.contentWidth - l.leftWidth - l.columnGap;
    const int LW = l.leftWidth, RX = l.rightX, RW = l.rightWidth;

    // Rows
    l.headerHeight = std::min (H, headerHeightMax);
    // The header takes up to 54 and the strip up to 130 of what the header leaves; the middle gets
    // the rest. At 850 high, the strip starts at y 720 and the middle is 666.
    l.stripHeight = std::min (H - l.headerHeight, stripHeightMax);
    l.stripY = H - l.stripHeight;
    l.middleHeight = H - l.headerHeight - l.stripHeight;
    // One rowGap is held back for the space between row 3 and the strip. At the default size, 654
    // is shared: row 1 takes 156, a gap 12, row 2 288 and gap2 12, leaving 186 for row 3. Then 522
    // + 186 + 12 = 720, which is stripY.
    int remaining = std::max (l.middleHeight - rowGap, 0);
    l.row1Height = takeFromTop (remaining, row1Design);
    takeFromTop (remaining, rowGap);
    l.row2Height = takeFromTop (remaining, row2Design);
    const int gap2 = takeFromTop (remaining, rowGap);
    l.row3Height = std::max (remaining, 0);
    const int HH = l.headerHeight;
    // Rows 2 and 3 start at design offsets rather than after the actual heights, so shrinking row
    // 1 changes only heights, not these y values. At the default size, row 2 is at 222 and row 3
    // at 522.
    l.row2Y = HH + row1Design + rowGap;
    l.row3Y = l.row2Y + row2Design + rowGap;

    // Regions
    l.oscAmp = { margin, HH, LW, l.row1Height };
    l.filter = { RX, HH, RW, l.row1Height };
    l.mod = { margin, l.row2Y, LW, l.row2Height };
    l.tools = { margin, l.row3Y, LW, l.row3Height };
    // The FX web spans rows 2 and 3 and the gap between them: 288 + 12 + 186 = 486 at the default
    // size.
    l.fxWeb = { RX, l.row2Y, RW, l.row2Height + gap2 + l.row3Height };
    l.sequencerStrip = { 0, l.stripY, W, l.stripHeight };

    l.oscAmpTitle = { margin + inset, HH + 2, 150, 16 };
    l.modTitle = { margin + inset, l.row2Y + 2, 100, 16 };
    l.toolsTitle = { margin + inset, l.row3Y + 2, 100, 16 };
    l.filterTitle = { RX + inset, HH + 2, 100, 16 };
    l.seqTitle = { 10, l.stripY + 2, 100, 16 };
    l.titleBox = { (W - 220) / 2, 0, 220, headerHeightMax };
    l.statusDot = { W / 2 + 55, 8, 10, 10 };
    l.statusText = { W / 2 + 68, 5, 35, 16 };

    // Header: fixed from the left, anchored to the right edge
    l.save = { 12, 12, 45, 22 };
    l.load = { 61, 12, 45, 22 };
    l.presetBox = { 110, 12, 110, 22 };
    l.previous = { 224, 12, 20, 22 };
    l.next = { 245, 12, 20, 22 };
    // Undo starts 8 pixels after next's right edge of 265, at 273; redo is moved right by its
    // width plus the gap, to 317.
    l.undo = { l.next.getRight() + historyGap, l.next.getY(), historyButtonWidth, l.next.getHeight() };
    l.redo = l.undo.translated (historyButtonWidth + historyButtonGap, 0);
    l.play = { W - 62, 12, 50, 22 };
    l.bpm = { W - 116, 12, 50, 22 };
    l.bpmCaption = { W - 116, 2, 50, 10 };
    l.signature = { W - 158, 12, 38, 22 };
    l.signatureCaption = { W - 158, 2, 38, 10 };
    l.division = { W - 207, 12, 45, 22 };
    l.divisionCaption = { W - 207, 2, 45, 10 };
    l.sync = { W - 253, 12, 42, 22 };
    l.daw = { W - 295, 12, 38, 22 };
    // At W 1000 the four bank buttons sit at 594, 621, 648 and 675: 26 wide on a 27 pitch, ending
    // at 701, just left of daw at 705.
    for (int k = 0; k < 4; ++k)
        l.automationBanks[(size_t) k] = { W - 406 + 27 * k, 12, 26, 22 };

    // OSC / AMP
    const int T = HH + topPad (l.row1Height);
    const int innerX = margin + inset;
    const int IW = std::max (LW - 2 * inset, 0);
    l.osc1Caption = { innerX, T + 12, 58, 12 };
    l.osc1Box = { innerX, T + 24, 58, 20 };
    l.osc2Caption = { innerX, T + 48, 58, 12 };
    l.osc2Box = { innerX, T + 60, 58, 20 };
    const int OW = std::min (IW, 66);
    // The grid is centred in the inner width that is left after a column of at most 66 pixels for
    // the oscillator boxes. At the default size, 22 + 66 + (468 - 66 - 266) / 2 = 156.
    const int GX = innerX + OW + (IW - OW - gridWidth) / 2;
    for (int k = 0; k < 8; ++k)
        l.oscAmpKnobs[(size_t) k] = knobAt (GX + knobPitch * (k % 4), k < 4 ? T + 10 : T + 76);

    // FILTER
    const int FX0 = RX + (RW < 21 ? -gridWidth : RW - 286) / 2 + 10;
    // Knobs 0 to 3 fill row A. Knobs 4 to 6 fill the first three columns of row B, leaving the
    // fourth column for the filter type box.
    for (int k = 0; k < 7; ++k)
        l.filterKnobs[(size_t) k] = knobAt (FX0 + knobPitch * (k < 4 ? k : k - 4), k < 4 ? T + 10 : T + 76);
    // FX0 + 210 is the fourth column (3 x 70). Unlike a knob's caption, this caption sits below
    // its box, at T + 115.
    l.filterType = { FX0 + 210, T + 93, 56, 20 };
    l.filterTypeCaption = { FX0 + 210, T + 115, 56, 12 };

    // FX web corner
    l.midiDelayCaption = { RX + RW - 56, l.row2Y + 4, 50, 12 };
    l.midiDelayKnob = { RX + RW - 56, l.row2Y + 16, 50, 38 };

    // MOD
    const int MY = l.row2Y + topPad (l.row2Height) + 10;
    // Three boxes share the inner width with two 10-pixel gaps, and the third takes what integer
    // division drops. At the default size, U = 448 / 3 = 149 and the third box is 468 - 298 - 20 =
    // 150.
    const int U = std::max ((IW - 20) / 3, 0);
    l.modWave = { innerX, MY, U, 28 };
    l.modDestA = { innerX + U + 10, MY, U, 28 };
    l.modDestB = { innerX + 2 * U + 20, MY, std::max (IW - 2 * U - 20, 0), 28 };
    l.modWaveCaption = l.modWave.withY (MY - 12).withHeight (12);
    l.modDestACaption = l.modDestA.withY (MY - 12).withHeight (12);
    l.modDestBCaption = l.modDestB.withY (MY - 12).withHeight (12);
    l.freeSync = { innerX, MY + 34, 78, 22 };
    l.globalPoly = { 110, MY + 34, 78, 22 };
    // The 266-wide grid is centred in the inner width, below the switches. At the default size, MY
    // is 248, so KX = 123 and KY = 314.
    const int KX = (IW - gridWidth) / 2 + innerX;
    const int KY = MY + 34 + 22 + 10;
    // Eleven knobs run four to a row, 66 pixels per row, so the last row holds three.
    for (int k = 0; k < 11; ++k)
        l.modKnobs[(size_t) k] = knobAt (KX + knobPitch * (k % 4), KY + 66 * (k / 4));

    // TOOLS: four lines of controls, then the CPU meter in what is left of the inner area
    const int TW = IW;
    int y = l.row3Y + topPad (l.row3Height) + 10;
    int x = innerX;
    // Returns a box at the current x and y and moves x past it by w + gap. A new line is y += 24
    // with x reset to innerX; the first line spans 420 of the 468 inner pixels at the default
    // size.
    auto next = [&x, &y] (int w, int gap, int h = 20) {
        Rect r { x, y, w, h };
        x += w + gap;
        return r;
    };
    l.fxSave = next (58, 6);
    l.fxLoad = next (58, 6);
    l.fxCompare = next (36, 6);
    l.fxLock = next (44, 6);
    l.deClick = next (36, 3);
    l.deZip = next (36, 3);
    l.safe = next (36, 3);
    l.seq = next (36, 3);
    l.free = next (44, 0);

    y += 20 + 4;
    x = innerX;
    l.oversample4x = next (52, 4);
    l.render2x = next (52, 0);

    y += 20 + 4;
    x = innerX;
    l.limiterCaption = next (40, 2);
    l.limiterBox = next (68, 4);
    l.healthMeter = next (32, 0);

    y += 20 + 4;
    // Five columns, with the last taking the remainder so the five fill TW. At the default size,
    // 468 / 5 = 93 and the fifth is 468 - 372 = 96.
    const int column = TW / 5;
    for (int k = 0; k < 5; ++k)
    {
        const int w = k < 4 ? column : TW - 4 * column;
        const int cx = innerX + column * k;
        l.masterKnobs[(size_t) k] = { { cx, y, w, 14 }, { cx, y + 14, w, 46 } };
    }

    // The meter starts below the knobs' 14 + 46 pixels and a 4-pixel gap, and takes the rest down
    // to the bottom inset, never less than zero. At the default size, y is 620, cpuY 684 and
    // innerBottom 698, so the height is 14.
    const int cpuY = y + 60 + 4;
    const int innerBottom = l.row3Y + l.row3Height - inset;
    l.cpuMeter = { innerX, cpuY, TW, std::max (innerBottom - cpuY, 0) };

    // Sequencer strip
    const int SY = l.stripY, SH = l.stripHeight;
    // B is the top of three lines of buttons 20 apart. With SH 130, B = 720 + 16 + (110 - 16) / 2
    // - 19 = 764, and the block ends at 822.
    const int B = SY + 16 + (std::max (SH - 20, 0) - 16) / 2 - 19;
    l.keyLock = { 10, B, 50, 18 };
    l.noteRandom = { 62, B, 52, 18 };
    l.panRandom = { 116, B, 52, 18 };
    l.keyScale = { 10, B + 20, 50, 18 };
    l.stepShuffle = { 62, B + 20, 52, 18 };
    l.behaviourRandom = { 116, B + 20, 52, 18 };
    l.octaveUp = { 20, B + 40, 14, 14 };
    l.octaveDown = { 36, B + 40, 14, 14 };
    l.velocityRandom = { 62, B + 40, 52, 18 };
    l.invert = { 116, B + 40, 52, 18 };

    // C is the strip's vertical middle, 785 at the default size. The volume knob, both pad blocks
    // and the bank and loop knobs are centred on it.
    const int C = SY + SH / 2;
    l.masterVolume = { 183, C - 40, 80, 80 };
    l.masterVolumeCaption = { 183, C + 38, 80, 14 };
    // Two rows of eight 46-pixel pads on a 58 pitch, 452 by 106 in all, centred on W / 2 and C. At
    // the default size they span x 274 to 726 and y 732 to 838.
    for (int i = 0; i < 16; ++i)
        l.stepPads[(size_t) i] = { W / 2 - 226 + 58 * (i % 8), C - 53 + 60 * (i / 8), 46, 46 };
    for (int j = 0; j < 4; ++j)
        l.bankPads[(size_t) j] = { W / 2 + 246 + 46 * (j % 2), C - 43 + 46 * (j / 2), 40, 40 };
    l.bankKnob = { W / 2 + 347, C - 30, 60, 60 };
    l.bankCaption = { W / 2 + 347, C + 28, 60, 14 };
    // The loop knob ends at W / 2 + 477, which is 977 at the default size; the MIDI tab above it
    // ends at the same x.
    l.loopKnob = { W / 2 + 417, C - 30, 60, 60 };
    l.loopCaption = { W / 2 + 417, C + 28, 60, 14 };
    // On the strip's title line, at its right end over the loop knob: a tab of the panel.
    l.midiDrag = { W / 2 + 431, SY + 3, 46, 15 };

    return l;
}

void EditorLayout::forEachRect (const std::function<void (const char*, const Rect&)>& visit) const
{
    // Pairs each name with a pointer to its member, so the visitor sees the current values. A Rect
    // added to the struct is visited only once it is listed here or in a loop below.
    const std::pair<const char*, const Rect*> named[] = {
        { "oscAmp", &oscAmp }, { "filter", &filter }, { "mod", &mod }, { "tools", &tools }, { "fxWeb", &fxWeb },
        { "sequencerStrip", &sequencerStrip }, { "oscAmpTitle", &oscAmpTitle }, { "modTitle", &modTitle },
        { "toolsTitle", &toolsTitle }, { "filterTitle", &filterTitle }, { "seqTitle", &seqTitle },
        { "titleBox", &titleBox }, { "statusDot", &statusDot }, { "statusText", &statusText }, { "save", &save },
        { "load", &load }, { "presetBox", &presetBox }, { "previous", &previous }, { "next", &next },
        { "undo", &undo }, { "redo", &redo },
        { "daw", &daw }, { "sync", &sync }, { "division", &division }, { "divisionCaption", &divisionCaption },
        { "signature", &signature }, { "signatureCaption", &signatureCaption }, { "bpm", &bpm },
        { "bpmCaption", &bpmCaption }, { "play", &play }, { "osc1Caption", &osc1Caption }, { "osc1Box", &osc1Box },
        { "osc2Caption", &osc2Caption }, { "osc2Box", &osc2Box }, { "filterType", &filterType },
        { "filterTypeCaption", &filterTypeCaption }, { "midiDelayCaption", &midiDelayCaption },
        { "midiDelayKnob", &midiDelayKnob }, { "modWave", &modWave }, { "modWaveCaption", &modWaveCaption },
        { "modDestA", &modDestA }, { "modDestACaption", &modDestACaption }, { "modDestB", &modDestB },
        { "modDestBCaption", &modDestBCaption }, { "freeSync", &freeSync }, { "globalPoly", &globalPoly },
        { "fxSave", &fxSave }, { "fxLoad", &fxLoad }, { "fxCompare", &fxCompare }, { "fxLock", &fxLock },
        { "deClick", &deClick }, { "deZip", &deZip }, { "safe", &safe }, { "seq", &seq }, { "free", &free },
        { "oversample4x", &oversample4x }, { "render2x", &render2x }, { "limiterCaption", &limiterCaption },
        { "limiterBox", &limiterBox }, { "healthMeter", &healthMeter }, { "cpuMeter", &cpuMeter },
        { "keyLock", &keyLock }, { "noteRandom", &noteRandom }, { "panRandom", &panRandom },
        { "keyScale", &keyScale }, { "stepShuffle", &stepShuffle }, { "behaviourRandom", &behaviourRandom },
        { "octaveUp", &octaveUp }, { "octaveDown", &octaveDown }, { "velocityRandom", &velocityRandom },
        { "invert", &invert }, { "masterVolume", &masterVolume }, { "masterVolumeCaption", &masterVolumeCaption },
        { "bankKnob", &bankKnob }, { "bankCaption", &bankCaption }, { "loopKnob", &loopKnob },
        { "loopCaption", &loopCaption }, { "midiDrag", &midiDrag }
    };
    for (const auto& [name, rect] : named)
        visit (name, *rect);

    // Array elements share one name per array, so a visitor sees "stepPad" 16 times. Each Knob is
    // visited as its knob and then its caption.
    for (const auto& r : automationBanks)
        visit ("automationBank", r);
    for (const auto& k : oscAmpKnobs)
        visit ("oscAmpKnob", k.knob), visit ("oscAmpCaption", k.caption);
    for (const auto& k : filterKnobs)
        visit ("filterKnob", k.knob), visit ("filterCaption", k.caption);
    for (const auto& k : modKnobs)
        visit ("modKnob", k.knob), visit ("modCaption", k.caption);
    for (const auto& k : masterKnobs)
        visit ("masterKnob", k.knob), visit ("masterCaption", k.caption);
    for (const auto& r : stepPads)
        visit ("stepPad", r);
    for (const auto& r : bankPads)
        visit ("bankPad", r);
}
