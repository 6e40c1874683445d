/*
 * Loads the plug-in library once, gives the plug-in a clap_host whose callbacks record every call
 * together with whether it came on a thread allowed for it, and wraps one plug-in instance so a
 * test can drive it from its main thread. Instance forwards to the plug-in's extensions and runs
 * process(), and flush() when active, as jobs on the Host's AudioThread, which runs one job at a
 * time while the caller waits. EventList keeps time-sorted copies of input events behind a
 * clap_input_events. OutputList copies pushed events into storage reserved up front. The
 * allocation counter is switched on only around the plug-in's process call.
 */
#include "ClapHost.h"

#include <algorithm>
#include <cmath>
#include <dlfcn.h>

namespace claptest
{
namespace
{
// Keeps the library handle and its entry. If dlopen fails or the entry's init returns false,
// pluginEntry stays null, so factory() returns null and every Instance then reports ok() as false.
struct Library
{
    Library()
    {
        // Opened for the whole program and never closed: its statics live as long as it.
        handle = dlopen (ZELVORA_CLAP_PATH, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;
        pluginEntry = static_cast<const clap_plugin_entry*> (dlsym (handle, "clap_entry"));
        // An entry whose init fails is dropped so no factory is taken from it, though the handle
        // stays open.
        if (pluginEntry != nullptr && ! pluginEntry->init (ZELVORA_CLAP_PATH))
            pluginEntry = nullptr;
    }
    void* handle = nullptr;
    const clap_plugin_entry* pluginEntry = nullptr;
};

Library& library()
{
    // A function-local static, so the library is opened on first use, with initialisation that is
    // thread-safe by the language's rules, and kept until the program exits.
    static Library lib;
    return lib;
}

// The Host constructor stores itself in host_data, and every callback below recovers its Host
// through this cast.
Host& self (const clap_host* h) { return *static_cast<Host*> (h->host_data); }
} // namespace

const clap_plugin_entry* entry() { return library().pluginEntry; }

const clap_plugin_factory* factory()
{
    auto* e = entry();
    // A missing entry gives a null factory instead of a dereference.
    return e != nullptr ? static_cast<const clap_plugin_factory*> (e->get_factory (CLAP_PLUGIN_FACTORY_ID)) : nullptr;
}

//==============================================================================
AudioThread::AudioThread() : thread ([this] { loop(); })
{
    // The thread member is declared last, so the worker starts only after the mutex and condition
    // variables exist; waiting here for its id makes isAudioThread() correct from the first call
    // on.
    std::unique_lock<std::mutex> lock (mutex);
    done.wait (lock, [this] { return threadId != std::thread::id(); });
}

AudioThread::~AudioThread()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // Set under the lock so the loop's wait predicate cannot miss it; a running job holds the
        // lock, so it finishes before quit is seen.
        quit = true;
    }
    wake.notify_one();
    thread.join();
}

void AudioThread::loop()
{
    // The lock is held the whole time and released only inside wait, so each job runs with the
    // mutex held and at most one job runs at once.
    std::unique_lock<std::mutex> lock (mutex);
    threadId = std::this_thread::get_id();
    done.notify_all();
    for (;;)
    {
        wake.wait (lock, [this] { return quit || pending != nullptr; });
        if (quit)
            return;
        (*pending)();
        // Clearing pending and notifying is what lets run() return; pending points at the caller's
        // function, which is still alive because run() is still waiting.
        pending = nullptr;
        done.notify_all();
    }
}

void AudioThread::run (const std::function<void()>& job)
{
    std::unique_lock<std::mutex> lock (mutex);
    // Stores only the job's address, which is valid because this call blocks until the job has
    // run.
    pending = &job;
    wake.notify_one();
    done.wait (lock, [this] { return pending == nullptr; });
}

//==============================================================================
Host::Host() : mainThread (std::this_thread::get_id())
{
    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    host.name = "zelvora-tests";
    host.vendor = "Zelvora";
    host.url = "https://zelvora.audio";
    host.version = "1.0.0";
    // Returns pointers to member tables that live as long as the Host; an unknown extension id
    // gives null.
    host.get_extension = [] (const clap_host* h, const char* id) -> const void* {
        auto& me = self (h);
        if (std::strcmp (id, CLAP_EXT_THREAD_CHECK) == 0) return &me.threadCheck;
        if (std::strcmp (id, CLAP_EXT_PARAMS) == 0) return &me.params;
        if (std::strcmp (id, CLAP_EXT_LATENCY) == 0) return &me.latency;
        if (std::strcmp (id, CLAP_EXT_STATE) == 0) return &me.state;
        if (std::strcmp (id, CLAP_EXT_NOTE_PORTS) == 0) return &me.notePorts;
        if (std::strcmp (id, CLAP_EXT_AUDIO_PORTS) == 0) return &me.audioPorts;
        if (std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0) return &me.timerSupport;
        if (std::strcmp (id, CLAP_EXT_LOG) == 0) return &me.log;
        if (std::strcmp (id, CLAP_EXT_VOICE_INFO) == 0) return &me.voiceInfo;
        return nullptr;
    };
    // request_restart and request_process are always recorded as allowed; request_callback also
    // raises the flag that Instance::idle() consumes.
    host.request_restart = [] (const clap_host* h) { self (h).record ("request_restart", true); };
    host.request_process = [] (const clap_host* h) { self (h).record ("request_process", true); };
    host.request_callback = [] (const clap_host* h) {
        self (h).record ("request_callback", true);
        self (h).callbackRequested = true;
    };

    threadCheck.is_main_thread = [] (const clap_host* h) { return self (h).isMainThread(); };
    threadCheck.is_audio_thread = [] (const clap_host* h) { return self (h).isAudioThread(); };

    params.rescan = [] (const clap_host* h, clap_param_rescan_flags) { self (h).record ("params.rescan", self (h).isMainThread()); };
    params.clear = [] (const clap_host* h, clap_id, clap_param_clear_flags) { self (h).record ("params.clear", self (h).isMainThread()); };
    // Unlike rescan and clear, which must come on the main thread, a flush request is allowed from
    // any thread except the audio thread.
    params.request_flush = [] (const clap_host* h) { self (h).record ("params.request_flush", ! self (h).isAudioThread()); };

    latency.changed = [] (const clap_host* h) {
        auto& me = self (h);
        // A latency change counts as allowed only on the main thread while the host is inside the
        // plug-in's activate().
        me.record ("latency.changed", me.isMainThread() && me.activating);
    };
    state.mark_dirty = [] (const clap_host* h) { self (h).record ("state.mark_dirty", self (h).isMainThread()); };
    notePorts.supported_dialects = [] (const clap_host* h) -> uint32_t {
        self (h).record ("note_ports.supported_dialects", self (h).isMainThread());
        return CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
    };
    notePorts.rescan = [] (const clap_host* h, uint32_t) { self (h).record ("note_ports.rescan", self (h).isMainThread()); };
    audioPorts.is_rescan_flag_supported = [] (const clap_host* h, uint32_t) {
        self (h).record ("audio_ports.is_rescan_flag_supported", self (h).isMainThread());
        return true;
    };
    audioPorts.rescan = [] (const clap_host* h, uint32_t) { self (h).record ("audio_ports.rescan", self (h).isMainThread()); };
    timerSupport.register_timer = [] (const clap_host* h, uint32_t, clap_id* id) {
        auto& me = self (h);
        me.record ("timer_support.register_timer", me.isMainThread());
        *id = (clap_id) me.timers.size() + 1;
        me.timers.push_back (*id);
        return true;
    };
    timerSupport.unregister_timer = [] (const clap_host* h, clap_id id) {
        auto& me = self (h);
        me.record ("timer_support.unregister_timer", me.isMainThread());
        // Erase-remove drops every entry equal to id; an unknown id leaves the list unchanged, and
        // the call still returns true.
        me.timers.erase (std::remove (me.timers.begin(), me.timers.end(), id), me.timers.end());
        return true;
    };
    log.log = [] (const clap_host* h, clap_log_severity severity, const char* message) {
        // The plug-in's own checks report a misbehaving host or plug-in here.
        const bool misbehaving = severity == CLAP_LOG_HOST_MISBEHAVING || severity == CLAP_LOG_PLUGIN_MISBEHAVING;
        // Log messages of other severities are recorded as allowed calls.
        self (h).record (std::string ("log: ") + message, ! misbehaving);
    };
    voiceInfo.changed = [] (const clap_host* h) { self (h).record ("voice_info.changed", self (h).isMainThread()); };
}

void Host::record (const std::string& call, bool allowed)
{
    // Callbacks arrive from both the main and the audio thread, so both lists are guarded.
    const std::lock_guard<std::mutex> lock (mutex);
    calls.push_back (call);
    if (! allowed)
        broken.push_back (call + (isAudioThread() ? " (audio thread)" : isMainThread() ? " (main thread)" : " (other thread)"));
}

std::vector<std::string> Host::violations() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    // Returns a copy, so the caller reads it without holding the lock.
    return broken;
}

int Host::count (const std::string& call) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    // Counts exact matches only; log entries include their message text.
    return (int) std::count (calls.begin(), calls.end(), call);
}

//==============================================================================
void EventList::add (const void* event, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*> (event);
    // Takes size raw bytes, so an event is stored with its header first, as the casts below
    // expect.
    std::vector<uint8_t> copy (bytes, bytes + size);
    const auto time = static_cast<const clap_event_header_t*> (event)->time;
    // Stable: events of one time keep the order they were added in.
    const auto at = std::upper_bound (events.begin(), events.end(), time, [] (uint32_t t, const std::vector<uint8_t>& e) {
        return t < reinterpret_cast<const clap_event_header_t*> (e.data())->time;
    });
    events.insert (at, std::move (copy));
}

static clap_event_header_t header (uint32_t size, uint32_t time, uint16_t type)
{
    clap_event_header_t h {};
    h.size = size;
    h.time = time;
    h.space_id = CLAP_CORE_EVENT_SPACE_ID;
    h.type = type;
    h.flags = 0;
    return h;
}

void EventList::note (uint16_t type, uint32_t time, int32_t id, int16_t key, int16_t channel, double velocity)
{
    clap_event_note e {};
    e.header = header (sizeof (e), time, type);
    e.note_id = id;
    e.port_index = 0;
    e.channel = channel;
    e.key = key;
    e.velocity = velocity;
    add (&e, sizeof (e));
}

void EventList::noteOn (uint32_t time, int32_t id, int16_t key, int16_t channel, double velocity)
{
    note (CLAP_EVENT_NOTE_ON, time, id, key, channel, velocity);
}

void EventList::noteOff (uint32_t time, int32_t id, int16_t key, int16_t channel)
{
    note (CLAP_EVENT_NOTE_OFF, time, id, key, channel, 0.0);
}

void EventList::expression (uint32_t time, int32_t id, int16_t key, int16_t channel, clap_note_expression which, double value)
{
    clap_event_note_expression e {};
    e.header = header (sizeof (e), time, CLAP_EVENT_NOTE_EXPRESSION);
    e.expression_id = which;
    e.note_id = id;
    e.port_index = 0;
    e.channel = channel;
    e.key = key;
    e.value = value;
    add (&e, sizeof (e));
}

void EventList::paramValue (uint32_t time, clap_id param, double value)
{
    clap_event_param_value e {};
    e.header = header (sizeof (e), time, CLAP_EVENT_PARAM_VALUE);
    e.param_id = param;
    e.cookie = nullptr;
    // -1 for note id, port, channel and key makes the value apply to every note under CLAP's
    // wildcard rule.
    e.note_id = -1;
    e.port_index = -1;
    e.channel = -1;
    e.key = -1;
    e.value = value;
    add (&e, sizeof (e));
}

void EventList::paramMod (uint32_t time, clap_id param, int32_t noteId, int16_t key, int16_t channel, double amount)
{
    clap_event_param_mod e {};
    e.header = header (sizeof (e), time, CLAP_EVENT_PARAM_MOD);
    e.param_id = param;
    e.cookie = nullptr;
    e.note_id = noteId;
    // The port is 0 when a note id or key is given and -1 otherwise: note id 1 with key -1 gives
    // 0, while all -1 gives -1.
    e.port_index = noteId >= 0 || key >= 0 ? 0 : -1;
    e.channel = channel;
    e.key = key;
    e.amount = amount;
    add (&e, sizeof (e));
}

void EventList::midi (uint32_t time, uint8_t status, uint8_t data1, uint8_t data2)
{
    clap_event_midi e {};
    e.header = header (sizeof (e), time, CLAP_EVENT_MIDI);
    e.port_index = 0;
    e.data[0] = status;
    e.data[1] = data1;
    e.data[2] = data2;
    add (&e, sizeof (e));
}

const clap_input_events* EventList::input()
{
    // The context and callbacks are set again on every call, so the returned list always reads
    // this object; it stays valid only while the events are not changed.
    list.ctx = this;
    list.size = [] (const clap_input_events* l) { return (uint32_t) static_cast<EventList*> (l->ctx)->events.size(); };
    list.get = [] (const clap_input_events* l, uint32_t i) -> const clap_event_header_t* {
        auto& events = static_cast<EventList*> (l->ctx)->events;
        // An out-of-range index gives null.
        return i < events.size() ? reinterpret_cast<const clap_event_header_t*> (events[i].data()) : nullptr;
    };
    return &list;
}

OutputList::OutputList()
{
    // Reserved once; try_push below refuses events rather than grow past this, so taking events
    // never reallocates on the audio thread.
    bytes.reserve (reservedBytes);
    starts.reserve (reservedEvents);
    list.ctx = this;
    list.try_push = [] (const clap_output_events* l, const clap_event_header_t* e) {
        auto& me = *static_cast<OutputList*> (l->ctx);
        // Aligned for the largest event member.
        const size_t at = (me.bytes.size() + 7) & ~(size_t) 7;
        // Returns false when either the reserved bytes or the reserved event slots would be
        // exceeded, so resize below stays within capacity.
        if (at + e->size > me.bytes.capacity() || me.starts.size() == me.starts.capacity())
            return false;
        me.bytes.resize (at + e->size);
        std::memcpy (me.bytes.data() + at, e, e->size);
        me.starts.push_back (at);
        return true;
    };
}

clap_event_transport Transport::event (double sampleRate) const
{
    clap_event_transport t {};
    t.header = header (sizeof (t), 0, CLAP_EVENT_TRANSPORT);
    t.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_SECONDS_TIMELINE
            | CLAP_TRANSPORT_HAS_TIME_SIGNATURE | (playing ? CLAP_TRANSPORT_IS_PLAYING : 0);
    // Beats are stored in fixed point: the ppq times the factor, rounded.
    t.song_pos_beats = (clap_beattime) std::llround (ppq * (double) CLAP_BEATTIME_FACTOR);
    // Seconds are beats times 60 over the tempo: ppq 4 at 128 bpm gives 1.875 s before the factor.
    t.song_pos_seconds = (clap_sectime) std::llround (ppq * 60.0 / bpm * (double) CLAP_SECTIME_FACTOR);
    t.tempo = bpm;
    t.tempo_inc = 0.0;
    // Assumes 4/4: ppq 9.5 gives a bar start at beat 8 and bar number 2.
    const double bar = std::floor (ppq / 4.0) * 4.0;
    t.bar_start = (clap_beattime) std::llround (bar * (double) CLAP_BEATTIME_FACTOR);
    t.bar_number = (int32_t) (bar / 4.0);
    t.tsig_num = 4;
    t.tsig_denom = 4;
    juce::ignoreUnused (sampleRate);
    return t;
}

//==============================================================================
Instance::Instance (Host& h) : host (h)
{
    auto* f = factory();
    // No factory or no plug-ins leaves plugin null.
    if (f == nullptr || f->get_plugin_count (f) < 1)
        return;
    const auto* descriptor = f->get_plugin_descriptor (f, 0);
    // Always the first descriptor.
    plugin = f->create_plugin (f, host.clapHost(), descriptor->id);
    if (plugin != nullptr && ! plugin->init (plugin))
    {
        // A plug-in whose init fails is destroyed at once, so ok() is false.
        plugin->destroy (plugin);
        plugin = nullptr;
    }
}

Instance::~Instance()
{
    if (plugin == nullptr)
        return;
    // An active plug-in is deactivated, and stopped on the audio thread, before destroy.
    deactivate();
    plugin->destroy (plugin);
}

bool Instance::activate (double sampleRate, uint32_t maxFrames)
{
    // Activating again first deactivates, so processing restarts cleanly.
    deactivate();
    // The flag brackets only the plug-in's activate(), for the latency.changed check.
    host.activating = true;
    active = plugin->activate (plugin, sampleRate, 1, maxFrames);
    host.activating = false;
    // The rate is 0 when activation failed.
    rate = active ? sampleRate : 0.0;
    // The scratch buffers hold maxFrames, and process() refuses longer blocks.
    outLeft.assign (maxFrames, 0.0f);
    outRight.assign (maxFrames, 0.0f);
    return active;
}

void Instance::deactivate()
{
    if (! active)
        return;
    if (processing)
        host.audioThread.run ([this] { plugin->stop_processing (plugin); });
    processing = false;
    plugin->deactivate (plugin);
    active = false;
}

clap_process_status Instance::process (uint32_t frames, EventList& in, OutputList& out, const Transport* transport)
{
    clap_process_status status = CLAP_PROCESS_ERROR;
    // A block longer than the buffers returns an error without touching the plug-in or the output.
    if (frames > outLeft.size())
        return status;
    // Built before the job so that it lives in this frame, which outlasts run().
    const auto transportEvent = transport != nullptr ? transport->event (rate) : clap_event_transport {};
    const auto* inputs = in.input();
    host.audioThread.run ([&] {
        // Processing starts lazily on the first block after activation.
        if (! processing)
            processing = plugin->start_processing (plugin);
        float* channels[2] = { outLeft.data(), outRight.data() };
        clap_audio_buffer output {};
        output.data32 = channels;
        output.channel_count = 2;
        clap_process p {};
        p.steady_time = -1;
        p.frames_count = frames;
        p.transport = transport != nullptr ? &transportEvent : nullptr;
        p.audio_inputs = nullptr;
        p.audio_inputs_count = 0;
        p.audio_outputs = &output;
        p.audio_outputs_count = 1;
        p.in_events = inputs;
        p.out_events = out.output();
        // Only allocations on the audio thread during the plug-in's process call are counted, not
        // the setup around it.
        allocations::begin();
        status = plugin->process (plugin, &p);
        allocationsInProcess += allocations::end();
    });
    // Only the frames of this block are appended, not the whole scratch buffer.
    left.insert (left.end(), outLeft.begin(), outLeft.begin() + frames);
    right.insert (right.end(), outRight.begin(), outRight.begin() + frames);
    return status;
}

void Instance::flush (EventList& in, OutputList& out)
{
    auto* params = extension<clap_plugin_params> (CLAP_EXT_PARAMS);
    const auto* inputs = in.input();
    // An active plug-in flushes on the audio thread, an inactive one on the calling (main) thread.
    if (active)
        host.audioThread.run ([&] { params->flush (plugin, inputs, out.output()); });
    else
        params->flush (plugin, inputs, out.output());
}

void Instance::idle()
{
    // Each timer still in the host's list gets one on_timer call.
    if (auto* timers = extension<clap_plugin_timer_support> (CLAP_EXT_TIMER_SUPPORT))
        for (auto id : host.timers)
            timers->on_timer (plugin, id);
    // exchange clears the flag, so each request yields one on_main_thread call.
    if (host.callbackRequested.exchange (false))
        plugin->on_main_thread (plugin);
}

uint32_t Instance::paramCount() const
{
    return extension<clap_plugin_params> (CLAP_EXT_PARAMS)->count (plugin);
}

clap_param_info Instance::paramInfo (uint32_t index) const
{
    clap_param_info info {};
    extension<clap_plugin_params> (CLAP_EXT_PARAMS)->get_info (plugin, index, &info);
    return info;
}

clap_id Instance::paramId (const char* name) const
{
    // A linear scan returning the first parameter with that exact name; no match gives
    // CLAP_INVALID_ID.
    for (uint32_t i = 0; i < paramCount(); ++i)
        if (const auto info = paramInfo (i); std::strcmp (info.name, name) == 0)
            return info.id;
    return CLAP_INVALID_ID;
}

double Instance::paramValue (clap_id id) const
{
    // NaN is returned if get_value leaves the value unwritten.
    double value = std::nan ("");
    extension<clap_plugin_params> (CLAP_EXT_PARAMS)->get_value (plugin, id, &value);
    return value;
}

std::string Instance::paramText (clap_id id, double value) const
{
    // Zero-filled, so a conversion that writes nothing gives an empty string.
    char text[256] {};
    extension<clap_plugin_params> (CLAP_EXT_PARAMS)->value_to_text (plugin, id, value, text, sizeof (text));
    return text;
}

std::vector<uint8_t> Instance::saveState() const
{
    std::vector<uint8_t> data;
    clap_ostream stream {};
    stream.ctx = &data;
    stream.write = [] (const clap_ostream* s, const void* buffer, uint64_t size) -> int64_t {
        auto& d = *static_cast<std::vector<uint8_t>*> (s->ctx);
        // A stream that takes a little at a time, as some hosts' do.
        const auto n = std::min<uint64_t> (size, 1000);
        d.insert (d.end(), static_cast<const uint8_t*> (buffer), static_cast<const uint8_t*> (buffer) + n);
        return (int64_t) n;
    };
    if (! extension<clap_plugin_state> (CLAP_EXT_STATE)->save (plugin, &stream))
        data.clear();
    return data;
}

bool Instance::loadState (const void* data, size_t size)
{
    struct Reader
    {
        const uint8_t* data;
        size_t size, at;
    } reader { static_cast<const uint8_t*> (data), size, 0 };
    clap_istream stream {};
    stream.ctx = &reader;
    stream.read = [] (const clap_istream* s, void* buffer, uint64_t want) -> int64_t {
        auto& r = *static_cast<Reader*> (s->ctx);
        // Gives at most 700 bytes per read; at the end of the data it returns 0.
        const auto n = std::min<uint64_t> ({ want, (uint64_t) (r.size - r.at), 700 });
        std::memcpy (buffer, r.data + r.at, (size_t) n);
        r.at += (size_t) n;
        return (int64_t) n;
    };
    return extension<clap_plugin_state> (CLAP_EXT_STATE)->load (plugin, &stream);
}
} // namespace claptest
