/*
 * Passes the wiring code's questions, redraws and snapping on to the hook record, testing each
 * member first so that an unfilled one gives false or does nothing, and defines the wire tools'
 * shared state.
 */
#include "schematic/database/wiring/WiringHooks.h"

#include "platform/draw/Geometry.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"

unsigned char gLabelName[18] = {};
bool gBridgeArrow = false;
uint8_t gWireCornerChoice = 0;
Point gBusEntryCorner = {0, 0};
SheetWire* gHighlightedWire = nullptr;

bool RunNetNameDialog(NetNameBlock* block) {
  // Overwrites accepted even when no dialog is installed, so a true left from an earlier use
  // cannot survive.
  block->accepted = gSchematicDatabaseHooks.runNetNameDialog && gSchematicDatabaseHooks.runNetNameDialog(block);
  return block->accepted;
}

bool AskWiringConfirmation(const char* message, const char* confirm) {
  return gSchematicDatabaseHooks.askConfirmation && gSchematicDatabaseHooks.askConfirmation(message, confirm, nullptr);
}

bool ShiftKeyIsDown() { return gSchematicDatabaseHooks.shiftKeyDown && gSchematicDatabaseHooks.shiftKeyDown(); }

void BeepIfWarningsOn() {
  if (gSchematicDatabaseHooks.beepIfWarningsOn) gSchematicDatabaseHooks.beepIfWarningsOn();
}

void InvalWiringRect(const Rect& rect) {
  // Both comparisons are strict: a flat rectangle with top and bottom both 40 is dropped, as is an
  // inverted one.
  if (gSchematicDatabaseHooks.invalSheetRect && rect.top < rect.bottom && rect.left < rect.right)
    gSchematicDatabaseHooks.invalSheetRect(&rect);
}

void SnapWiringPoint(Point* point) {
  if (gSchematicDatabaseHooks.snapSheetPoint) gSchematicDatabaseHooks.snapSheetPoint(point);
}
