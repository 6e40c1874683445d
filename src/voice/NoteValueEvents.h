#pragma once

#include "voice/NoteValues.h"
#include "voice/PrivateMidiEvents.h"

// What a host tells single notes, at its sample: the tag of the note-on that follows, a value for
// the notes a match addresses, or their release or choke (without a tail) where the MIDI note-off
// cannot name them. Written into the block's MIDI before the voices render.
struct NoteValueEntry
{
    enum class Kind
    {
        tagNextNote,   // the note-on right after this names its note `tag`
        setValue,      // `field` = `value` for the notes `match` addresses
        release,       // the notes `match` addresses end as a note-off ends them
        choke          // the notes `match` addresses stop at once
    };

    Kind kind = Kind::setValue;
    NoteTag tag;
    NoteMatch match;
    int field = 0;
    float value = 0.0f;
};

using NoteValueEvents = PrivateMidiEvents<NoteValueEntry, 0x5b, 1024>;
