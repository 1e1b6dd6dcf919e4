// The internal footprint: the footprint the generators last built for the
// place tool, the footprint of library channel INT. It lives until the next
// one is begun; placing from INT refers to it (the placement buffer does not
// copy it). Its texts are owned here, and the pad texts of a creation into
// it (window kind 266) go here.
//
//   Handle object = 0;
//   BeginInternalFootprint(&object);           // the old one is freed
//   MakeDualInLine(origin, kDipVKind, object, true, hole, layer, kInternalFootprintKind);
//   FinishInternalFootprint(object, gCreationPool, false);
//   ReferInternalFootprint(ChannelRotationStep());  // the placement buffer
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecords.h"
#include "board/database/records/TextRecord.h"
#include "kit/StringPool.h"
#include "kit/TextStyle.h"
#include "platform/core/Memory.h"
#include "platform/core/Types.h"

struct InternalFootprint {
  bool present;     // a footprint was finished and not freed since
  bool building;    // begun and not yet finished
  Handle elements;  // 36-byte elements relative to the origin
  int16_t elementCount;
  Rect bounds;
  uint8_t flags[2];  // the object's flags (selection cleared)
  int16_t classId;
  TextRecord* textHead;
  TextRecord* textTail;
  uint8_t textLayers[4];
  StringPool pool;
  TextStyleList styles;
  TextStyle* style;  // in styles: the pad texts' style
  Str255 name;       // the kind name of what was generated
  Point reference;
  int16_t appliedRotation;  // the rotation step it stands turned by (1 none)
};
extern InternalFootprint gInternalFootprint;

// Frees the previous internal footprint (and every reference to it) and
// begins the next: a text-style list and a style from the default style at
// the current design's text size, plain; a string pool of 1024 bytes, which
// becomes gCreationPool; a stand-alone object header. False without memory.
bool BeginInternalFootprint(Handle* object);
// The object's layer set and flags, then the object becomes the internal
// footprint (the header is freed). Nothing is drawn.
void FinishInternalFootprint(Handle object, StringPool pool, bool draw);
// Frees the internal footprint, finished or half built.
void DiscardInternalFootprint();

// Turns the internal footprint (elements and texts, about the origin) from
// the rotation step it stands at to the step given (steps 2 to 6; 1 is as
// built).
void TurnInternalFootprint(int16_t step);
// The placement buffer refers to the internal footprint turned by the step;
// false (and the buffer left empty) when there is none.
bool ReferInternalFootprint(int16_t step);

// The texts of window kind 266 are the internal footprint's: the entry
// "internal footprint" of gTextOwners (put in once at start).
void InstallInternalFootprintTexts();
