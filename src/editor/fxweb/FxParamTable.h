#pragma once

#include <array>
#include <cstddef>

// The four controls of each web effect as the popup's knobs and the randomisers see them:
// names, ranges and the view's starting values. A missing control has no name and
// min == max == 0, so nothing ever moves it.
namespace FxParamTable
{
    constexpr int numEffects = 12;
    constexpr int numParams = 4;

    struct Param
    {
        const char* name;   // nullptr: the effect has no such control
        float min;
        float max;
        float initial;

        bool exists() const { return name != nullptr; }
        bool isVariable() const { return min < max; }
    };

    struct Effect
    {
        const char* fullName;   // the popup's title
        std::array<Param, numParams> params;
    };

    // Out-of-range indices give an effect with no name and no controls.
    const Effect& effect (int index);
    const Param& param (int index, int param);

    // Named controls of the effect, 0 for an invalid index.
    int countParams (int index);
}
