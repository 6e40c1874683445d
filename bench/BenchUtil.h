#pragma once

#include <algorithm>
#include <chrono>
#include <ctime>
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

// CPU time of the calling thread, in seconds: what the work itself costs, not the time other
// processes on a busy machine took from it.
inline double threadCpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + (double) ts.tv_nsec * 1e-9;
}

// The median of `repeats` runs of body, in seconds of the calling thread's CPU time.
template <typename Body>
double medianSeconds (int repeats, Body&& body)
{
    std::vector<double> times;
    for (int r = 0; r < repeats; ++r)
    {
        const double start = threadCpuSeconds();
        body();
        times.push_back (threadCpuSeconds() - start);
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
