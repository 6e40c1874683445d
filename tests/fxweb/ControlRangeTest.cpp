// Every one of the 48 controls acts over its plug-in parameter's whole range
// and is limited to it; controls without a field are ignored.
#include "fxweb/FxWeb.h"

#include <gtest/gtest.h>

namespace
{
struct Control
{
    int effect, control;
    float lo, hi;   // the parameter's range
    bool stored;    // has a field
    bool integral;  // step 1: stored as a whole number
};

// The 48 controls. "stored" is false for the controls that have no field.
const Control controls[] = {
    { 0, 0, 0, 1, true, false },    { 0, 1, 0, 1, true, false },    { 0, 2, 0, 100, true, false },  { 0, 3, 0, 1, true, false },
    { 1, 0, 0, 0.95f, true, false }, { 1, 1, 0, 6, true, true },     { 1, 2, 0, 1, true, false },    { 1, 3, 0, 1, true, false },
    { 2, 0, 0, 1, true, false },    { 2, 1, 0, 1, true, false },    { 2, 2, 0, 3, true, true },     { 2, 3, 0, 1, false, false },
    { 3, 0, 0.25f, 1, true, false }, { 3, 1, 0, 1, true, false },   { 3, 2, 0.01f, 0.2f, true, false }, { 3, 3, 0, 1, false, false },
    { 4, 0, 0, 2, true, false },    { 4, 1, 0, 1, true, false },    { 4, 2, 0, 1, true, false },    { 4, 3, 0, 1, false, false },
    { 5, 0, 0.5f, 2, true, false }, { 5, 1, 0.01f, 0.1f, true, false }, { 5, 2, 0, 1, true, false }, { 5, 3, 0, 1, false, false },
    { 6, 0, 0, 1, true, false },    { 6, 1, 1, 16, true, true },    { 6, 2, 0, 1, true, false },    { 6, 3, 0, 1, true, false },
    { 7, 0, 0, 1, true, false },    { 7, 1, 0, 1, true, false },    { 7, 2, 0, 1, true, false },    { 7, 3, 0, 1, true, false },
    { 8, 0, 1, 16, true, false },   { 8, 1, 1, 64, true, true },    { 8, 2, 0, 1, true, false },    { 8, 3, 0, 1, false, false },
    { 9, 0, -500, 500, true, false }, { 9, 1, 0, 2, true, true },   { 9, 2, 0, 1, true, false },     { 9, 3, 0, 1, false, false },
    { 10, 0, 20, 2000, true, false }, { 10, 1, 0, 3, true, true },  { 10, 2, 0, 1, true, false },   { 10, 3, 0, 1, false, false },
    { 11, 0, 100, 2000, true, false }, { 11, 1, 0, 2, true, true },   { 11, 2, 0, 1, false, false }, { 11, 3, 0, 1, false, false },
};
}

TEST (ControlRanges, EveryControlCoversItsWholeParameterRange)
{
    ASSERT_EQ (sizeof (controls) / sizeof (controls[0]), 48u);
    FxWeb web;
    web.prepare (48000.0, 256);
    for (const auto& c : controls)
    {
        for (int step = 0; step <= 8; ++step)
        {
            float v = c.lo + (c.hi - c.lo) * (float) step / 8.0f;
            if (c.integral)
                v = std::round (v);
            web.setEffectParam (c.effect, c.control, v);
            const float expected = c.stored ? v : 0.0f;
            EXPECT_NEAR (web.getEffectParam (c.effect, c.control), expected, 1.0e-5f)
                << "fx" << c.effect << "_p" << c.control << " = " << v;
        }
        if (! c.stored)
            continue;
        // Limited to the parameter's range, not to 0..1.
        web.setEffectParam (c.effect, c.control, c.hi + 1000.0f);
        EXPECT_NEAR (web.getEffectParam (c.effect, c.control), c.hi, 1.0e-5f) << "fx" << c.effect << "_p" << c.control;
        web.setEffectParam (c.effect, c.control, c.lo - 1000.0f);
        EXPECT_NEAR (web.getEffectParam (c.effect, c.control), c.lo, 1.0e-5f) << "fx" << c.effect << "_p" << c.control;
    }
}

TEST (ControlRanges, WideControlsKeepTheirMeaningAtTheEndsOfTheirRange)
{
    FxWeb web;
    web.prepare (48000.0, 256);
    // Bits 1 and 16 differ (a 0..1 clamp would give 16 bits for every value).
    web.setEffectParam (8, 0, 1.0f);
    EXPECT_EQ (web.getEffectParam (8, 0), 1.0f);
    web.setEffectParam (8, 0, 16.0f);
    EXPECT_EQ (web.getEffectParam (8, 0), 16.0f);
    // Rate 64 is a 64-sample hold (a 0..1 clamp would stop at 32).
    web.setEffectParam (8, 1, 64.0f);
    EXPECT_EQ (web.getEffectParam (8, 1), 64.0f);
    // Reps 1 is one repeat (a 0..1 clamp would give 16 for every value).
    web.setEffectParam (6, 1, 1.0f);
    EXPECT_EQ (web.getEffectParam (6, 1), 1.0f);
    // Negative shifts exist.
    web.setEffectParam (9, 0, -500.0f);
    EXPECT_EQ (web.getEffectParam (9, 0), -500.0f);
    // Carrier and time in their units.
    web.setEffectParam (10, 0, 2000.0f);
    EXPECT_EQ (web.getEffectParam (10, 0), 2000.0f);
    web.setEffectParam (11, 0, 100.0f);
    EXPECT_EQ (web.getEffectParam (11, 0), 100.0f);
}
