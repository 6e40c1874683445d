// processBlock allocates nothing once prepared: this test binary replaces the global operator
// new and counts the calls made on the audio thread (here, the test's own thread) while it runs.
#include "AllocationCounter.h"
#include "ProcessorFixture.h"
#include "sequencer/SequencerModel.h"
#include "sequencer/SessionStepScope.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

namespace
{
// Only allocations made on a thread that has set this flag are counted, so the message thread and
// any helper threads can allocate freely while the test's own thread is being measured.
thread_local bool countingOnThisThread = false;
std::atomic<long> allocations { 0 };

// Kept out of line, with a volatile asm body the optimizer may not drop, so every counted
// allocation passes through this one function.
__attribute__((noinline)) void allocationSeen() noexcept { asm volatile (""); }
inline void noteAllocation() noexcept
{
    // The flag is tested before anything else, so allocations on threads that are not counting
    // cost only this check.
    if (countingOnThisThread)
    {
        // Relaxed ordering is enough: the value is only a tally, read after counting stops.
        allocations.fetch_add (1, std::memory_order_relaxed);
        allocationSeen();
    }
}
}

// The tally is shared by all threads, but begin and end only set the calling thread's flag, so a
// thread must call end itself to stop counting.
void allocationcounter::reset() noexcept { allocations = 0; }
void allocationcounter::begin() noexcept { countingOnThisThread = true; }
void allocationcounter::end() noexcept { countingOnThisThread = false; }
long allocationcounter::total() noexcept { return allocations.load(); }

// JUCE's containers allocate with malloc and realloc, the standard library with operator new:
// count them all by wrapping glibc's allocator. ThreadSanitizer needs its own allocator, so its
// build (which runs only the thread tests) counts nothing.
#ifndef __SANITIZE_THREAD__
extern "C"
{
// glibc's internal allocator entry points: the wrappers below forward to these, since calling
// malloc from inside malloc would recurse into the wrapper.
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);

// Defining malloc in the program replaces libc's, so JUCE's malloc and realloc calls and the
// standard library's operator new all land here.
void* malloc (std::size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}
void* calloc (std::size_t count, std::size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}
void* realloc (void* p, std::size_t size)
{
    noteAllocation();
    return __libc_realloc (p, size);
}
void* memalign (std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}
// Goes through memalign, so one aligned allocation counts once, not twice.
void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    return memalign (alignment, size);
}
// Writes *out even when the allocation fails, and reports that failure as ENOMEM, or 0 on success.
int posix_memalign (void** out, std::size_t alignment, std::size_t size)
{
    *out = memalign (alignment, size);
    return *out != nullptr ? 0 : ENOMEM;
}
// Frees are not counted: only acquiring memory on the audio thread is measured.
void free (void* p)
{
    __libc_free (p);
}
}

// Every form of new funnels into malloc, so each is counted exactly once there. A zero-byte
// request asks for 1 byte, because new must return a distinct non-null pointer, and a null from
// malloc becomes std::bad_alloc.
void* operator new (std::size_t size)
{
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size) { return operator new (size); }
// The nothrow forms hand a null from malloc straight back instead of throwing.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
// Every delete ends in free, matching the malloc behind every new.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
#endif

namespace
{
// Each test first plays warm-up blocks whose counts are thrown away, then sums the counts of the
// measured blocks and expects zero.
class Allocation : public ProcessorFixture
{
protected:
    // Everything on: unison, every effect, the global chain, the master stages.
    void loadBusyPatch()
    {
        // Sets as many parameters as possible to values that engage their processing, so code that
        // allocates on first use is reached during warm-up rather than going unexercised.
        setParam (ParamIDs::osc1Wave, 1.0f);
        setParam (ParamIDs::osc2Wave, 6.0f);
        setParam (ParamIDs::unisonCount, 8.0f);
        setParam (ParamIDs::unisonDetune, 20.0f);
        setParam (ParamIDs::cutoff, 1200.0f);
        setParam (ParamIDs::filtEnvAmt, 24.0f);
        setParam (ParamIDs::lfoTarget, 2.0f);
        setParam (ParamIDs::lfoDepth, 0.5f);
        setParam (ParamIDs::modDepth, 0.5f);
        setParam (ParamIDs::fxEnabled, 1.0f);
        setParam (ParamIDs::fxLow, 0.5f);
        setParam (ParamIDs::delayMix, 0.3f);
        setParam (ParamIDs::chorusMix, 0.5f);
        setParam (ParamIDs::eqLow, 3.0f);
        setParam (ParamIDs::eqLowPass, 30.0f);
        setParam (ParamIDs::eqHighPass, 20.0f);
        setParam (ParamIDs::monoLowBand, 50.0f);

        // Every FX-web effect is enabled with the same settings, and the distortion runs 4x
        // oversampled.
        FxSnapshot fx;
        for (auto& e : fx.effects)
            e = { true, 0.8f, 0.2f, 7.0f };
        fx.distortionOversample4x = true;
        processor->setFxSnapshot (fx);

        processor->switches.deClickOn = true;
        processor->switches.safeOn = true;
        processor->switches.deZipOn = true;
        processor->switches.limiterMode = 2;
    }

    long countedRun (juce::MidiBuffer& midi, int numSamples = blockSize)
    {
        // The buffer is made before counting starts, so only allocations inside processBlock are
        // counted. The tally is reset on each call, so the return value covers this one block.
        juce::AudioBuffer<float> buffer (2, numSamples);
        allocations = 0;
        countingOnThisThread = true;
        processor->processBlock (buffer, midi);
        countingOnThisThread = false;
        EXPECT_TRUE (testsupport::allFinite (buffer));
        return allocations.load();
    }
};

// Without this check, a zero total could just mean the wrappers never saw any allocation.
TEST_F (Allocation, TheCounterSeesAllocationsInsideTheLibraries)
{
    // A MIDI buffer without reserved room grows inside JUCE's own code.
    juce::MidiBuffer unreserved;
    allocations = 0;
    countingOnThisThread = true;
    unreserved.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    countingOnThisThread = false;
    EXPECT_GE (allocations.load(), 1);
}

TEST_F (Allocation, ProcessBlockAllocatesNothingWhilePlaying)
{
    loadBusyPatch();
    juce::MidiBuffer midi;
    // The processor can write events into this same buffer, so room is reserved in advance;
    // otherwise the buffer could grow inside the counted call.
    midi.ensureSize (4096);
    for (int b = 0; b < 20; ++b)
        countedRun (midi); // let prepare-time lazies settle

    long total = 0;
    // Nine notes start every ten blocks (b = 0, 10, …) at offsets 0 to 56 and stop five blocks
    // later. The pitch wheel reaches 4096 + 40 * 199 = 12056 at most, inside the 14-bit range.
    for (int b = 0; b < 200; ++b)
    {
        midi.clear();
        if (b % 10 == 0)
            for (int n = 0; n < 9; ++n) // one more than the pool: stealing too
                midi.addEvent (juce::MidiMessage::noteOn (1, 36 + 5 * n, (juce::uint8) 100), n * 7);
        if (b % 10 == 5)
            for (int n = 0; n < 9; ++n)
                midi.addEvent (juce::MidiMessage::noteOff (1, 36 + 5 * n), n);
        midi.addEvent (juce::MidiMessage::pitchWheel (1, 4096 + 40 * b), 3);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, b % 128), 4);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 91, b % 128), 5);
        for (int c = 0; c < 6; ++c)
            midi.addEvent (juce::MidiMessage::midiClock(), 10 * c);
        // Oversampling is switched on and the limiter is turned off partway through, so the
        // counted blocks that follow run on the reconfigured paths.
        if (b == 100)
            processor->requestOversample (true);
        if (b == 150)
            processor->switches.limiterMode = 0;
        processor->sequencerLink.clickRequest = (b % 50 == 0);
        total += countedRun (midi);
    }
    EXPECT_EQ (total, 0);
}

TEST_F (Allocation, SequencerModeAndKeyboardNotesAllocateNothing)
{
    loadBusyPatch();
    // Mode 1 sends the incoming notes to the sequencer, and the keyboard state adds notes on
    // channel 16 from outside the MIDI buffer.
    processor->sequencerLink.noteInputMode = 1;
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    for (int b = 0; b < 20; ++b)
        countedRun (midi);

    long total = 0;
    for (int b = 0; b < 100; ++b)
    {
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, 60 + b % 4, (juce::uint8) 100), 0);
        midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 1);
        if (b % 8 == 0)
            processor->getKeyboardState().noteOn (16, 40 + b % 12, 0.9f);
        if (b % 8 == 4)
            processor->getKeyboardState().allNotesOff (16);
        total += countedRun (midi);
    }
    EXPECT_EQ (total, 0);
}

TEST_F (Allocation, ADenseBlockOfPitchBendsIn2xAllocatesNothing)
{
    loadBusyPatch();
    processor->requestOversample (true);
    juce::MidiBuffer midi;
    // 512 bends plus a note would outgrow the 4096 reserved in the other tests. The largest value,
    // 511 * 32 + 3 = 16355, stays below 16384.
    midi.ensureSize (16384);
    for (int b = 0; b < 20; ++b)
        countedRun (midi);

    long total = 0;
    for (int b = 0; b < 4; ++b)
    {
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, 40 + b, (juce::uint8) 100), 0);
        for (int i = 0; i < blockSize; ++i) // one bend on every sample
            midi.addEvent (juce::MidiMessage::pitchWheel (1, (i * 32 + b) % 16384), i);
        total += countedRun (midi);
    }
    EXPECT_EQ (total, 0);
}

TEST_F (Allocation, APlayingPatternWithEveryBehaviourEchoesRampsAndStepSoundsAllocatesNothing)
{
    loadBusyPatch();
    setParam (ParamIDs::midiDelay, 100.0f);
    auto& model = processor->getSequencerModel();
    model.setInputMode (1);

    SeqBank bank;
    const int behaviours[] { StepBehaviour::normal, StepBehaviour::shift, StepBehaviour::stutter, StepBehaviour::snag,
                             StepBehaviour::skip };
    // Steps cycle through the five behaviours, with stutter counts from 2 to 8, and fill two ramp
    // slots i and i+2 apart. The map entries are written here, outside the counted calls.
    for (int i = 0; i < numSeqSteps; ++i)
    {
        auto& step = bank.steps[(size_t) i];
        step.note = 36 + i;
        step.active = true;
        step.behaviour = behaviours[i % 5];
        step.stutterCount = 2 + i % 7;
        step.ramps[(size_t) (i % StepRamp::count)] = { 0, 100, 1.0f, true };
        step.ramps[(size_t) ((i + 2) % StepRamp::count)] = { 90, 10, 0.5f, true };
        step.recordedValues["cutoff"] = 0.2f + 0.04f * (float) i;
        step.recordedValues["resonance"] = 0.1f * (float) (i % 8);
    }
    model.setBank (0, bank);

    // Step sounds: capture a few steps as they play.
    model.toggleSoundCapture();
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    for (int b = 0; b < 40; ++b)
        countedRun (midi);
    model.timerTick();
    model.toggleSoundCapture();
    ASSERT_TRUE (model.anyPadHasStepSound());
    ASSERT_TRUE (processor->getStepPlayer().isPlaying());

    long total = 0;
    for (int b = 0; b < 400; ++b)
    {
        // At blocks 25, 75, 125 and so on, an edit from outside the audio thread has to reach the
        // playing pattern.
        if (b % 50 == 25)
            model.setStepVelocity (b % numSeqSteps, 50 + b % 50);   // an edit reaches the player
        // The sequencer is stopped at block 200 and restarted ten blocks later, so the counted
        // blocks include a restart.
        if (b == 200)
            model.stopSequencer();
        if (b == 210)
            model.startSequencer();
        total += countedRun (midi);
    }
    EXPECT_EQ (total, 0);
}

TEST_F (Allocation, NotesOutToTheHostAllocateNothingAcrossChannelChangesAndBypass)
{
    // Every step sends a note out; the channel changes, the output goes off and on, and the
    // host bypasses the plug-in now and then, each ending the notes sent.
    loadBusyPatch();
    auto& model = processor->getSequencerModel();
    model.setInputMode (1);
    for (int i = 0; i < numSeqSteps; ++i)
    {
        model.setStepNote (i, 40 + i);
        model.setStepActive (i, true);
        if (i % 3 == 0)
            model.setStepBehaviour (i, StepBehaviour::snag);
    }
    model.setNoteDivision (3);   // "1/32": a note or two in most blocks
    model.startSequencer();
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    for (int b = 0; b < 20; ++b)
        countedRun (midi);

    long total = 0;
    for (int b = 0; b < 300; ++b)
    {
        // The channel changes to 1 + b % 16, so block 10 uses channel 11 and block 50 uses channel
        // 3; channel 0 at blocks 30, 70 and so on switches the output off.
        if (b % 40 == 10)
            model.setMidiOutChannel (1 + b % 16);
        if (b % 40 == 30)
            model.setMidiOutChannel (0);
        midi.clear();
        // Blocks 45, 95 and so on go through the bypass path, counted the same way, and skip the
        // normal run.
        if (b % 50 == 45)
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            allocations = 0;
            countingOnThisThread = true;
            processor->processBlockBypassed (buffer, midi);
            countingOnThisThread = false;
            total += allocations.load();
            continue;
        }
        total += countedRun (midi);
    }
    EXPECT_EQ (total, 0);
}
TEST_F (Allocation, UndoAndRedoBesidePlayingAudioAllocateNothingThere)
{
    // The window's edits, a load and their undo and redo on the message thread between the
    // blocks of a playing pattern: parameters, the pattern, the FX web and whole sessions
    // reach the audio side through the usual hand-over only.
    loadBusyPatch();
    auto& model = processor->getSequencerModel();
    model.setInputMode (1);
    for (int i = 0; i < numSeqSteps; ++i)
    {
        model.setStepNote (i, 36 + i);
        model.setStepActive (i, true);
    }
    model.startSequencer();
    auto& cutoff = *processor->getParameterTree().getParameter (ParamIDs::cutoff);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    for (int b = 0; b < 20; ++b)
        countedRun (midi);

    long total = 0;
    for (int b = 0; b < 400; ++b)
    {
        // Each 40-block cycle makes three edits (a parameter gesture, a tool button, an FX-web
        // change) and one session load. It then undoes three times and redoes twice, so every
        // cycle ends one step back.
        switch (b % 40)
        {
            case 5:
                cutoff.beginChangeGesture();
                model.beginParameterGesture (ParamIDs::cutoff, false);
                cutoff.setValueNotifyingHost ((float) (b % 7) / 7.0f);
                model.endParameterGesture (ParamIDs::cutoff);
                cutoff.endChangeGesture();
                break;
            case 10: model.toolButtonClicked (SequencerModel::ToolButton::noteRan); break;
            case 15:
            {
                auto fx = model.getFxMirror();
                fx.enabled[(size_t) (b % 12)] = ! fx.enabled[(size_t) (b % 12)];
                const SequencerModel::ScopedEdit edit (model, "FX web");
                model.setFxMirror (fx);
                model.pushFxMirrorToEngine();
                break;
            }
            case 20:
            {
                const SessionStepScope step (model, "Load Scene 1");
                auto session = model.captureSession();
                session.setParameter (ParamIDs::resonance, (float) (b % 7) / 7.0f);
                // Integer division: block 20 sets 102 BPM, block 380 sets 138.
                session.sequencer.bpm = 100.0 + b / 10;
                model.replaceSession (session);
                break;
            }
            case 25: case 27: case 29: model.undo(); break;
            case 31: case 33: model.redo(); break;
            default: break;
        }
        // What the sequencer sent out comes back as the host's MIDI unless cleared.
        midi.clear();
        total += countedRun (midi);
    }
    EXPECT_TRUE (processor->getStepPlayer().isPlaying());
    // Over ten cycles the history has to keep building up, which shows the edits were really
    // recorded rather than skipped.
    EXPECT_GT (model.getHistory().numUndo() + model.getHistory().numRedo(), 20);
    EXPECT_EQ (total, 0);
}
}
