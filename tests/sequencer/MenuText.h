#pragma once

#include "sequencer/MenuDescription.h"
#include <vector>

// A menu description as lines of text, so a test can hold a whole menu as a table:
//   "[id] text" with " *" when ticked and " (disabled)" when disabled, "---" for a separator,
//   "## text" for a heading and "> text" for a submenu (its items follow, indented, only when
//   `depth` allows).
namespace MenuText
{
using Item = MenuDescription::Item;

inline void appendLines (const std::vector<Item>& items, int depth, const juce::String& indent,
                         std::vector<juce::String>& out)
{
    for (const auto& i : items)
    {
        const juce::String marks = juce::String (i.ticked ? " *" : "") + (i.enabled ? "" : " (disabled)");
        switch (i.kind)
        {
            case Item::Kind::item: out.push_back (indent + "[" + juce::String (i.id) + "] " + i.text + marks); break;
            case Item::Kind::separator: out.push_back (indent + "---"); break;
            case Item::Kind::header: out.push_back (indent + "## " + i.text); break;
            case Item::Kind::submenu:
                out.push_back (indent + "> " + i.text + marks);
                if (depth > 1)
                    appendLines (i.subItems, depth - 1, indent + "  ", out);
                break;
        }
    }
}

// The menu's lines down to `depth` levels (1: the top level only).
inline std::vector<juce::String> lines (const MenuDescription& menu, int depth = 16)
{
    std::vector<juce::String> out;
    appendLines (menu.items, depth, {}, out);
    return out;
}

// The submenu with this title, anywhere in the tree (empty when there is none).
inline MenuDescription submenu (const MenuDescription& menu, const juce::String& title)
{
    MenuDescription sub;
    if (const auto* found = menu.findText (title); found != nullptr && found->kind == Item::Kind::submenu)
        sub.items = found->subItems;
    return sub;
}

// "[first] 0" .. "[first + 100] 100" in steps of ten, the one equal to `ticked` ticked.
inline std::vector<juce::String> tens (int firstId, int ticked, const juce::String& indent = {})
{
    std::vector<juce::String> out;
    for (int v = 0; v <= 100; v += 10)
        out.push_back (indent + "[" + juce::String (firstId + v) + "] " + juce::String (v) + (v == ticked ? " *" : ""));
    return out;
}

inline std::vector<juce::String> join (std::vector<std::vector<juce::String>> parts)
{
    std::vector<juce::String> out;
    for (auto& p : parts)
        out.insert (out.end(), p.begin(), p.end());
    return out;
}
}

// gtest prints juce::String through this.
inline void PrintTo (const juce::String& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
