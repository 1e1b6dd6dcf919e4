// The remembered places of a program's open and save dialogs: a table of
// slots, each the item last chosen in a dialog (an alias) and the file-type
// filter last used there, kept in the preferences as one record.
//
//   RememberLocation(&slots[kDesignFiles], &chosen, filterIndex);
//   RecallLocation(&slots[kDesignFiles], &spec, &filterIndex);  // where the dialog starts
//   Handle record = FlattenDialogLocations(slots, count);
#pragma once

#include <cstdint>

#include "platform/core/Files.h"
#include "platform/core/Types.h"

struct DialogLocation {
  Handle alias;         // the item last chosen, 0 none
  int16_t filterIndex;  // the filter last used; not stored in the file
};

// Remembers the item chosen in the slot's dialog; a filter index of 0 or less
// keeps the slot's previous one.
void RememberLocation(DialogLocation* slot, const FSSpec* spec, int16_t filterIndex);
// The slot's item (an empty specification when there is no slot, it has no
// item, or the item no longer resolves) and its filter index (1 when the
// slot has no item).
void RecallLocation(const DialogLocation* slot, FSSpec* spec, int16_t* filterIndex);
// Forgets every location of the table (the factory state).
void ClearDialogLocations(DialogLocation* slots, int16_t count);

// The record's bytes: a 16-bit count (the table's), then each slot's alias as
// a handle block (-1 for none), in the machine's order. 0 when it cannot be
// made.
Handle FlattenDialogLocations(const DialogLocation* slots, int16_t count);
// Reads them back: at most count slots; slots beyond the stored count keep
// none. Damaged bytes leave the slots read so far and no alias for the rest.
void UnflattenDialogLocations(DialogLocation* slots, int16_t count, Handle block);
