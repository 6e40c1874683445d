#include "editor/PopupMenuBuilder.h"

namespace PopupMenuBuilder
{
namespace
{
Presenter& presenterOverride()
{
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

void showAt (juce::Component& target, const MenuDescription& description, ResultHandler onResult)
{
    juce::Component::SafePointer<juce::Component> safe (&target);
    auto guarded = [safe, onResult = std::move (onResult)] (int id) {
        if (safe != nullptr && id != 0 && onResult)
            onResult (id);
    };

    if (auto& presenter = presenterOverride())
    {
        presenter (target, description, std::move (guarded));
        return;
    }

    build (description).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target), std::move (guarded));
}

ScopedPresenter::ScopedPresenter (Presenter presenter) : previous (std::move (presenterOverride()))
{
    presenterOverride() = std::move (presenter);
}

ScopedPresenter::~ScopedPresenter()
{
    presenterOverride() = std::move (previous);
}
}
