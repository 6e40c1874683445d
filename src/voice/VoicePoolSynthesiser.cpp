/*
 * Extends juce::Synthesiser in three places. It steals voices from a fixed array. It routes SysEx
 * step-shape and note-value messages to the pool's shared table and note context. It renders in
 * spans: every voice runs up to its filter, the filter lanes they leave are grouped and run
 * together, then every voice finishes in pool order. A tag from a tag-next-note event must be
 * followed at once by its matching note-on. Any other MIDI event, the end of that note-on's
 * handling, or the start of rendering logs the tag as an ended note instead. handleMidiEvent
 * re-attaches the table and context whenever the pool's size has changed.
 */
#include "voice/VoicePoolSynthesiser.h"
#include "voice/Voice.h"

#include <algorithm>
#include <array>

juce::SynthesiserVoice* VoicePoolSynthesiser::findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                                                int midiNoteNumber) const
{
    // Above 16 voices the fixed array cannot hold them, so the framework's allocating version
    // takes over.
    if (voices.size() > maxStealableVoices)
        return juce::Synthesiser::findVoiceToSteal (soundToPlay, midiChannel, midiNoteNumber);

    // Same rule as the framework: the oldest voice goes first, and the lowest and highest held
    // notes are protected unless nothing else is left.
    std::array<juce::SynthesiserVoice*, maxStealableVoices> usable {};
    int count = 0;
    juce::SynthesiserVoice* low = nullptr;
    juce::SynthesiserVoice* top = nullptr;

    for (auto* voice : voices)
    {
        if (! voice->canPlaySound (soundToPlay))
            continue;
        usable[(size_t) count++] = voice;
        // Only voices still holding their note compete for lowest and highest; released voices are
        // never protected.
        if (! voice->isPlayingButReleased())
        {
            const int note = voice->getCurrentlyPlayingNote();
            if (low == nullptr || note < low->getCurrentlyPlayingNote())
                low = voice;
            if (top == nullptr || note > top->getCurrentlyPlayingNote())
                top = voice;
        }
    }
    // Oldest first, so each pick below returns the oldest voice that fits.
    std::sort (usable.begin(), usable.begin() + count,
               [] (const juce::SynthesiserVoice* a, const juce::SynthesiserVoice* b) { return a->wasStartedBefore (*b); });

    // With one held note, top and low are the same voice; clearing top leaves it protected once,
    // as low.
    if (top == low)
        top = nullptr;

    const auto first = usable.begin();
    const auto last = usable.begin() + count;
    auto pick = [&] (auto&& wanted) -> juce::SynthesiserVoice* {
        const auto found = std::find_if (first, last, wanted);
        return found != last ? *found : nullptr;
    };
    auto unprotected = [&] (const juce::SynthesiserVoice* v) { return v != low && v != top; };

    // A voice already on this note is reused even if it is protected.
    if (auto* v = pick ([&] (auto* v) { return v->getCurrentlyPlayingNote() == midiNoteNumber; }))
        return v;
    // Next come released voices, then voices whose key is up (held by a pedal), then any
    // unprotected voice.
    if (auto* v = pick ([&] (auto* v) { return unprotected (v) && v->isPlayingButReleased(); }))
        return v;
    if (auto* v = pick ([&] (auto* v) { return unprotected (v) && ! v->isKeyDown(); }))
        return v;
    if (auto* v = pick ([&] (auto* v) { return unprotected (v); }))
        return v;
    // Everything left is protected: the highest note goes before the lowest; with no usable voice
    // both are null.
    return top != nullptr ? top : low;
}

// Voices that are not SynthVoice are skipped. Storing the count means handleMidiEvent re-attaches
// only when the pool's size changes.
void VoicePoolSynthesiser::attachShapeTable() noexcept
{
    for (auto* voice : voices)
        if (auto* v = dynamic_cast<SynthVoice*> (voice))
        {
            v->setStepShapeSource (&shapeTable);
            v->setNoteContext (&noteContext);
        }
    voicesWithTable = voices.size();
}

void VoicePoolSynthesiser::handleMidiEvent (const juce::MidiMessage& m)
{
    if (voicesWithTable != voices.size())
        attachShapeTable();

    // Every SysEx message stops here and never reaches the framework; shape events are looked up
    // before note-value events, which are read only when enabled.
    if (m.isSysEx())
    {
        if (const auto* e = shapeEvents != nullptr ? shapeEvents->find (m) : nullptr)
            applyShapeEvent (*e);
        else if (const auto* n = noteEvents != nullptr && noteValuesEnabled ? noteEvents->find (m) : nullptr)
            applyNoteValueEvent (*n);
        return;
    }

    // A tag names the note-on right after it: anything else means that note never started
    // (the SEQ mode takes host notes for itself), and so it has already ended.
    if (noteContext.hasStartingTag && ! startsTaggedNote (m))
        endUnstartedNote();
    juce::Synthesiser::handleMidiEvent (m);
    // takeNoteTag clears the flag when a voice takes the tag; still set here, no voice started the
    // note, so it is logged as ended.
    if (noteContext.hasStartingTag)
        endUnstartedNote();
}

// A negative field replaces the slot's whole shape and marks it valid; a field in range changes
// one value; anything else is dropped.
void VoicePoolSynthesiser::applyShapeEvent (const StepShapeEvents::Entry& e) noexcept
{
    if (e.note < 0 || e.note > 127)
        return;
    const auto slot = (size_t) e.note;
    if (e.field < 0)
    {
        shapeTable.shapes[slot] = e.shape;
        shapeTable.valid[slot] = true;
        return;
    }
    if (e.field >= StepShape::numFields)
        return;
    // A ramp moves the field for the voices that play the note now and for its later notes.
    const float value = e.shape.values[(size_t) e.field];
    shapeTable.shapes[slot].values[(size_t) e.field] = value;
    for (auto* voice : voices)
        if (voice->isPlayingChannel (StepShapeEvents::channel) && voice->getCurrentlyPlayingNote() == e.note)
            if (auto* v = dynamic_cast<SynthVoice*> (voice))
                v->setStepShapeField (e.field, value);
}

namespace
{
// A negative key, id or port, or a channel below 1, matches anything. A voice not playing never
// matches. An id requires a tag, and an untagged voice counts as port 0: {key -1, channel 0, id 5,
// port -1} hits any voice tagged 5.
bool noteMatches (const SynthVoice& v, const NoteMatch& m) noexcept
{
    const int note = v.getCurrentlyPlayingNote();
    if (note < 0 || (m.key >= 0 && note != m.key) || (m.channel >= 1 && ! v.isPlayingChannel (m.channel)))
        return false;
    const auto* tag = v.getNoteTag();
    if (m.id >= 0 && (tag == nullptr || tag->id != m.id))
        return false;
    return m.port < 0 || (tag != nullptr ? tag->port : 0) == m.port;
}
}

void VoicePoolSynthesiser::applyNoteValueEvent (const NoteValueEntry& e) noexcept
{
    using Kind = NoteValueEntry::Kind;
    if (e.kind == Kind::tagNextNote)
    {
        // A tag not yet taken by a note-on is logged as ended before the new one replaces it.
        if (noteContext.hasStartingTag)
            endUnstartedNote();
        noteContext.startingTag = e.tag;
        noteContext.hasStartingTag = true;
        return;
    }

    if (e.kind == Kind::setValue)
    {
        if (! NoteValues::accepts (e.field, e.value))
            return;
        // Other fields given for every note fall through to the per-voice loop below.
        if (e.field < NoteValues::numOffsets && e.match.isEveryNote())
        {
            // A value for the whole instrument: every voice, and the notes still to come.
            auto& every = noteContext.everyNote;
            every[(size_t) e.field] = e.value;
            // Voices skip adding the every-note values while all of them are neutral.
            noteContext.everyNoteActive = every != NoteValues::neutral;
            for (auto* voice : voices)
                if (auto* v = dynamic_cast<SynthVoice*> (voice))
                    v->refreshNoteValues();
            return;
        }
    }

    for (auto* voice : voices)
    {
        auto* v = dynamic_cast<SynthVoice*> (voice);
        if (v == nullptr || ! noteMatches (*v, e.match))
            continue;
        // A choke stops the voice at once without a tail; the remaining kind acts only on voices
        // whose key is still down.
        if (e.kind == Kind::setValue)
            v->setNoteValue (e.field, e.value);
        else if (e.kind == Kind::choke)
            stopVoice (v, 0.0f, false);
        else if (v->isKeyDown())
        {
            // As a note-off ends it: a held pedal keeps it sounding.
            v->setKeyDown (false);
            if (! (v->isSustainPedalDown() || v->isSostenutoPedalDown()))
                stopVoice (v, 0.0f, true);
        }
    }
}

bool VoicePoolSynthesiser::startsTaggedNote (const juce::MidiMessage& m) const noexcept
{
    const auto& tag = noteContext.startingTag;
    return m.isNoteOn() && m.getNoteNumber() == tag.key && m.getChannel() == tag.channel;
}

void VoicePoolSynthesiser::endUnstartedNote() noexcept
{
    noteContext.hasStartingTag = false;
    noteContext.ends.add (noteContext.startingTag);
}

// The cached SynthVoice pointers are rebuilt if the size or any pointer differs. It fails when the
// pool exceeds 16 voices or holds a voice of another type, and renderVoices then falls back to the
// framework's render.
bool VoicePoolSynthesiser::collectSynthVoices() noexcept
{
    // The pool can change between blocks: the cached voices must still be the pool's.
    if (numSynthVoices == voices.size())
    {
        bool same = true;
        for (int v = 0; v < numSynthVoices; ++v)
            same = same && static_cast<juce::SynthesiserVoice*> (synthVoices[(size_t) v]) == voices.getUnchecked (v);
        if (same)
            return true;
    }
    // Set first, so a failed collection leaves the cache unequal to any pool size and the check
    // runs again next call.
    numSynthVoices = -1;
    if (voices.size() > maxStealableVoices)
        return false;
    for (int v = 0; v < voices.size(); ++v)
    {
        auto* voice = dynamic_cast<SynthVoice*> (voices.getUnchecked (v));
        if (voice == nullptr)
            return false;
        synthVoices[(size_t) v] = voice;
    }
    numSynthVoices = voices.size();
    return true;
}

void VoicePoolSynthesiser::renderVoices (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    // Rendering comes between events, never between a tag and its note-on.
    if (noteContext.hasStartingTag)
        endUnstartedNote();
    if (! filtersSideBySide || ! collectSynthVoices())
    {
        juce::Synthesiser::renderVoices (buffer, startSample, numSamples);
        return;
    }
    // As in a voice's own chain: the stages' states decay into denormals once a voice falls silent.
    const juce::ScopedNoDenormals noDenormals;
    // Each span is at most maxDeferredSpan samples; the last one takes what remains, so a block of
    // two and a half spans runs as two full spans and a half one.
    const int count = numSynthVoices;
    for (int done = 0; done < numSamples; done += SynthVoice::maxDeferredSpan)
    {
        const int n = std::min (SynthVoice::maxDeferredSpan, numSamples - done);
        for (int v = 0; v < count; ++v)
            synthVoices[(size_t) v]->renderUpToFilter (buffer, startSample + done, n);
        runWaitingFilters (count);
        // The same voice order as the framework's sum, so the mix adds up in the same order.
        for (int v = 0; v < count; ++v)
            synthVoices[(size_t) v]->renderAfterFilter (buffer);
    }
}

// Each voice hands over up to two lanes, so waiting never holds more than 2 x 16.
void VoicePoolSynthesiser::runWaitingFilters (int numVoices) noexcept
{
    int numWaiting = 0;
    FilterLane lanes[2];
    for (int v = 0; v < numVoices; ++v)
    {
        int length = 0, mode = 0;
        bool stages = false;
        const int got = synthVoices[(size_t) v]->takeFilterLanes (lanes, length, mode, stages);
        for (int l = 0; l < got; ++l)
            waiting[(size_t) numWaiting++] = { lanes[l], length, mode, stages };
    }
    if (numWaiting == 0)
        return;

    std::array<bool, 2 * maxStealableVoices> done {};
    // The first lane not yet run sets the key; every later lane of equal length, mode and stages
    // joins its group. Lengths 64, 64, 32 give the groups {0, 1} and {2}.
    for (int first = 0; first < numWaiting; ++first)
    {
        if (done[(size_t) first])
            continue;
        const auto& key = waiting[(size_t) first];
        int size = 0;
        for (int w = first; w < numWaiting; ++w)
            if (! done[(size_t) w] && waiting[(size_t) w].numSamples == key.numSamples && waiting[(size_t) w].mode == key.mode
                && waiting[(size_t) w].stages == key.stages)
            {
                group[(size_t) size++] = waiting[(size_t) w].lane;
                done[(size_t) w] = true;
            }
        runFilterLanes (group.data(), size, key.numSamples, key.mode, key.stages);
    }
}
