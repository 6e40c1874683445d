#pragma once

#include <clap/clap.h>

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A small CLAP host for the tests, written against the CLAP headers alone: it loads the built
// ZELVORA.clap, offers the host extensions a DAW offers (thread check, parameters, latency,
// state, note ports, timers, log), runs process() on an audio thread of its own and records
// every call the plug-in makes back, with the thread it came on, so that a test can judge the
// plug-in's thread rules.
namespace claptest
{
// The built plug-in's entry, opened once for the test program.
const clap_plugin_entry* entry();
const clap_plugin_factory* factory();

// Runs what it is given on a thread of its own, one job at a time, and waits for it.
class AudioThread
{
public:
    AudioThread();
    ~AudioThread();
    void run (const std::function<void()>& job);
    std::thread::id id() const noexcept { return threadId; }

private:
    void loop();

    std::mutex mutex;
    std::condition_variable wake, done;
    const std::function<void()>* pending = nullptr;
    bool quit = false;
    std::thread::id threadId;
    std::thread thread;
};

// The host side: what the plug-in may call, and what it called.
class Host
{
public:
    Host();

    const clap_host* clapHost() const noexcept { return &host; }
    bool isMainThread() const noexcept { return std::this_thread::get_id() == mainThread; }
    bool isAudioThread() const noexcept { return std::this_thread::get_id() == audioThread.id(); }

    // Calls that broke a thread rule or that the plug-in's own checks reported as misbehaviour.
    std::vector<std::string> violations() const;
    int count (const std::string& call) const;

    AudioThread audioThread;
    bool activating = false;      // the host is inside the plug-in's activate()
    std::vector<clap_id> timers;
    std::atomic<bool> callbackRequested { false };

private:
    void record (const std::string& call, bool allowed);

    clap_host host {};
    std::thread::id mainThread;
    mutable std::mutex mutex;
    std::vector<std::string> calls, broken;

    clap_host_thread_check threadCheck {};
    clap_host_params params {};
    clap_host_latency latency {};
    clap_host_state state {};
    clap_host_note_ports notePorts {};
    clap_host_audio_ports audioPorts {};
    clap_host_timer_support timerSupport {};
    clap_host_log log {};
    clap_host_voice_info voiceInfo {};
};

// Events in time order, as a host hands them to process() or flush().
class EventList
{
public:
    void noteOn (uint32_t time, int32_t id, int16_t key, int16_t channel = 0, double velocity = 0.8);
    void noteOff (uint32_t time, int32_t id, int16_t key, int16_t channel = 0);
    void note (uint16_t type, uint32_t time, int32_t id, int16_t key, int16_t channel, double velocity = 0.0);
    void expression (uint32_t time, int32_t id, int16_t key, int16_t channel, clap_note_expression which, double value);
    void paramValue (uint32_t time, clap_id param, double value);
    void paramMod (uint32_t time, clap_id param, int32_t noteId, int16_t key, int16_t channel, double amount);
    void midi (uint32_t time, uint8_t status, uint8_t data1, uint8_t data2);
    void clear() { events.clear(); }
    bool empty() const { return events.empty(); }

    const clap_input_events* input();

private:
    void add (const void* event, size_t size);

    std::vector<std::vector<uint8_t>> events;
    clap_input_events list {};
};

// What the plug-in pushed to the host, in order, each a copy. Room is reserved up front, so that
// taking events allocates nothing on the audio thread (the tests count the plug-in's allocations).
class OutputList
{
public:
    OutputList();
    const clap_output_events* output() { return &list; }

    template <typename Event>
    std::vector<Event> all (uint16_t type) const
    {
        std::vector<Event> found;
        for (const auto at : starts)
        {
            const auto* header = reinterpret_cast<const clap_event_header_t*> (bytes.data() + at);
            if (header->space_id == CLAP_CORE_EVENT_SPACE_ID && header->type == type && header->size >= sizeof (Event))
            {
                Event copy;
                std::memcpy (&copy, header, sizeof (copy));
                found.push_back (copy);
            }
        }
        return found;
    }

private:
    static constexpr size_t reservedBytes = 1 << 16, reservedEvents = 2048;
    std::vector<uint8_t> bytes;
    std::vector<size_t> starts;
    clap_output_events list {};
};

// A transport that plays from a position at a tempo, for the blocks of a test.
struct Transport
{
    double bpm = 128.0;
    double ppq = 0.0;
    bool playing = true;
    clap_event_transport event (double sampleRate) const;
    void advance (uint32_t frames, double sampleRate) { if (playing) ppq += frames * bpm / 60.0 / sampleRate; }
};

// One instance of the plug-in, created, initialised and destroyed on the test's (main) thread.
class Instance
{
public:
    explicit Instance (Host& host);
    ~Instance();

    bool ok() const noexcept { return plugin != nullptr; }
    const clap_plugin* get() const noexcept { return plugin; }
    template <typename Ext>
    const Ext* extension (const char* id) const
    {
        return static_cast<const Ext*> (plugin->get_extension (plugin, id));
    }

    bool activate (double sampleRate, uint32_t maxFrames = 512);
    void deactivate();
    double sampleRate() const noexcept { return rate; }

    // One block on the audio thread: stereo output appended to `left` and `right`.
    clap_process_status process (uint32_t frames, EventList& in, OutputList& out, const Transport* transport = nullptr);
    // A parameter flush, on the audio thread when active, else on this one.
    void flush (EventList& in, OutputList& out);

    // Runs the plug-in's timers and its requested main-thread callback, as a host's idle loop does.
    void idle();

    // Parameters.
    uint32_t paramCount() const;
    clap_param_info paramInfo (uint32_t index) const;
    clap_id paramId (const char* name) const;
    double paramValue (clap_id id) const;
    std::string paramText (clap_id id, double value) const;

    // State, as a host keeps it.
    std::vector<uint8_t> saveState() const;
    bool loadState (const void* data, size_t size);

    std::vector<float> left, right;
    long allocationsInProcess = 0;   // counted on the audio thread while process() ran

private:
    Host& host;
    const clap_plugin* plugin = nullptr;
    double rate = 0.0;
    bool active = false, processing = false;
    std::vector<float> outLeft, outRight;
};

// Allocation counting on the calling thread (this program wraps the allocator).
namespace allocations
{
void begin() noexcept;
long end() noexcept;
}
} // namespace claptest
