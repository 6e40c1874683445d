#pragma once

// Every sounding factory preset measured once per test program, shared by the library tests.

#include "PresetFigures.h"

#include <gtest/gtest.h>

namespace library
{
inline const std::vector<PresetFigures>& allFigures()
{
    static const std::vector<PresetFigures> figures = [] {
        const juce::ScopedJuceInitialiser_GUI juce;
        std::vector<PresetFigures> all;
        for (int i = 1; i < FactoryLibrary::get().size(); ++i) // "Init (Zero)" is silent on purpose
            all.push_back (measure (FactoryLibrary::get()[i].name));
        return all;
    }();
    return figures;
}

inline std::vector<const PresetFigures*> inCategory (const juce::String& category)
{
    std::vector<const PresetFigures*> found;
    for (const auto& f : allFigures())
        if (f.info.category == category)
            found.push_back (&f);
    return found;
}

inline std::string nameOf (const PresetFigures& f) { return (f.info.category + ": " + f.info.name).toStdString(); }
} // namespace library
