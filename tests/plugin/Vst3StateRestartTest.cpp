#include <gtest/gtest.h>

#include "Vst3Raw.h"

#include "pluginterfaces/base/ibstream.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

// A host giving the built ZELVORA.vst3's controller the component's state (as Ardour does loading
// a preset or a session) while it holds a lock of its own: the controller's request to re-read
// its values comes afterwards, not from inside that call. Ardour 7.3 takes the same lock in
// restartComponent and hung.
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
} // namespace
