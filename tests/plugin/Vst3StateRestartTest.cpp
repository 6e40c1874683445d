#include <gtest/gtest.h>

#include "HostedSession.h"
#include "Vst3Raw.h"

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

// A host restoring the built ZELVORA.vst3's state as Ardour does loading a preset or a session:
// the controller's request to re-read its values comes after the host's call (Ardour 7.3 holds a
// lock there that restartComponent takes too, and hung), and a program the host chose before the
// state does not come back after it.
namespace
{
using namespace Steinberg;

class Handler : public Vst::IComponentHandler
{
public:
    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        if (insideHostCall.load())
            ++reentered;
        if ((flags & Vst::kParamValuesChanged) != 0)
            ++valuesChanged;
        return kResultOk;
    }

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, Vst::IComponentHandler::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    std::atomic<bool> insideHostCall { false };
    std::atomic<int> reentered { 0 }, valuesChanged { 0 };
};

class Stream : public IBStream
{
public:
    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        const auto n = (int32) std::min<size_t> ((size_t) std::max (0, numBytes), data.size() - position);
        std::memcpy (buffer, data.data() + position, (size_t) n);
        position += (size_t) n;
        if (numBytesRead != nullptr)
            *numBytesRead = n;
        return kResultOk;
    }
    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        const auto* bytes = static_cast<const uint8*> (buffer);
        data.resize (std::max (data.size(), position + (size_t) numBytes));
        std::memcpy (data.data() + position, bytes, (size_t) numBytes);
        position += (size_t) numBytes;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultOk;
    }
    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        const int64 base = mode == kIBSeekCur ? (int64) position : mode == kIBSeekEnd ? (int64) data.size() : 0;
        position = (size_t) std::clamp<int64> (base + pos, 0, (int64) data.size());
        if (result != nullptr)
            *result = (int64) position;
        return kResultOk;
    }
    tresult PLUGIN_API tell (int64* pos) override
    {
        if (pos != nullptr)
            *pos = (int64) position;
        return kResultOk;
    }
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, IBStream::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    void rewind() { position = 0; }

private:
    std::vector<uint8> data;
    size_t position = 0;
};

TEST (Vst3StateRestart, TheControllerAsksTheHostToReReadItsValuesOnlyAfterTheHostsCall)
{
    Vst3Raw raw (juce::File (ZELVORA_VST3_PATH));
    ASSERT_TRUE (raw.isLoaded());
    Handler handler;
    raw.edit().setComponentHandler (&handler);

    Stream state;
    ASSERT_EQ (raw.processorComponent().getState (&state), kResultOk);
    state.rewind();
    ASSERT_EQ (raw.processorComponent().setState (&state), kResultOk);
    state.rewind();
    handler.insideHostCall = true;
    const auto result = raw.edit().setComponentState (&state);
    EXPECT_TRUE (result == kResultOk || result == kNotImplemented) << result;
    handler.insideHostCall = false;
    EXPECT_EQ (handler.reentered.load(), 0) << "restartComponent came from inside setComponentState";

    // It still comes, from the plug-in's message thread.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (5);
    while (handler.valuesChanged.load() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    EXPECT_EQ (handler.valuesChanged.load(), 1);
    raw.edit().setComponentHandler (nullptr);
}
// A host's parameter changes, as a process call reports them back.
class ValueQueue : public Vst::IParamValueQueue
{
public:
    explicit ValueQueue (Vst::ParamID idIn) : id (idIn) {}
    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return (int32) points.size(); }
    tresult PLUGIN_API getPoint (int32 index, int32& offset, Vst::ParamValue& value) override
    {
        if (index < 0 || index >= (int32) points.size())
            return kResultFalse;
        offset = points[(size_t) index].first;
        value = points[(size_t) index].second;
        return kResultOk;
    }
    tresult PLUGIN_API addPoint (int32 offset, Vst::ParamValue value, int32& index) override
    {
        index = (int32) points.size();
        points.emplace_back (offset, value);
        return kResultOk;
    }
    tresult PLUGIN_API queryInterface (const TUID, void** obj) override { *obj = nullptr; return kNoInterface; }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    Vst::ParamID id;
    std::vector<std::pair<int32, Vst::ParamValue>> points;
};

class Changes : public Vst::IParameterChanges
{
public:
    Changes() { queues.reserve (4096); }
    int32 PLUGIN_API getParameterCount() override { return (int32) queues.size(); }
    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < (int32) queues.size() ? &queues[(size_t) index] : nullptr;
    }
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override
    {
        index = (int32) queues.size();
        queues.emplace_back (id);
        return &queues.back();
    }
    tresult PLUGIN_API queryInterface (const TUID, void** obj) override { *obj = nullptr; return kNoInterface; }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    // The last value reported for a parameter, or -1.
    double last (Vst::ParamID id) const
    {
        double value = -1.0;
        for (const auto& q : queues)
            if (q.id == id && ! q.points.empty())
                value = q.points.back().second;
        return value;
    }

    std::vector<ValueQueue> queues;
};

TEST (Vst3StateRestart, AProgramChosenBeforeARestoredStateIsNotReportedAfterIt)
{
    // Ardour reopening a session saved after a program and a change of the host's: it chooses the
    // program (from its own thread, not the plug-in's message thread), then restores the session,
    // then processes. The values the program set were still waiting to be reported to the host,
    // and the first process call reported them, after the session's own; the host took them and
    // set them back. The session's Cutoff is 20 kHz, the top of its range.
    Vst3Raw raw (juce::File (ZELVORA_VST3_PATH));
    ASSERT_TRUE (raw.isLoaded());
    Handler handler;
    raw.edit().setComponentHandler (&handler);
    Vst::ParamID program = Vst::kNoParamId, cutoff = Vst::kNoParamId;
    int32 programs = 0;
    for (const auto& info : raw.parameters())
    {
        if ((info.flags & Vst::ParameterInfo::kIsProgramChange) != 0)
        {
            program = info.id;
            programs = info.stepCount + 1;
        }
        if (Vst3Raw::toString (info.title) == "Cutoff")
            cutoff = info.id;
    }
    ASSERT_NE (program, Vst::kNoParamId);
    ASSERT_NE (cutoff, Vst::kNoParamId);

    // A program with a lower Cutoff than the session's.
    int32 chosen = 1;
    for (; chosen < programs; ++chosen)
    {
        raw.edit().setParamNormalized (program, (double) chosen / (double) (programs - 1));
        if (raw.edit().getParamNormalized (cutoff) < 0.99)
            break;
    }
    ASSERT_LT (chosen, programs) << "no program with a lower Cutoff";

    Stream session;
    const auto document = hostedsession::pluginState ({});
    int32 written = 0;
    session.write (const_cast<void*> (document.getData()), (int32) document.getSize(), &written);
    session.rewind();
    ASSERT_EQ (raw.processorComponent().setState (&session), kResultOk);
    session.rewind();
    raw.edit().setComponentState (&session);

    // A process call of no samples, as a host that only exchanges parameters makes.
    Vst::IAudioProcessor* processor = nullptr;
    ASSERT_EQ (raw.processorComponent().queryInterface (Vst::IAudioProcessor::iid, (void**) &processor), kResultOk);
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, 512, 48000.0 };
    processor->setupProcessing (setup);
    raw.processorComponent().setActive (true);
    processor->setProcessing (true);
    Changes in, out;
    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = 0;
    data.inputParameterChanges = &in;
    data.outputParameterChanges = &out;
    processor->process (data);
    processor->setProcessing (false);
    raw.processorComponent().setActive (false);
    processor->release();
    raw.edit().setComponentHandler (nullptr);

    const double reported = out.last (cutoff);
    EXPECT_TRUE (reported < 0.0 || reported > 0.99) << "the program's Cutoff was reported after the session: " << reported;
}
} // namespace
