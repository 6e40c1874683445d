/*
 * Checks that flipping a master switch while a signal plays causes no click. It covers the output
 * safety's de-click and safe switches, three pairs of limiter modes and the chorus mix. Each
 * device renders the same signal three times: always off, always on, and toggling at the listed
 * times, with the switch set at the start of every block. After a settling stretch, the largest
 * sample-to-sample step of the toggled render must stay within 1.1 times the larger step of the
 * two steady renders. Every case runs at block sizes 32, 512 and 2048.
 */
#include "master/GlobalFxChain.h"
#include "master/MasterLimiter.h"
#include "master/MasterTestSignals.h"
#include "master/OutputSafety.h"

#include <gtest/gtest.h>

using namespace mastertest;

// Every master switch moved while a sustained signal plays: the output may never step further
// from one sample to the next than the signal does by itself in either setting.
namespace
{
constexpr double sampleRate = 48000.0;
// 1.5 s at 48 kHz.
constexpr int length = 72000;
const int switchAt[] = { 19200, 38400, 57600 }; // 0.4 s, 0.8 s, 1.2 s: off -> on -> off -> on

using Setter = std::function<void (bool on)>;
using Processor = std::function<void (juce::AudioBuffer<float>&)>;

// The setter and processor of one device. The factories capture a shared pointer in both lambdas,
// so they act on the same object and stay copyable, as std::function needs.
struct Device
{
    Setter set;
    Processor process;
};

struct SwitchCase
{
    const char* name;
    std::function<Device()> make;
    std::function<juce::AudioBuffer<float>()> signal;
};

// A loud 220 Hz sine with a DC offset: the safe stage removes the DC and rides its gain, the
// limiter reduces it by about 5 dB.
juce::AudioBuffer<float> loudSineWithDc()
{
    auto b = makeSine (2, length, sampleRate, 220.0, 1.2f);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::add (b.getWritePointer (c), 0.3f, length);
    return b;
}

enum class Schedule { alwaysOff, alwaysOn, toggling };

juce::AudioBuffer<float> render (const SwitchCase& p, int blockSize, Schedule schedule)
{
    auto device = p.make();
    auto buffer = p.signal();
    // The switch changes only at block starts, once a block's first sample reaches a switch time.
    // With 2048-sample blocks the first switch lands at 20480 rather than 19200, while 32-sample
    // blocks hit 19200 exactly.
    processInBlocks (buffer, blockSize, [&] (juce::AudioBuffer<float>& b, int start) {
        int toggles = 0;
        for (int at : switchAt)
            toggles += start >= at ? 1 : 0;
        // An odd number of passed switch times means on, giving off, on, off, on.
        const bool on = schedule == Schedule::alwaysOn || (schedule == Schedule::toggling && toggles % 2 == 1);
        device.set (on);
        device.process (b);
    });
    return buffer;
}
}

class MasterSwitch : public ::testing::TestWithParam<std::tuple<SwitchCase, int>> {};

TEST_P (MasterSwitch, NeverStepsFurtherThanTheSignalItself)
{
    const auto& [p, blockSize] = GetParam();
    // The first 0.2 s is left out of every step measurement, so start-up transients are not
    // compared.
    constexpr int settle = 9600;

    const auto steadyOff = render (p, blockSize, Schedule::alwaysOff);
    const auto steadyOn = render (p, blockSize, Schedule::alwaysOn);
    const float own = std::max (largestStep (steadyOff, settle), largestStep (steadyOn, settle));
    const auto toggled = render (p, blockSize, Schedule::toggling);
    const float worst = largestStep (toggled, settle);

    RecordProperty ("ownLargestStep", std::to_string (own));
    RecordProperty ("largestStepWithSwitching", std::to_string (worst));
    // A zero own step would make the bound meaningless, so the signal itself must move.
    EXPECT_GT (own, 0.0f);
    // This allows 10 % headroom over the signal's own largest step.
    EXPECT_LE (worst, 1.1f * own) << "own largest step " << own;
}

INSTANTIATE_TEST_SUITE_P (
    Switches, MasterSwitch,
    ::testing::Combine (
        ::testing::Values (
            SwitchCase { "DeClick",
                         [] {
                             auto s = std::make_shared<OutputSafety>();
                             s->prepare (sampleRate);
                             return Device { [s] (bool on) { s->setDeClickOn (on); }, [s] (auto& b) { s->process (b); } };
                         },
                         loudSineWithDc },
            SwitchCase { "Safe",
                         [] {
                             auto s = std::make_shared<OutputSafety>();
                             s->prepare (sampleRate);
                             return Device { [s] (bool on) { s->setSafeOn (on); }, [s] (auto& b) { s->process (b); } };
                         },
                         loudSineWithDc },
            SwitchCase { "LimiterBasicToOff",
                         [] {
                             auto l = std::make_shared<MasterLimiter>();
                             l->prepare (sampleRate, 2048);
                             // For the limiter cases, on means off mode and off means basic here
                             // or true-peak below; the 1.6 sine is loud enough for the two
                             // settings to differ.
                             return Device { [l] (bool on) { l->setMode (on ? MasterLimiter::off : MasterLimiter::basic); },
                                             [l] (auto& b) { l->process (b); } };
                         },
                         [] { return makeSine (2, length, sampleRate, 220.0, 1.6f); } },
            SwitchCase { "LimiterTruePeakToOff",
                         [] {
                             auto l = std::make_shared<MasterLimiter>();
                             l->prepare (sampleRate, 2048);
                             return Device { [l] (bool on) { l->setMode (on ? MasterLimiter::off : MasterLimiter::truePeak); },
                                             [l] (auto& b) { l->process (b); } };
                         },
                         [] { return makeSine (2, length, sampleRate, 220.0, 1.6f); } },
            SwitchCase { "LimiterBasicToTruePeak",
                         [] {
                             auto l = std::make_shared<MasterLimiter>();
                             l->prepare (sampleRate, 2048);
                             return Device { [l] (bool on) { l->setMode (on ? MasterLimiter::truePeak : MasterLimiter::basic); },
                                             [l] (auto& b) { l->process (b); } };
                         },
                         [] { return makeSine (2, length, sampleRate, 220.0, 1.6f); } },
            SwitchCase { "ChorusMixToZero",
                         [] {
                             auto fx = std::make_shared<GlobalFxChain>();
                             fx->prepare (sampleRate, 2048, 2);
                             auto settings = std::make_shared<GlobalFxSettings>();
                             // A delay mix of 0 leaves the chorus as the only effect; the shared
                             // settings object is what the setter changes and the processor reads.
                             settings->delayMix = 0.0f;
                             settings->chorusRate = 1.0f;
                             settings->chorusDepth = 6.0f;
                             // On silences the chorus, and off mixes it in at 0.8.
                             return Device { [settings] (bool on) { settings->chorusMix = on ? 0.0f : 0.8f; },
                                             [fx, settings] (auto& b) { fx->process (b, *settings); } };
                         },
                         [] { return makeSine (2, length, sampleRate, 220.0, 0.5f); } }),
        ::testing::Values (32, 512, 2048)),
    [] (const auto& info) {
        // Test names join the case name and the block size, e.g. DeClick_512.
        return std::string (std::get<0> (info.param).name) + "_" + std::to_string (std::get<1> (info.param));
    });
