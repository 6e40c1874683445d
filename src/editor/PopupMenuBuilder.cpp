/*
 * Converts a MenuDescription into a juce::PopupMenu by walking its items recursively, then shows
 * it either through JUCE's asynchronous popup or through a presenter installed by ScopedPresenter.
 * Both paths receive the same guarded handler, so a dismissal or a deleted target reaches no
 * caller. The presenter sits in a function-local static; ScopedPresenter swaps its own in and puts
 * the previous one back on destruction, so nested scopes must end in reverse order.
 */
#include "editor/PopupMenuBuilder.h"

namespace PopupMenuBuilder
{
namespace
{
Presenter& presenterOverride()
{
    // Created on first use and empty by default; an empty std::function means no override, so show
    // falls through to the real popup.
    static Presenter presenter;
    return presenter;
}

void addItems (juce::PopupMenu& menu, const std::vector<MenuDescription::Item>& items)
{
    using Kind = MenuDescription::Item::Kind;
    for (const auto& i : items)
    {
        switch (i.kind)
        {
            case Kind::item: menu.addItem (i.id, i.text, i.enabled, i.ticked); break;
            case Kind::separator: menu.addSeparator(); break;
            case Kind::header: menu.addSectionHeader (i.text); break;
            case Kind::submenu:
            {
                juce::PopupMenu sub;
                // Recursion fills each submenu completely before addSubMenu takes it, so any
                // nesting depth in the description is reproduced.
                addItems (sub, i.subItems);
                menu.addSubMenu (i.text, sub, i.enabled, nullptr, i.ticked);
                break;
            }
        }
    }
}
}

juce::PopupMenu build (const MenuDescription& description)
{
    juce::PopupMenu menu;
    addItems (menu, description.items);
    return menu;
}

namespace
{
void show (juce::Component& target, const MenuDescription& description, ResultHandler onResult, bool atMouse)
{
    juce::Component::SafePointer<juce::Component> safe (&target);
    // The SafePointer turns null once the target is deleted, so a late result is dropped; id 0 is
    // JUCE's dismissal and is dropped too.
    auto guarded = [safe, onResult = std::move (onResult)] (int id) {
        if (safe != nullptr && id != 0 && onResult)
            onResult (id);
    };

    if (auto& presenter = presenterOverride())
    {
        presenter (target, description, std::move (guarded));
        return;
    }

    auto options = juce::PopupMenu::Options().withTargetComponent (&target);
    if (atMouse)
        options = options.withMousePosition();
    build (description).showMenuAsync (options, std::move (guarded));
}
}

void showAt (juce::Component& target, const MenuDescription& description, ResultHandler onResult)
{
    show (target, description, std::move (onResult), false);
}

void showAtMouse (juce::Component& target, const MenuDescription& description, ResultHandler onResult)
{
    show (target, description, std::move (onResult), true);
}

// The current presenter is moved into previous before being replaced, so the destructor can
// restore exactly what was there.
ScopedPresenter::ScopedPresenter (Presenter presenter) : previous (std::move (presenterOverride()))
{
    presenterOverride() = std::move (presenter);
}

ScopedPresenter::~ScopedPresenter()
{
    presenterOverride() = std::move (previous);
}
}
