#include "voice/ResidualTable.h"

#include <cmath>
#include <vector>

namespace oscshape
{
namespace
{
constexpr double cutoff = 0.37;     // of the sample rate: the low-pass's half-gain point
constexpr double kaiserBeta = 5.5;  // window shape: stop band against pass-band flatness
constexpr int fine = 4;             // integration points per table point
constexpr double pi = 3.14159265358979323846;

double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 40; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// The windowed-sinc low-pass, reach - 1 samples either side.
double lowPass (double x)
{
    constexpr double half = ResidualTable::reach - 1;
    if (std::abs (x) >= half)
        return 0.0;
    const double s = x == 0.0 ? 1.0 : std::sin (2.0 * pi * cutoff * x) / (2.0 * pi * cutoff * x);
    const double r = x / half;
    return 2.0 * cutoff * s * besselI0 (kaiserBeta * std::sqrt (1.0 - r * r)) / besselI0 (kaiserBeta);
}
} // namespace

const ResidualTable& ResidualTable::get()
{
    static const ResidualTable table;
    return table;
}

ResidualTable::ResidualTable()
{
    // The kernel (low-pass convolved with the two-sample triangle) on a fine grid over
    // -reach .. reach, then its running integral: the band-limited step.
    constexpr int perSample = resolution * fine;
    constexpr int n = 2 * reach * perSample;
    const double dx = 1.0 / perSample;
    std::vector<double> g ((size_t) n + 1), kernel ((size_t) n + 1, 0.0);
    for (int i = 0; i <= n; ++i)
        g[(size_t) i] = lowPass (-reach + i * dx);
    for (int i = 0; i <= n; ++i)
    {
        double acc = 0.0;
        for (int j = -perSample; j <= perSample; ++j)
        {
            const int at = i - j;
            if (at < 0 || at > n)
                continue;
            const double w = (j == -perSample || j == perSample) ? 0.5 : 1.0;
            acc += w * (1.0 - std::abs (j * dx)) * g[(size_t) at];
        }
        kernel[(size_t) i] = acc * dx;
    }
    std::vector<double> rising ((size_t) n + 1, 0.0);
    for (int i = 1; i <= n; ++i)
        rising[(size_t) i] = rising[(size_t) i - 1] + 0.5 * (kernel[(size_t) i] + kernel[(size_t) i - 1]) * dx;
    const double total = rising[(size_t) n];

    // Step residual from x = 0 on (the right-hand side of the step).
    std::vector<double> step ((size_t) n / 2 + 1);
    for (int i = 0; i <= n / 2; ++i)
        step[(size_t) i] = rising[(size_t) (n / 2 + i)] / total - 1.0;
    // Corner residual: the step residual integrated from -reach. It is even, and its value
    // at 0 is minus the integral of the (odd) step residual from 0 to reach.
    std::vector<double> ramp ((size_t) n / 2 + 1, 0.0);
    for (int i = n / 2 - 1; i >= 0; --i)
        ramp[(size_t) i] = ramp[(size_t) i + 1] - 0.5 * (step[(size_t) i] + step[(size_t) i + 1]) * dx;
    // The integral runs from the right: ramp (x) = -integral from x to reach of step.

    for (int i = 0; i <= points; ++i)
    {
        const double s0 = i < points ? step[(size_t) (i * fine)] : 0.0;
        const double s1 = i + 1 < points ? step[(size_t) ((i + 1) * fine)] : 0.0;
        const double r0 = i < points ? ramp[(size_t) (i * fine)] : 0.0;
        const double r1 = i + 1 < points ? ramp[(size_t) ((i + 1) * fine)] : 0.0;
        steps[i] = { (float) s0, (float) (s1 - s0) };
        ramps[i] = { (float) r0, (float) (r1 - r0) };
    }
    steps[0].value = -0.5f; // exactly half-way up at the step
}
} // namespace oscshape
