#include "voice/Voice.h"

// A voice's part in the values a host gives single notes (NoteValues): its note's own values on
// top of the shared parameters and the pool's values for every note, the tag the host named the
// note by, and the note's end in the pool's log.

void SynthVoice::setNoteValue (int field, float value) noexcept
{
    if (! NoteValues::accepts (field, value))
        return;
    ownNoteValues[(size_t) field] = value;
    ownNoteValuesActive = ownNoteValues != NoteValues::neutral;
    rebuildParams();
    // A value given at the note's first sample holds from that sample, not from a glide.
    if (noteUnrendered)
        reseedNoteFollowers();
}

void SynthVoice::applyNoteValuesToParams() noexcept
{
    static const NoteOffsetRanges unitRanges {};
    auto values = ownNoteValues;
    if (noteContext != nullptr && noteContext->everyNoteActive)
        for (int f = 0; f < NoteValues::numOffsets; ++f)
            values[(size_t) f] += noteContext->everyNote[(size_t) f];
    applyNoteValues (params, values, noteContext != nullptr ? noteContext->ranges : unitRanges);
}

void SynthVoice::takeNoteTag() noexcept
{
    // A new note starts from no values of its own, under the tag the pool hands it, if any.
    endNoteTag();
    if (noteContext != nullptr && noteContext->hasStartingTag)
    {
        noteTag = noteContext->startingTag;
        tagged = true;
        noteContext->hasStartingTag = false;
    }
    dropNoteValues();
}

void SynthVoice::dropNoteValues() noexcept
{
    if (! ownNoteValuesActive)
        return;
    ownNoteValues = NoteValues::neutral;
    ownNoteValuesActive = false;
    rebuildParams();
}

void SynthVoice::endNoteTag() noexcept
{
    if (! tagged)
        return;
    tagged = false;
    if (noteContext != nullptr)
        noteContext->ends.add (noteTag);
}
