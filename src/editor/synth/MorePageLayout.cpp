#include "editor/synth/MorePageLayout.h"

namespace
{
constexpr int inset = 10;            // the regions' inner margin, as on the main page
constexpr int titleLineY = 2;        // region titles sit 2 px below the region's top
constexpr int titleLineHeight = 16;
constexpr int headingHeight = 14;    // a group heading under another group
constexpr int captionHeight = 12;
constexpr int knobWidth = 56;
constexpr int knobHeight = 42;
constexpr int pitch = 64;            // six or seven cells to a row
constexpr int narrowPitch = 57;      // the eight-cell row
constexpr int groupGap = 24;
constexpr int narrowGroupGap = 12;
constexpr int boxWidth = 62, boxPitch = 66, boxHeight = 22, boxDrop = 6;
constexpr int switchHeight = 22, switchDrop = 6;
constexpr int pageButtonWidth = 44, pageButtonHeight = 14, pageButtonRightInset = inset;
constexpr int fxOnWidth = 96;

using Rect = MorePageLayout::Rect;
using Cell = MorePageLayout::Cell;

Cell knobCell (int x, int captionY)
{
    return { { x, captionY, knobWidth, captionHeight }, { x, captionY + captionHeight, knobWidth, knobHeight } };
}

// Cells left to right from x at the given pitch.
template <size_t N>
void row (std::array<Cell, N>& cells, size_t from, size_t count, int x, int captionY, int step)
{
    for (size_t i = 0; i < count; ++i)
        cells[from + i] = knobCell (x + step * (int) i, captionY);
}

Rect span (const Cell& first, const Cell& last, int y, int h)
{
    return { first.caption.getX(), y, last.caption.getRight() - first.caption.getX(), h };
}
}

MorePageLayout MorePageLayout::compute (const EditorLayout& w)
{
    MorePageLayout l;
    l.page = w.oscAmp.getUnion (w.mod);

    const int innerX = w.oscAmp.getX() + inset;
    const int innerRight = w.oscAmp.getRight() - inset;
    l.pageButton = { w.oscAmp.getRight() - pageButtonRightInset - pageButtonWidth,
                     w.oscAmp.getY() + titleLineY + (titleLineHeight - pageButtonHeight) / 2, pageButtonWidth,
                     pageButtonHeight };

    // OSC / AMP region: two groups on the title line, the filter envelope under them.
    const int top = w.oscAmp.getY() + titleLineY;
    const int row1 = top + titleLineHeight;
    row (l.unison, 0, 3, innerX, row1, pitch);
    const int ampX = innerX + 3 * pitch + groupGap;
    row (l.amp, 0, 2, ampX, row1, pitch);
    l.unisonTitle = span (l.unison.front(), l.unison.back(), top, titleLineHeight);
    l.ampTitle = span (l.amp.front(), l.amp.back(), top, titleLineHeight);

    const int heading2 = row1 + captionHeight + knobHeight + 2;
    row (l.filterEnv, 0, 5, innerX, heading2 + headingHeight, pitch);
    l.filterEnvTitle = span (l.filterEnv.front(), l.filterEnv.back(), heading2, headingHeight);

    // MOD region: LFO on the title line, then VOICE, then the global FX in two rows.
    const int modTop = w.mod.getY() + titleLineY;
    const int row3 = modTop + titleLineHeight;
    for (size_t i = 0; i < 2; ++i)
    {
        const int x = innerX + boxPitch * (int) i;
        l.lfo[i] = { { x, row3, boxWidth, captionHeight }, { x, row3 + captionHeight + boxDrop, boxWidth, boxHeight } };
    }
    row (l.lfo, 2, 2, innerX + 2 * boxPitch + narrowGroupGap, row3, pitch);
    l.lfoTitle = span (l.lfo.front(), l.lfo.back(), modTop, titleLineHeight);

    const int heading4 = row3 + captionHeight + knobHeight + 2;
    row (l.voice, 0, 4, innerX, heading4 + headingHeight, pitch);
    // The sync switch sits where a knob's body would.
    auto& sync = l.voice[1].control;
    sync = { sync.getX(), sync.getY() + switchDrop, sync.getWidth(), switchHeight };
    l.voiceTitle = span (l.voice.front(), l.voice.back(), heading4, headingHeight);

    const int heading5 = heading4 + headingHeight + captionHeight + knobHeight + 2;
    row (l.chorusDelay, 0, 3, innerX, heading5 + headingHeight, pitch);
    row (l.chorusDelay, 3, 3, innerX + 3 * pitch + groupGap, heading5 + headingHeight, pitch);
    l.chorusTitle = span (l.chorusDelay[0], l.chorusDelay[2], heading5, headingHeight);
    l.delayTitle = span (l.chorusDelay[3], l.chorusDelay[5], heading5, headingHeight);

    // The crusher's own heading line carries its switch, so the switch sits over what it
    // switches (the chorus and the delay run whatever it says).
    const int heading6 = heading5 + headingHeight + captionHeight + knobHeight + 2;
    const int row6 = heading6 + headingHeight;
    row (l.crusherBands, 0, 3, innerX, row6, narrowPitch);
    row (l.crusherBands, 3, 5, innerX + 3 * narrowPitch + narrowGroupGap, row6, narrowPitch);
    l.crusherTitle = { innerX, heading6, innerRight - fxOnWidth - innerX - narrowGroupGap, headingHeight };
    l.fxOn = { innerRight - fxOnWidth, heading6 - 1, fxOnWidth, headingHeight };

    return l;
}

void MorePageLayout::forEachRect (const std::function<void (const juce::String&, const Rect&)>& visit) const
{
    const std::pair<const char*, const Rect*> named[] = {
        { "pageButton", &pageButton },   { "unisonTitle", &unisonTitle }, { "ampTitle", &ampTitle },
        { "filterEnvTitle", &filterEnvTitle }, { "lfoTitle", &lfoTitle }, { "voiceTitle", &voiceTitle },
        { "chorusTitle", &chorusTitle }, { "delayTitle", &delayTitle }, { "crusherTitle", &crusherTitle },
        { "fxOn", &fxOn },
    };
    for (const auto& [name, rect] : named)
        visit (name, *rect);

    auto cells = [&visit] (const char* group, const auto& array) {
        for (size_t i = 0; i < array.size(); ++i)
        {
            visit (juce::String (group) + juce::String ((int) i) + ".caption", array[i].caption);
            visit (juce::String (group) + juce::String ((int) i) + ".control", array[i].control);
        }
    };
    cells ("unison", unison);
    cells ("amp", amp);
    cells ("filterEnv", filterEnv);
    cells ("lfo", lfo);
    cells ("voice", voice);
    cells ("chorusDelay", chorusDelay);
    cells ("crusherBands", crusherBands);
}
