/*
 * Builds the short texts that name history steps: a parameter's name with its old and new value
 * and unit, a menu choice with its submenu's title, a step number or a bank letter.
 */
#include "sequencer/HistoryNames.h"

#include <cmath>
#include <map>

namespace
{
struct Unit
{
    const char* ids;
    const char* unit;
};

// Units of the continuous parameters that have one, by identifier (space-separated lists).
const Unit units[] = {
    { "cutoff lfoRate lfoSpeed chorusRate modSpeed fxLowXover fxHighXover fx9_p0 fx10_p0", "Hz" },
    { "ampAttack ampDecay ampRelease filtAttack filtDecay filtRelease glide glideMs modDecayMs delayTime "
      "chorusDepth fx0_p2 fx11_p0", "ms" },
    { "gain eqLow eqMid eqHigh", "dB" },
    { "pitch PitchShift filtEnvAmt bendRange", "st" },
    { "detuneCents unisonDetune", "ct" },
    { "midiDelay masterVolume eqLowPass eqHighPass monoLowBand monoHighBand", "%" },
    { "bpm", "BPM" },
    { "modPhase", "\xc2\xb0" },
};

constexpr const char* arrow = " -> ";

const MenuDescription::Item* findIn (const std::vector<MenuDescription::Item>& list, int id)
{
    for (const auto& i : list)
    {
        if (i.kind == MenuDescription::Item::Kind::item && i.id == id)
            return &i;
        if (i.kind == MenuDescription::Item::Kind::submenu)
            if (const auto* found = findIn (i.subItems, id))
                return found;
    }
    return nullptr;
}
}

namespace HistoryNames
{
juce::String unitOf (const juce::String& id)
{
    // The table is built once, on first use: each identifier of a space-separated list maps to its
    // list's unit, so a lookup is one map search, and an unknown id gives an empty unit.
    static const auto table = [] {
        std::map<juce::String, juce::String> t;
        for (const auto& u : units)
            for (const auto& name : juce::StringArray::fromTokens (u.ids, false))
                t[name] = juce::String (juce::CharPointer_UTF8 (u.unit));
        return t;
    }();
    const auto it = table.find (id);
    return it != table.end() ? it->second : juce::String();
}

juce::String shortName (const juce::String& hostName)
{
    // Cuts at the first '(' unless the name starts with it: "Cutoff (Hz)" becomes "Cutoff".
    const int bracket = hostName.indexOfChar ('(');
    return (bracket > 0 ? hostName.substring (0, bracket) : hostName).trim();
}

juce::String number (float value)
{
    if (! std::isfinite (value))
        return "0";
    const float magnitude = std::abs (value);
    // Values of 100 and above round to whole numbers (123.6 gives "124"); 10 and above keep one
    // decimal and smaller values two, then trailing zeros and the point go: 2.00 gives "2" and
    // 0.50 gives "0.5".
    if (magnitude >= 100.0f)
        return juce::String (juce::roundToInt (value));
    auto text = juce::String (value, magnitude >= 10.0f ? 1 : 2);
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    // A small negative value such as -0.001 trims to "-0", which is shown as "0".
    return text == "-0" ? juce::String ("0") : text;
}

juce::String valueText (const juce::String& id, const SequencerHost::ParameterDisplay& value)
{
    // A label from the host wins over the plain value and the unit table.
    if (value.label.isNotEmpty())
        return value.label;
    const auto unit = unitOf (id);
    return number (value.plain) + (unit.isEmpty() ? juce::String() : " " + unit);
}

juce::String parameterChange (const juce::String& id, const SequencerHost::ParameterDisplay& before,
                              const SequencerHost::ParameterDisplay& after)
{
    // The name is taken from the after side, giving for example "Cutoff 200 Hz -> 850 Hz".
    return shortName (after.name) + " " + valueText (id, before) + arrow + valueText (id, after);
}

juce::String menuItem (const MenuDescription& menu, int id)
{
    for (const auto& top : menu.items)
    {
        if (top.kind == MenuDescription::Item::Kind::item && top.id == id)
            return top.text;
        if (top.kind != MenuDescription::Item::Kind::submenu)
            continue;
        // A match inside a submenu is prefixed with the submenu's title, cut before any " [": item
        // "Dorian" under "Scale [Minor]" gives "Scale Dorian". An id that is not found gives an
        // empty string.
        if (const auto* item = findIn (top.subItems, id))
        {
            const int bracket = top.text.indexOf (" [");
            return (bracket > 0 ? top.text.substring (0, bracket) : top.text) + " " + item->text;
        }
    }
    return {};
}

juce::String step (int index) { return "Step " + juce::String (index + 1); }

// The index is clamped: -1 gives "A" and 7 gives "D".
juce::String bank (int index) { return juce::String::charToString ((juce::juce_wchar) ('A' + juce::jlimit (0, 3, index))); }
}
