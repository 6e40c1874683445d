#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

// Small timing helpers shared by the bench scenarios: run a body several times, report the median.
namespace bench
{
inline double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename Body>
double medianSeconds (int repeats, Body&& body)
{
    std::vector<double> times;
    for (int r = 0; r < repeats; ++r)
    {
        const auto start = std::chrono::steady_clock::now();
        body();
        times.push_back (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
    }
    return median (std::move (times));
}

// Prints ns per sample and percent of one core for `samples` of audio at `sampleRate`.
inline void report (const char* name, double seconds, long long samples, double sampleRate)
{
    const double nsPerSample = seconds * 1e9 / (double) samples;
    const double percentOfCore = seconds / ((double) samples / sampleRate) * 100.0;
    std::printf ("%-48s %10.1f ns/sample %8.3f %% of one core\n", name, nsPerSample, percentOfCore);
}
}
