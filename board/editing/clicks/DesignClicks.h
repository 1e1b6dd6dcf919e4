// What a click, a double click or a key in the design area of a design window
// does, by the tool chosen in the tool palette: the selection tool selects
// and drags (traces and vias first), the text tool opens its entry field or
// takes a free text into one, the trace tools draw and steer traces, the
// place-device tool puts a picked-up device down; double clicks open the
// editors of pins, traces, texts and devices; Backspace and Clear delete,
// Escape lets go, the arrow keys nudge the selection.
//
//   DesignContentClick(design, message, ZoomToolClick);   // the design window's
//
// The creation tools (place, draw, drag-sized footprints) are answered by
// the footprint code, whose entry of gDesignContentClicks the window offers
// the click to first; the clicks of every other tool come here.
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/TextRecord.h"
#include "platform/core/Types.h"
#include "platform/ui/Windows.h"

// The click's modifier word, read by the drags.
extern uint16_t gClickModifiers;

// A click while the status bar's zoom tool is armed goes to zoomClick, the
// window's zoom (which also redraws the status bar's cell and the cursor).
void DesignContentClick(DesignRecord* design, const WindowMessage* message,
                        void (*zoomClick)(DesignRecord* design, const WindowMessage* message));
// True when the double click was used.
bool DesignDoubleClick(DesignRecord* design, Point point, bool ctrl, bool modifier);
void DesignKeyCommand(DesignRecord* design, const WindowMessage* message, int16_t key);
// Deletes the selected objects and texts without touching the clipboard.
void DeleteSelection(DesignRecord* design, bool ctrlHeld);
// The first text of the list that is not hidden and whose bounds, widened by
// the margin, hold the point; none otherwise.
TextRecord* FindDesignTextAtPoint(TextRecord* list, Point point, int16_t margin);
// The double-click editors.
void EditTraceNetName(DesignRecord* design);
void EditDeviceAttributes(DesignRecord* design, Handle device);

// The Device Attributes dialog (133, gBoardEditingHooks.editDeviceAttributesDialog)
// edits the record below.
struct DeviceAttributeEdit {
  int16_t carried;
  Str255 reference;
  Str255 footprint;
  uint8_t referenceVisible;
  uint8_t footprintVisible;
  uint8_t valueVisible;
  uint8_t attributesVisible;
  int16_t referenceLayer;
  int16_t footprintLayer;
  // The class, value and attributes texts the device carries besides.
  int16_t classId;
  Str255 value;
  Str255 attributes;
  int16_t valueLayer;
  int16_t attributesLayer;
};
// The label text dialog on the design's current text (at most maximum
// letters); confirmed, a device's reference or footprint name follows it.
void EditCurrentText(DesignRecord* design, int16_t maximum);
