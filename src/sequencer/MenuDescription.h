#pragma once

#include <juce_core/juce_core.h>
#include <vector>

// A popup menu as data: what the model offers (texts, ids, ticks, enabled states, headings,
// separators and submenus). The editor turns it into a juce::PopupMenu and hands the chosen id
// back to the model's handler; tests read it directly.
struct MenuDescription
{
    struct Item
    {
        enum class Kind { item, separator, header, submenu };

        Kind kind = Kind::item;
        juce::String text;
        int id = 0;                // items only; 0 is never used (a dismissed menu returns 0)
        bool ticked = false;       // items and submenus
        bool enabled = true;       // items and submenus
        std::vector<Item> subItems;   // submenus only
    };

    std::vector<Item> items;

    MenuDescription& add (const juce::String& text, int id, bool ticked = false, bool enabled = true)
    {
        Item i;
        i.text = text;
        i.id = id;
        i.ticked = ticked;
        i.enabled = enabled;
        items.push_back (std::move (i));
        return *this;
    }

    MenuDescription& addSeparator()
    {
        Item i;
        i.kind = Item::Kind::separator;
        items.push_back (std::move (i));
        return *this;
    }

    MenuDescription& addHeader (const juce::String& text)
    {
        Item i;
        i.kind = Item::Kind::header;
        i.text = text;
        items.push_back (std::move (i));
        return *this;
    }

    MenuDescription& addSubmenu (const juce::String& text, MenuDescription sub, bool ticked = false, bool enabled = true)
    {
        Item i;
        i.kind = Item::Kind::submenu;
        i.text = text;
        i.ticked = ticked;
        i.enabled = enabled;
        i.subItems = std::move (sub.items);
        items.push_back (std::move (i));
        return *this;
    }

    // These return pointers into the description, so they are not offered on a temporary, whose
    // items would be gone before the pointers are used.

    // The item with this id anywhere in the tree, or nullptr.
    const Item* findId (int id) const& { return findIdIn (items, id); }
    const Item* findId (int id) const&& = delete;

    // The first top-level or nested entry (item, heading or submenu) with this text, or nullptr.
    const Item* findText (const juce::String& text) const& { return findTextIn (items, text); }
    const Item* findText (const juce::String& text) const&& = delete;

    // Every selectable item, depth first, in menu order.
    std::vector<const Item*> allItems() const&
    {
        std::vector<const Item*> out;
        collect (items, out);
        return out;
    }
    std::vector<const Item*> allItems() const&& = delete;

private:
    static const Item* findIdIn (const std::vector<Item>& list, int id)
    {
        for (const auto& i : list)
        {
            if (i.kind == Item::Kind::item && i.id == id)
                return &i;
            if (i.kind == Item::Kind::submenu)
                if (auto* found = findIdIn (i.subItems, id))
                    return found;
        }
        return nullptr;
    }

    static const Item* findTextIn (const std::vector<Item>& list, const juce::String& text)
    {
        for (const auto& i : list)
        {
            if (i.kind != Item::Kind::separator && i.text == text)
                return &i;
            if (i.kind == Item::Kind::submenu)
                if (auto* found = findTextIn (i.subItems, text))
                    return found;
        }
        return nullptr;
    }

    static void collect (const std::vector<Item>& list, std::vector<const Item*>& out)
    {
        for (const auto& i : list)
        {
            if (i.kind == Item::Kind::item)
                out.push_back (&i);
            else if (i.kind == Item::Kind::submenu)
                collect (i.subItems, out);
        }
    }
};
