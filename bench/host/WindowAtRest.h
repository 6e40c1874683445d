#pragma once

// The host's side of a plug-in window left open with nothing to show: an audio thread playing
// empty blocks in real time, no notes, no transport, no mouse. Measures the whole process (user
// and system time of every thread) and how often its threads wake up (voluntary context
// switches, from /proc), which is what an idle window costs a machine.
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <pthread.h>
#include <sys/resource.h>
#include <thread>

#include "../BenchUtil.h"

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace windowbench
{
constexpr const char* audioThreadName = "bench audio";

// User and system time of every thread of this process.
inline double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    auto seconds = [] (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec * 1e-6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

// Voluntary context switches of every live thread, by thread id, with the thread's name.
struct ThreadWakes
{
    std::map<int, std::pair<juce::String, long long>> byThread;

    static ThreadWakes now()
    {
        ThreadWakes w;
        for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*",
                                                                juce::File::findDirectories))
        {
            const auto dir = entry.getFile();
            const int tid = dir.getFileName().getIntValue();
            const auto name = dir.getChildFile ("comm").loadFileAsString().trim();
            long long switches = 0;
            std::ifstream status (dir.getChildFile ("status").getFullPathName().toStdString());
            std::string line;
            while (std::getline (status, line))
                if (line.rfind ("voluntary_ctxt_switches:", 0) == 0)
                    switches = std::stoll (line.substr (line.find (':') + 1));
            w.byThread[tid] = { name, switches };
        }
        return w;
    }

    // Wake-ups per second of each thread, the audio thread left out. Threads of one name are
    // numbered in the order they were made ("JUCE Timer 2" is the second timer thread, which in
    // a host is the plug-in's own).
    static std::map<juce::String, double> perSecond (const ThreadWakes& before, const ThreadWakes& after, double seconds)
    {
        std::map<juce::String, double> rates;
        std::map<juce::String, int> seen;
        for (const auto& [tid, info] : after.byThread)   // in thread id order
        {
            if (info.first == audioThreadName)
                continue;
            const int n = ++seen[info.first];
            const auto it = before.byThread.find (tid);
            const long long start = it != before.byThread.end() ? it->second.second : 0;
            rates[n == 1 ? info.first : info.first + " " + juce::String (n)] += (double) (info.second - start) / seconds;
        }
        return rates;
    }
};

// Plays the host's part on the audio side: one empty block every `block` samples of real time.
class RealTimeAudio
{
public:
    RealTimeAudio (juce::AudioProcessor& p, double r, int b) : processor (p), rate (r), block (b), thread ([this] { run(); }) {}

    ~RealTimeAudio()
    {
        stop = true;
        thread.join();
    }

private:
    void run()
    {
        pthread_setname_np (pthread_self(), audioThreadName);
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        const auto period = std::chrono::duration<double> ((double) block / rate);
        auto next = std::chrono::steady_clock::now();
        while (! stop)
        {
            buffer.clear();
            midi.clear();
            processor.processBlock (buffer, midi);
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
            std::this_thread::sleep_until (next);
        }
    }

    juce::AudioProcessor& processor;
    const double rate;
    const int block;
    std::atomic<bool> stop { false };
    std::thread thread;
};

// Runs the message loop as a host does, blocking until something arrives.
inline void runMessageLoop (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

struct Figures
{
    double processPercent = 0.0;
    double wakesPerSecond = 0.0;               // every thread but the audio thread
    std::map<juce::String, double> byThread;   // of the median run
};

inline Figures medianOf (std::vector<Figures> runs);

// closed: no window; hostOnly: the host's empty window alone (what any plug-in's window stands
// on); open: the plug-in's window in it.
enum class Window { closed, hostOnly, open };

// The median of `repeats` runs of `seconds` each, after `settleSeconds` for the window to open.
inline Figures measure (juce::AudioPluginInstance& p, double rate, int block, Window window, int repeats,
                        int seconds, int settleSeconds)
{
    const bool openWindow = window == Window::open;
    p.setPlayConfigDetails (0, 2, rate, block);
    p.prepareToPlay (rate, block);
    Figures result;
    {
        RealTimeAudio audio (p, rate, block);
        // The host's window goes up first and reaches the X server before the plug-in's view
        // is put into it: the plug-in talks to the server on a connection of its own.
        juce::Component hostWindow;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        if (openWindow)
        {
            editor.reset (p.createEditorIfNeeded());
            if (editor == nullptr)
            {
                std::fprintf (stderr, "%s has no window\n", p.getName().toRawUTF8());
                return result;
            }
            hostWindow.setSize (editor->getWidth(), editor->getHeight());
            hostWindow.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            hostWindow.setVisible (true);
            runMessageLoop (500);
            hostWindow.addAndMakeVisible (*editor);
        }
        else if (window == Window::hostOnly)
        {
            hostWindow.setSize (1000, 850);
            hostWindow.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            hostWindow.setVisible (true);
        }
        runMessageLoop (settleSeconds * 1000);

        std::vector<Figures> runs;
        for (int r = 0; r < repeats; ++r)
        {
            const double wallStart = juce::Time::getMillisecondCounterHiRes();
            const double cpuStart = processCpuSeconds();
            const auto wakesStart = ThreadWakes::now();
            runMessageLoop (seconds * 1000);
            const double wall = (juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0;
            Figures f;
            f.processPercent = (processCpuSeconds() - cpuStart) / wall * 100.0;
            f.byThread = ThreadWakes::perSecond (wakesStart, ThreadWakes::now(), wall);
            for (const auto& [name, perSecond] : f.byThread)
                f.wakesPerSecond += perSecond;
            runs.push_back (f);
        }
        result = medianOf (std::move (runs));

        if (editor != nullptr)
            hostWindow.removeChildComponent (editor.get());
        editor.reset();
        if (hostWindow.isOnDesktop())
        {
            hostWindow.removeFromDesktop();
            runMessageLoop (200);
        }
    }
    p.releaseResources();
    return result;
}

// One line a parent process can read back: percent, wake-ups, then name=rate pairs.
inline juce::String toLine (const Figures& f)
{
    juce::String line;
    line << f.processPercent << " " << f.wakesPerSecond;
    for (const auto& [thread, perSecond] : f.byThread)
        line << " " << thread.replaceCharacter (' ', '_') << "=" << perSecond;
    return line;
}

inline Figures fromLine (const juce::String& line)
{
    Figures f;
    auto tokens = juce::StringArray::fromTokens (line, " ", "");
    if (tokens.size() < 2)
        return f;
    f.processPercent = tokens[0].getDoubleValue();
    f.wakesPerSecond = tokens[1].getDoubleValue();
    for (int i = 2; i < tokens.size(); ++i)
        f.byThread[tokens[i].upToFirstOccurrenceOf ("=", false, false).replaceCharacter ('_', ' ')]
            = tokens[i].fromFirstOccurrenceOf ("=", false, false).getDoubleValue();
    return f;
}

// The median run by whole-process time; wake-ups as the median of their own.
inline Figures medianOf (std::vector<Figures> runs)
{
    if (runs.empty())
        return {};
    std::vector<double> wakes;
    for (const auto& f : runs)
        wakes.push_back (f.wakesPerSecond);
    std::sort (runs.begin(), runs.end(), [] (const Figures& a, const Figures& b) { return a.processPercent < b.processPercent; });
    auto result = runs[runs.size() / 2];
    result.wakesPerSecond = bench::median (wakes);
    return result;
}

inline void print (const char* name, const Figures& f)
{
    std::printf ("%-52s %6.2f %% of one core, %6.1f wake-ups/s:", name, f.processPercent, f.wakesPerSecond);
    for (const auto& [thread, perSecond] : f.byThread)
        if (perSecond >= 0.5)
            std::printf (" %s %.1f;", thread.toRawUTF8(), perSecond);
    std::printf ("\n");
    std::fflush (stdout);
}
} // namespace windowbench
