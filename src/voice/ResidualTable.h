#pragma once

// What a band-limited step and a band-limited corner differ from the plain ones by, as a
// function of the time since the step in samples. The band limit is a short windowed-sinc
// low-pass applied on top of a two-sample triangle: below about a quarter of the sample rate
// the harmonics roll off as the two-sample polynomial residuals always made them, and
// everything that would fold back below 20 kHz is some 70 dB down.
// Built once, on first use (the oscillators' constructors ask for it), then only read.
namespace oscshape
{
class ResidualTable
{
public:
    static constexpr int reach = 6;        // samples either side of a step that hear it
    static constexpr int resolution = 64;  // table points per sample
    static constexpr int points = reach * resolution;

    static const ResidualTable& get();

    // Step residual at x >= 0 samples after a unit rising step (-0.5 at the step itself,
    // 0 from `reach` on). Before the step it is the negative mirror: -step (-x).
    float step (float x) const noexcept { return lookup (steps, x); }
    // Corner residual for a unit change of slope (per sample), x samples either side of it.
    float ramp (float x) const noexcept { return lookup (ramps, x); }

private:
    ResidualTable();

    struct Entry
    {
        float value, slope;
    };

    static float lookup (const Entry* table, float x) noexcept
    {
        const float p = x < (float) reach ? x * (float) resolution : (float) points;
        const int i = (int) p;
        const Entry& e = table[i];
        return e.value + (p - (float) i) * e.slope;
    }

    Entry steps[points + 1];
    Entry ramps[points + 1];
};
} // namespace oscshape
