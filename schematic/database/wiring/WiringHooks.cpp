#include "schematic/database/wiring/WiringHooks.h"

#include "platform/draw/Geometry.h"

unsigned char gLabelName[18] = {};
bool gBridgeArrow = false;
uint8_t gWireCornerChoice = 0;
Point gBusEntryCorner = {0, 0};
SheetWire* gHighlightedWire = nullptr;

bool (*gRunNetNameDialogHook)(NetNameBlock* block) = nullptr;
bool (*gRunBusMembersDialogHook)(Handle bus, unsigned char* name) = nullptr;
void (*gRunCrossSheetDialogHook)(unsigned char* name) = nullptr;
bool (*gAskConfirmationHook)(const char* message, const char* confirm, const char* cancel) = nullptr;
int16_t (*gChooseSurvivingNameHook)(bool buses, const unsigned char* first, const unsigned char* second) = nullptr;
bool (*gShiftKeyDownHook)() = nullptr;
void (*gBeepIfWarningsOnHook)() = nullptr;
bool (*gAutomaticNetNamesHook)() = nullptr;
void (*gDrawSheetWireHook)(SheetWire* wire, bool selected, bool erase) = nullptr;
void (*gDrawCurrentWireHook)(bool hilite) = nullptr;
void (*gDrawNetJunctionHook)(SheetNetNode* node, bool erase, bool hilite) = nullptr;
void (*gAddToDirtyBoundsHook)(const Rect* rect) = nullptr;
void (*gSnapSheetPointHook)(Point* point) = nullptr;
void (*gTrackWireStubDirectionHook)(SheetRecord* sheet, Point point, SheetNet* net, SheetNetNode* node,
                                    bool arrow) = nullptr;
void (*gDeleteNetSymbolComponentHook)(SheetRecord* sheet, SheetComponent* component) = nullptr;

bool RunNetNameDialog(NetNameBlock* block) {
  block->accepted = gRunNetNameDialogHook && gRunNetNameDialogHook(block);
  return block->accepted;
}

bool AskWiringConfirmation(const char* message, const char* confirm) {
  return gAskConfirmationHook && gAskConfirmationHook(message, confirm, nullptr);
}

bool ShiftKeyIsDown() { return gShiftKeyDownHook && gShiftKeyDownHook(); }

void BeepIfWarningsOn() {
  if (gBeepIfWarningsOnHook) gBeepIfWarningsOnHook();
}

void InvalWiringRect(const Rect& rect) {
  if (gInvalSheetRectHook && rect.top < rect.bottom && rect.left < rect.right) gInvalSheetRectHook(&rect);
}

void SnapWiringPoint(Point* point) {
  if (gSnapSheetPointHook) gSnapSheetPointHook(point);
}
