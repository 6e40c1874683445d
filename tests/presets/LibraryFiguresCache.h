#pragma once

// Every sounding factory preset measured at most once per test program, when a test first asks
// for it: a category's test measures that category alone (each test runs in a program of its own).

#include "PresetFigures.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace library
{
inline const PresetFigures& figuresOf (int entry)
{
    static std::map<int, PresetFigures> measured;
    auto found = measured.find (entry);
    if (found == measured.end())
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        found = measured.emplace (entry, measure (FactoryLibrary::get()[entry].name)).first;
    }
    return found->second;
}

// "Init (Zero)" is silent on purpose: it is in none of these.
inline std::vector<const PresetFigures*> figuresWhere (const std::function<bool (const FactoryLibrary::Entry&)>& wanted)
{
    std::vector<const PresetFigures*> found;
    for (int i = 1; i < FactoryLibrary::get().size(); ++i)
        if (wanted (FactoryLibrary::get()[i]))
            found.push_back (&figuresOf (i));
    return found;
}

inline std::vector<std::reference_wrapper<const PresetFigures>> allFigures()
{
    std::vector<std::reference_wrapper<const PresetFigures>> all;
    for (const auto* f : figuresWhere ([] (const FactoryLibrary::Entry&) { return true; }))
        all.push_back (*f);
    return all;
}

inline std::vector<const PresetFigures*> inCategory (const juce::String& category)
{
    return figuresWhere ([&] (const FactoryLibrary::Entry& info) { return info.category == category; });
}

inline std::string nameOf (const PresetFigures& f) { return (f.info.category + ": " + f.info.name).toStdString(); }
} // namespace library
