// The state of one creation by tool that the footprint generators share: the
// target the elements go to, the running pad number, the kind name the
// footprint will carry and the pad shape and grid step of the tool. One
// creation runs at a time; CreateByTool sets these before a generator runs
// and reads the name values after it.
//
//   gCreationTarget = kDesignWindowKind;
//   gPadNumberCounter = 0;                  // a new object numbers from 1
//   MakeDualInLine(p, kDipVKind, object, true, hole, layer, kDesignWindowKind);
//   FootprintKindName(kDipVKind, gFootprintNameValues, gGeneratedName);
//
// Window kinds name the targets (WindowKinds.h): a design, the footprint
// editor, the internal footprint (the generators' working buffer, the
// footprint of library channel INT).
#pragma once

#include <cstdint>

#include "board/database/records/TextRecord.h"
#include "board/database/records/WindowKinds.h"
#include "board/editing/texts/PadTexts.h"
#include "kit/StringPool.h"
#include "platform/core/Types.h"

// Window kind of the running creation (264, 265 or 266).
extern int16_t gCreationTarget;

struct CreationToolState;
// The footprint editor's share of a creation in its window (kind 265), which
// the editor hands down with the creation (CreateByTool's last argument):
// its tool state; its object (made with number 1 when missing, recording
// gFirstNewElement and gLastTextBefore); the end of a creation in it
// (clearing or turning what the creation added, then drawing it); and its
// pin numbering (the lowest free pin number of its footprint plus 1, marked
// used with take).
struct EditorCreation {
  bool (*readToolState)(CreationToolState* state);
  bool (*beginObject)(Handle* object);
  void (*finishObject)(Handle object, StringPool pool, bool draw);
  int16_t (*nextPinIndex)(bool take);
};
// The editor's share while a creation in its window runs (CreateByTool sets
// it with gCreationTarget); none otherwise.
extern const EditorCreation* gEditorCreation;
// The running pad number and its prefix (gPadNumberCounter, gPadNumberPrefix)
// are the pad texts' (board/editing/texts/PadTexts.h): the pin dialog sets them too.
// In the footprint editor: 1 + the lowest free pin number when the creation
// began, and the last text of its list then (to find what it added).
extern int16_t gFirstNewElement;
extern TextRecord* gLastTextBefore;
// The three values the generator last made leave for the kind name.
extern int16_t gFootprintNameValues[3];
// The kind name of the footprint just generated; emptied when an object is
// begun.
extern Str255 gGeneratedName;
// The pad shape (pad kind 1..6) and the grid step of the tool.
extern int16_t gGeneratorPadShape;
extern int32_t gGeneratorStep;
// The string pool names and pad texts are interned in while the creation runs.
extern StringPool gCreationPool;

inline void SetNameValues(int32_t a, int32_t b, int32_t c) {
  gFootprintNameValues[0] = int16_t(a);
  gFootprintNameValues[1] = int16_t(b);
  gFootprintNameValues[2] = int16_t(c);
}
