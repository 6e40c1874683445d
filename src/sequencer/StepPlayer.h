#pragma once

#include "sequencer/LatestSnapshot.h"
#include "sequencer/PlayerPattern.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <random>

// What the step player emits for one block, with sample offsets inside the block. Fixed
// capacity: the audio thread never allocates.
struct PlayerEvents
{
    enum class Type : std::uint8_t
    {
        noteOn,        // note, velocity; voices take the note's shape first
        noteOff,       // note
        shape,         // the shape a step gives its note: values[0..4] = attack, decay, sustain, release, pan
        shapeField,    // one field of a note's shape moves (a ramp): field, value
        click          // a count-in click starts here
    };

    struct Event
    {
        Type type = Type::noteOn;
        int offset = 0;
        int note = 0;
        float velocity = 0.0f;
        int field = 0;                       // 0 attack, 1 decay, 2 sustain, 3 release, 4 pan
        std::array<float, 5> values {};      // normalised parameter values (pan: (pan + 1) / 2)
    };

    static constexpr int panField = 4;
    static constexpr int capacity = 1024;
    static constexpr int writeCapacity = 256;

    std::array<Event, capacity> events {};
    int numEvents = 0;
    std::array<PlayerParamWrite, writeCapacity> writes {};
    int numWrites = 0;
    int dropped = 0;
    // Where the notes go out to the host this block: MIDI channel 1..16, 0 for none.
    int midiOutChannel = 0;
    // Samples this block's notes are played early to sound with the host's own notes (latency
    // alignment): they go out to the host this much later, when they sound.
    int alignedBy = 0;

    void clear() noexcept { numEvents = numWrites = dropped = 0; }
    void add (const Event& e) noexcept
    {
        if (numEvents < capacity)
            events[(size_t) numEvents++] = e;
        else
            ++dropped;
    }
};

// The transport as the host reports it for one block.
struct PlayerTiming
{
    static constexpr int maxClockTicks = 256;

    int numSamples = 0;
    double sampleRate = 44100.0;
    bool hasHostTempo = false;     // the play head gave a tempo
    double hostBpm = 0.0;
    bool hasHostPosition = false;  // the play head gave a position in quarter notes
    double hostPpq = 0.0;
    bool hostPpqExact = false;     // taken from the host's sample position, not rounded to its ticks
    bool hostPlaying = false;
    // The host's loop, when it reports one (quarter notes).
    bool hostLooping = false;
    double loopStartPpq = 0.0, loopEndPpq = 0.0;
    int latencySamples = 0;        // what the plug-in reports to the host
    float midiDelayAmount = 0.0f;  // "midiDelay" in its own units, 0..100

    // MIDI clock messages of this block, at their offsets.
    int numClockTicks = 0;
    std::array<int, maxClockTicks> clockTicks {};
    int midiStartAt = -1;          // Start or Continue
    int midiStopAt = -1;
    bool midiClockBpmFresh = false;
    double midiClockBpm = 120.0;
};

// A note the player sent, at its sample since the player was prepared.
struct PlayedNote
{
    juce::int64 sample = 0;
    bool isNoteOn = true;
    int note = 0;
    float velocity = 0.0f;
    // Samples the note went out early to sound with the host's own notes (latency alignment):
    // sample + alignedBy is where it lies on the host's timeline.
    int alignedBy = 0;
};

// What happened at a step, for the model's recorder, sound capture and pad highlight.
struct StepReport
{
    enum class Kind : std::uint8_t { step, countIn, countInFinished, recorded, recordingFinished, stopped, started };
    Kind kind = Kind::step;
    int step = 0;
    int bank = 0;
    juce::int64 sample = 0;
};

// The step sequencer's clock and step playback on the audio thread. Steps sit on an exact
// grid of fractional step lengths (or on the host's quarter-note position with "DAW" on), and
// every note, gate, repeat, echo and ramp of a step is placed at its own sample.
// The message thread talks to it only through publish() and send(); it reads back the atomics
// and drains the two report queues. Nothing here allocates or locks once constructed.
class StepPlayer
{
public:
    enum class Command : std::uint8_t { start, stop, startCountIn, cancelRecording };

    StepPlayer();

    // Message thread, while audio is stopped (prepareToPlay): forgets everything scheduled.
    void prepare (double sampleRate) noexcept;
    void seedRandom (std::uint32_t seed) noexcept { random.seed (seed); }

    // Message thread. The newest published pattern takes effect at the next step (at once while
    // stopped). A command is refused only when 32 are waiting (no block ran for a while).
    void publish (const PlayerPattern& pattern) { patterns.write (pattern); }
    bool send (Command command) noexcept;

    // Audio thread: host notes C4..D#4 in SEQ mode, and their note-offs.
    void requestBank (int bank, int offset) noexcept;
    void requestStop (int offset) noexcept;

    // Audio thread: runs one block.
    void process (const PlayerTiming& timing, PlayerEvents& out) noexcept;

    // True when nothing sounds or waits: stopped, no sequencer note held, nothing scheduled.
    bool isSilent() const noexcept { return silent.load (std::memory_order_relaxed); }

    // Any thread.
    bool isPlaying() const noexcept { return playingFlag.load (std::memory_order_relaxed); }
    int getCurrentStep() const noexcept { return stepFlag.load (std::memory_order_relaxed); }
    int getCurrentBank() const noexcept { return bankFlag.load (std::memory_order_relaxed); }
    int getBankLoopPosition() const noexcept { return bankLoopFlag.load (std::memory_order_relaxed); }
    double getTempo() const noexcept { return tempoFlag.load (std::memory_order_relaxed); }
    bool isFollowingHost() const noexcept { return hostGridFlag.load (std::memory_order_relaxed); }

    // Message thread. The flags lag the reports, and both lag a command the audio thread has not
    // taken yet: they say more than the reports only when reports were dropped and nothing waits.
    bool hasCommandsWaiting() const noexcept { return commandsTakenFlag.load (std::memory_order_acquire) != commandsSent; }
    std::uint32_t getReportsDropped() const noexcept { return reportsDroppedFlag.load (std::memory_order_acquire); }

    // Message thread: read what the audio thread reported. Returns how many were read.
    int readNotes (PlayedNote* dest, int maxCount) noexcept;
    int readReports (StepReport* dest, int maxCount) noexcept;

    static constexpr int rampIntervalMs = 15;
    static constexpr int recordingStopDelayMs = 50;
    // Hosts round the position they report (Ardour to 1/1920 of a beat): a difference from the
    // running grid up to this much is rounding, not a move of the transport.
    static constexpr double steadyTolerancePpq = 1.0 / 960.0;

private:
    struct Pending
    {
        enum class Type : std::uint8_t { noteOn, noteOff, rampValue, stop };
        Type type = Type::noteOn;
        juce::int64 at = 0;
        int note = 0;
        float velocity = 0.0f;
        // ramps
        int field = 0;
        int index = 0, count = 0;
        double x0 = 0.0, x1 = 0.0;
        double intervalSamples = 0.0;
        juce::int64 origin = 0;
    };

    static constexpr int maxPending = 512;
    static constexpr int commandQueueSize = 32;
    static constexpr int noteQueueSize = 8192;
    static constexpr int reportQueueSize = 1024;

    // Handover queues
    LatestSnapshot<PlayerPattern> patterns;
    juce::AbstractFifo commandFifo { commandQueueSize };
    std::array<Command, commandQueueSize> commandSlots {};
    std::uint32_t commandsSent = 0;       // message thread
    juce::AbstractFifo noteFifo { noteQueueSize };
    std::array<PlayedNote, noteQueueSize> noteSlots {};
    juce::AbstractFifo reportFifo { reportQueueSize };
    std::array<StepReport, reportQueueSize> reportSlots {};

    // Audio-thread state
    PlayerPattern pattern;
    PlayerPattern incoming;
    bool hasIncoming = false;
    std::uint32_t appliedBankSelection = 0;
    double sampleRate = 44100.0;
    juce::int64 blockStart = 0;
    PlayerEvents* out = nullptr;
    double tempo = 120.0;
    float currentMidiDelay = 0.0f;
    bool releaseHeld = false;             // after a re-prepare

    bool playing = false;
    bool hostGrid = false;               // steps follow the host's position
    bool lastHostPlaying = false;
    bool lastDawSync = false;
    juce::int64 lastGridStep = -1;
    // Internal grid: the next step's exact sample as a start plus a count of equal steps, so no
    // rounding accumulates over a long run.
    struct ExactGrid
    {
        double origin = 0.0, length = 0.0;
        juce::int64 count = 0;
        double next() const noexcept { return origin + (double) count * length; }
        void reset (double at) noexcept
        {
            origin = at;
            count = 0;
        }
        void advance (double stepLength) noexcept
        {
            if (stepLength != length)
            {
                origin = next();
                count = 0;
                length = stepLength;
            }
            ++count;
        }
    };
    ExactGrid anchor;
    bool anchorValid = false;
    juce::int64 lastStepAt = -1;         // sample of the last step triggered

    // Host grid: a position (quarter notes, latency shift included) at a sample, from which the
    // grid runs on by the host's tempo, and what it was computed with.
    double gridAnchorPpq = 0.0;
    juce::int64 gridAnchorSample = 0;
    bool gridValid = false;
    double gridTempo = 0.0, gridFactor = 0.0;
    int gridShift = 0;
    int alignShift = 0;                  // this block's latency shift, in samples
    bool joinPending = false;            // a start or join: a step just passed still plays
    bool joinFromInternal = false;       // ... and the internal clock played until now
    int midiOutChannel = 1;

    int currentBank = 0;
    int currentStep = 0;
    int previousStep = -1;
    int bankLoopPosition = 0;
    int loopsSinceAdvance = 0;
    int lastNote = -1;
    int clockTicks = 0;
    bool clockStartPending = false;
    int requestedBank = -1, requestedBankAt = 0;
    int stopRequestAt = -1;

    enum class Recorder : std::uint8_t { idle, countingIn, recording };
    Recorder recorder = Recorder::idle;
    int recorderSteps = 0;

    std::array<bool, 128> held {};
    int numHeld = 0; // of `held`
    std::array<Pending, maxPending> pending {};
    int numPending = 0;
    std::mt19937 random;

    std::atomic<bool> playingFlag { false }, silent { true }, hostGridFlag { false };
    std::atomic<int> stepFlag { 0 }, bankFlag { 0 }, bankLoopFlag { 0 };
    std::atomic<double> tempoFlag { 120.0 };
    std::uint32_t commandsTaken = 0, reportsDropped = 0;
    std::atomic<std::uint32_t> commandsTakenFlag { 0 }, reportsDroppedFlag { 0 };

    // Block work
    void takeCommands (const PlayerTiming& timing) noexcept;
    void takePattern() noexcept;
    void applyIncoming() noexcept;
    void followHostTransport (const PlayerTiming& timing) noexcept;
    void runInternalGrid (const PlayerTiming& timing) noexcept;
    void runHostGrid (const PlayerTiming& timing) noexcept;
    // Plays the grid steps of the positions from `from` (at `fromOffset` samples into the block).
    void playHostSteps (double from, double fromOffset, double ppqPerSample, double factor, int n,
                        bool continueFromLast, int passedSamples, double stopBeforePpq) noexcept;
    void runMidiClock (const PlayerTiming& timing) noexcept;
    void handleBankRequest (int offset) noexcept;
    void emitDue (juce::int64 before) noexcept;

    // Transport
    void start (juce::int64 at, bool triggerNow) noexcept;
    void stop (juce::int64 at) noexcept;
    void resetBankLoopStart() noexcept;
    void advance (juce::int64 at) noexcept;
    void jumpTo (juce::int64 gridStep, juce::int64 at) noexcept;
    void trigger (int step, juce::int64 at) noexcept;
    bool autoAdvanceDue() noexcept;
    int loopLengthOf (int bank) const noexcept;
    int clampedLoopLength() const noexcept { return loopLengthOf (currentBank); }

    // Step planning
    void planNotes (const PlayerStep& s, int step, juce::int64 at, double sixteenthMs) noexcept;
    void planEchoes (int note, float velocity, juce::int64 at, double sixteenthMs) noexcept;
    void planRamp (const OverTimeRamp& ramp, int field, int note, juce::int64 at, int spanMs) noexcept;
    int distanceToNext (int step, int excludedBehaviour) const noexcept;
    juce::int64 msToSamples (double ms) const noexcept;

    // Output
    void schedule (const Pending& p) noexcept;
    void noteOn (juce::int64 at, int note, float velocity) noexcept;
    void noteOff (juce::int64 at, int note) noexcept;
    void allNotesOff (juce::int64 at) noexcept;
    void emit (PlayerEvents::Event e, juce::int64 at) noexcept;
    void report (StepReport::Kind kind, int step, juce::int64 at) noexcept;
    void publishFlags() noexcept;
};
