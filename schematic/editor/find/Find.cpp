/*
 * Steps through schematic sheets looking for symbols, texts, nets or open-ended wires, and selects
 * and scrolls to one match at a time. FindNext drives it: it checks that the front window still
 * belongs to the search, runs the dialog when needed, then lets SearchSheet pick the walker for
 * the chosen options and SelectFound show the result. Options, search text, current sheet and
 * resume pointers all live in gFindState, so the walkers take no position argument. NextSheet must
 * have set a sheet and its starting position before a walker runs. FindNetWireByName borrows the
 * same state for a single lookup and restores it afterwards.
 */
#include "schematic/editor/find/Find.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/Strings.h"
#include "platform/ui/Events.h"
#include "platform/ui/Windows.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/project/ProjectSheets.h"
#include "schematic/editor/windows/SelectionHilite.h"
#include "schematic/editor/windows/SheetWindows.h"

// Holds both the chosen search options and the resume position. ResetFind clears only the
// position, so a search can restart without asking for the options again.
FindState gFindState{};

namespace {

// The view ends at the first zero byte of searchText and points into that buffer, so it must not
// be kept across a change of the text.
std::string_view SearchText() { return std::string_view(gFindState.searchText); }

// The first item of the list that is the object, or none: a resume position
// whose object left the sheet is not followed.
template <typename T>
bool InList(const T* first, const T* object) {
  // Only addresses are compared. The object itself is never read, because it may already have been
  // freed.
  for (const T* o = first; o; o = o->next)
    if (o == object) return true;
  return false;
}

// ---- What was found, selected and shown ---------------------------------------------------

enum class Found { kNone, kComponent, kText, kWire };

// Which pointers are set depends on kind: component for kComponent, text for kText, net and wire
// together for kWire. The walkers fill it by position in braces, so the field order matters.
struct FoundObject {
  Found kind = Found::kNone;
  SheetComponent* component = nullptr;
  SheetText* text = nullptr;
  SheetNet* net = nullptr;
  SheetWire* wire = nullptr;
};

void SelectFound(SheetRecord* sheet, const FoundObject& found) {
  // A project sheet loaded by the search is shown by the project's own road.
  if (!sheet->window && sheet->projectSheetNumber != 0 && gSchematicDatabaseHooks.documents.showProjectSheet)
    gSchematicDatabaseHooks.documents.showProjectSheet(sheet->projectSheetNumber);
  // Tested again rather than in an else, because the hook above may have given the sheet its
  // window.
  if (sheet->window) SelectWindow(static_cast<WindowRef>(sheet->window));
  gCurrentSheet = sheet;
  // The old selection goes before the new mark is set. Done later, this would wipe the new flag,
  // or the current net and wire, again.
  ClearFindSelection(sheet);
  Rect r{};
  switch (found.kind) {
    case Found::kComponent:
      found.component->stored.componentFlags[0] |= kComponentSelected;
      r = ComponentExtent(found.component);
      break;
    case Found::kText:
      SetTextFlagsWord(found.text, TextFlagsWord(found.text) | kTextFlagSelected);
      r = found.text->stored.bounds;
      break;
    case Found::kWire:
      sheet->currentNet = found.net;
      sheet->currentWire = found.wire;
      r = found.wire->bounds;
      break;
    case Found::kNone:
      return;
  }
  // A wire is shown through currentNet and currentWire set above, so only components and texts add
  // a rectangle to the hilite.
  if (found.kind != Found::kWire)
    if (SelectionHilite* hilite = SheetHilite(sheet)) AddHiliteRect(hilite, r);
  ShowSheetArea(sheet, r);
}

// ---- Walking one sheet ---------------------------------------------------------------------

bool TextMatches(const SheetText* t, StringPool pool, SheetComponent** component, SheetRecord* sheet) {
  const FindState& f = gFindState;
  const uint16_t flags = TextFlagsWord(t);
  const int16_t kind = t->stored.textKind;
  // Searching plain text skips hidden texts and leaves component null, which makes SearchTexts
  // report the text itself. The field searches below do not test the hidden flag, and report the
  // owning component instead.
  if (f.what == kFindText) return !(flags & kTextFlagHidden) && MatchFindText(SheetTextString(t, pool));
  bool candidate = false;
  switch (f.fieldEntry) {
    case kFindRefDes:
      candidate = kind == kTextRefDes && !(flags & kTextFlagFree);
      break;
    case kFindValue:
      // Values and attributes share the kind kTextValue; only kTextFlagAttribute tells them apart,
      // here and in the next case.
      candidate = kind == kTextValue && !(flags & kTextFlagAttribute);
      break;
    case kFindAttributes:
      candidate = kind == kTextValue && (flags & kTextFlagAttribute);
      break;
    case kFindInterface:
      candidate = kind == kTextInterface;
      break;
    case kFindSpice:
      candidate = kind == kTextSpice;
      break;
    default:
      return false;
  }
  if (!candidate || !MatchFindText(SheetTextString(t, pool))) return false;
  *component = FindSheetComponentById(sheet->firstComponent, t->stored.ownerId);
  // A matching text whose owner is not on the sheet does not count, as there would be no component
  // to select.
  return *component != nullptr;
}

bool SearchTexts(SheetRecord* sheet, FoundObject* found) {
  FindState& f = gFindState;
  while (SheetText* t = f.nextText) {
    // Advanced before the test, so after a match the next call goes on with the text behind it
    // instead of finding the same one again.
    f.nextText = t->next;
    SheetComponent* component = nullptr;
    if (!TextMatches(t, sheet->namePool, &component, sheet)) continue;
    if (component) {
      *found = FoundObject{Found::kComponent, component};
    } else {
      *found = FoundObject{Found::kText, nullptr, t};
    }
    return true;
  }
  return false;
}

bool SearchComponents(SheetRecord* sheet, FoundObject* found) {
  FindState& f = gFindState;
  while (SheetComponent* c = f.nextComponent) {
    f.nextComponent = c->next;
    // Class numbers are compared only for components that are not net symbols. A search by symbol
    // name includes net symbols.
    const bool match =
        f.fieldEntry == kFindClassId
            ? !(c->stored.componentFlags[0] & kComponentNetSymbol) && MatchFindNumber(int32_t(c->stored.classId))
            : MatchFindText(PoolStringOf(c->stored.symbolName, sheet->namePool));
    if (match) {
      *found = FoundObject{Found::kComponent, c};
      return true;
    }
  }
  return false;
}

// The first wire of the net: the first one in a slot of its first nodes.
SheetWire* FirstWireOf(const SheetNet* net) {
  for (const SheetNetNode* n = net->firstNode; n; n = n->next)
    for (SheetWire* w : n->wireSlots)
      if (w) return w;
  return nullptr;
}

bool SearchNets(SheetRecord* sheet, FoundObject* found) {
  FindState& f = gFindState;
  while (SheetNet* net = f.nextNet) {
    f.nextNet = net->next;
    const bool match = f.fieldEntry == kFindNetPriority
                           ? MatchFindNumber(net->stored.priority)
                           : MatchFindText(PoolStringOf(net->stored.name, sheet->namePool));
    // A net that matches but has no wire in any node slot is passed over, because a match is shown
    // by its wire.
    SheetWire* wire = match ? FirstWireOf(net) : nullptr;
    if (wire) {
      *found = FoundObject{Found::kWire, nullptr, nullptr, net, wire};
      return true;
    }
  }
  return false;
}

// A wire with an open end that is neither a stub (bridge, net symbol) nor
// a bus entry; each wire is tested once: at the node it starts from, or
// (with an open start) at the node it ends in.
bool Unterminated(const SheetWire* w, const SheetNetNode* at) {
  // From here on at least one end is open, so testing one node is enough to identify the wire.
  if (w->startNode && w->endNode) return false;
  if (w->flags[0] & (kWireBridge | kWireNetSymbolEnd | kWireBusEnd)) return false;
  return w->startNode ? w->startNode == at : w->endNode == at;
}

bool SearchUnterminated(FoundObject* found) {
  FindState& f = gFindState;
  while (f.nextNet) {
    // The nodes of this net are used up, or it had none: go on to the first node of the next net.
    // The loop ends when no net is left.
    if (!f.nextNode) {
      f.nextNet = f.nextNet->next;
      f.nextNode = f.nextNet ? f.nextNet->firstNode : nullptr;
      f.nextSlot = 0;
      continue;
    }
    SheetNetNode* node = f.nextNode;
    const int16_t slot = f.nextSlot;
    // The position moves on before the slot is examined, so a match is not returned twice. After
    // slot kJunctionSlots - 1 comes slot 0 of the next node.
    if (slot + 1 >= kJunctionSlots) {
      f.nextNode = node->next;
      f.nextSlot = 0;
    } else {
      f.nextSlot = int16_t(slot + 1);
    }
    SheetWire* w = node->wireSlots[slot];
    if (w && Unterminated(w, node)) {
      *found = FoundObject{Found::kWire, nullptr, nullptr, node->net, w};
      return true;
    }
  }
  return false;
}

// The search in the search sheet from the saved position.
bool SearchSheet(SheetRecord* sheet, FoundObject* found) {
  const FindState& f = gFindState;
  if (f.what == kFindText) return SearchTexts(sheet, found);
  if (f.what == kFindWires) return SearchNets(sheet, found);
  if (f.what == kFindUnterminatedWires) return SearchUnterminated(found);
  if (f.fieldEntry == kFindSymbolName || f.fieldEntry == kFindClassId) return SearchComponents(sheet, found);
  // The remaining component fields, such as reference designator or value, are stored as texts, so
  // they are found through their text and its owner.
  return SearchTexts(sheet, found);
}

// The saved position still in the sheet's lists (objects may have gone
// since the last step).
bool PositionHolds(SheetRecord* sheet) {
  const FindState& f = gFindState;
  // A null pointer passes the checks below, since it only means that its list has been walked to
  // the end. nextNet is looked up in the sheet before anything is read through it.
  if (!f.positioned) return false;
  if (f.nextText && !InList(sheet->firstText, f.nextText)) return false;
  if (f.nextComponent && !InList(sheet->firstComponent.get(), f.nextComponent)) return false;
  if (f.nextNet && !InList(sheet->firstNet.get(), f.nextNet)) return false;
  if (f.nextNode && (!f.nextNet || !InList(f.nextNet->firstNode, f.nextNode))) return false;
  return true;
}

// Sets the start for every kind of walk, whichever one the options select, so SearchSheet can be
// called right afterwards.
void StartAtHead(SheetRecord* sheet) {
  FindState& f = gFindState;
  f.nextText = sheet->firstText;
  f.nextComponent = sheet->firstComponent;
  f.nextNet = sheet->firstNet;
  f.nextNode = sheet->firstNet ? sheet->firstNet->firstNode : nullptr;
  f.nextSlot = 0;
  f.positioned = true;
}

// ---- The next sheet ----------------------------------------------------------------------------

bool InOpenProject(const SheetRecord* sheet) { return sheet && sheet->projectSheetNumber != 0; }

// The next sheet to search, positioned at its start; none at the end.
SheetRecord* NextSheet() {
  FindState& f = gFindState;
  SheetRecord* leaving = f.searchSheet;
  const bool starting = leaving == nullptr;
  // Drops the pointers into the sheet before it may be closed below. The partial reset keeps
  // projectSheetIndex, which still names the sheet being left and is needed for closing it and for
  // finding the next.
  ResetFind(false);
  // A sheet that the search itself loaded is closed again on leaving it, unless it has been
  // modified meanwhile.
  if (leaving && f.openedBySearch && !SheetIsModified(leaving) && f.projectSheetIndex > 0)
    CloseProjectSheets(f.projectSheetIndex, kCloseAsking);
  f.openedBySearch = false;
  f.searchSheet = nullptr;
  // At the start, a sheet window in front gives the first candidate.
  WindowRef front = FrontWindow();
  SheetRecord* candidate =
      starting && front && GetWindowKind(front) == kSheetWindowKind ? SheetOfWindow(front) : nullptr;
  if (f.scope == kFindCurrentSheetItem || (candidate && !InOpenProject(candidate))) {
    // With the current-sheet scope the search ends after one sheet. searchSheet is already null by
    // then, so the following step counts as a new start and takes the front sheet again.
    if (!starting || !candidate) return nullptr;
    f.searchSheet = candidate;
  } else {
    // Goes on behind the last sheet taken: with projectSheetIndex 2 and 5 sheets, it tries 3, 4
    // and 5. Only kFindAllSheetsItem loads sheets that have no record yet; otherwise they are
    // skipped, as are sheets that fail to load.
    for (int32_t s = f.projectSheetIndex + 1; s <= ProjectSheetCount(); ++s) {
      SheetRecord* sheet = GetProjectSheetRecord(s);
      if (!sheet && f.scope == kFindAllSheetsItem) {
        if (LoadProjectSheet(s, &sheet) != noErr) sheet = nullptr;
        f.openedBySearch = sheet != nullptr;
      }
      if (!sheet) continue;
      f.projectSheetIndex = int16_t(s);
      f.searchSheet = sheet;
      break;
    }
  }
  if (f.searchSheet) StartAtHead(f.searchSheet);
  return f.searchSheet;
}

// The front window and the search sheet still belong together.
void CheckSearchContext() {
  FindState& f = gFindState;
  WindowRef front = FrontWindow();
  f.frontIsProject = front && GetWindowKind(front) == kProjectWindowKind;
  // A sheet searched without a window of its own (a project sheet nothing
  // showed) has no window to leave.
  if (!f.searchSheet || !f.searchSheet->window || front == static_cast<WindowRef>(f.searchSheet->window)) return;
  const SheetRecord* frontSheet = front ? SheetOfWindow(front) : nullptr;
  const bool frontInProject = f.frontIsProject || InOpenProject(frontSheet);
  // Switching between windows of the project keeps the search going, as it may cover several
  // project sheets.
  if (frontInProject && InOpenProject(f.searchSheet)) return;
  ResetFind(true);
  // Makes FindNext run the dialog again, even if its caller did not ask for it.
  f.searchSetUp = false;
}

}  // namespace

void InitFindState() {
  gFindState = FindState{};
  gFindState.what = kFindSymbols;
  gFindState.fieldPopup = kFindSymbolFieldItem;
  gFindState.fieldEntry = 1;
  gFindState.comparisonPopup = kFindTextComparisonItem;
  gFindState.comparisonEntry = 1;
  gFindState.scope = kFindCurrentSheetItem;
}

// Without all, the sheet and its project number stay, so NextSheet can continue from them. With
// all, the next step begins at the start. The search options are untouched either way.
void ResetFind(bool all) {
  FindState& f = gFindState;
  f.nextText = nullptr;
  f.nextComponent = nullptr;
  f.nextNet = nullptr;
  f.nextNode = nullptr;
  f.nextSlot = 0;
  f.positioned = false;
  if (all) {
    f.searchSheet = nullptr;
    f.projectSheetIndex = 0;
  }
}

bool MatchFindText(std::string_view candidate) {
  // Both sides are converted to upper case, so the case of ASCII letters makes no difference.
  const std::string name = UpperAscii(candidate), search = UpperAscii(SearchText());
  const size_t at = name.find(search);
  if (at == std::string::npos) return false;
  switch (gFindState.comparisonEntry) {
    case kFindContains:
      return true;
    case kFindIs:
      // Equal sizes rule out longer names: "R1" is found at 0 in "R10", but the sizes are 2 and 3.
      return at == 0 && name.size() == search.size();
    case kFindBeginsWith:
      return at == 0;
    // The end of the name decides, not the first place the text occurs:
    // "ABAB" ends with "AB".
    case kFindEndsWith:
      // For "ABAB" and "AB" the comparison starts at 4 - 2 = 2, although find returned 0.
      return name.size() >= search.size() && name.compare(name.size() - search.size(), search.size(), search) == 0;
    default:
      return false;
  }
}

bool MatchFindNumber(int32_t n) {
  // Text without a leading number reads as 0, and "12a" reads as 12. The 64-bit result keeps large
  // input from wrapping: 4294967297 equals no int32_t value instead of turning into 1.
  const int64_t m = std::strtoll(gFindState.searchText, nullptr, 10);
  switch (gFindState.comparisonEntry) {
    case kFindEqual:
      return n == m;
    case kFindLess:
      return n < m;
    case kFindGreater:
      return n > m;
    case kFindNotEqual:
      return n != m;
    default:
      return false;
  }
}

bool FindNext(bool showDialog) {
  FindState& f = gFindState;
  CheckSearchContext();
  if (showDialog || !f.searchSetUp) {
    if (!RunFindDialog()) return false;
    ResetFind(true);
  }
  f.searchSetUp = true;
  for (;;) {
    SheetRecord* sheet = f.searchSheet;
    // A missing or outdated position leads to the next sheet. The loop ends because NextSheet
    // moves only to higher project sheet numbers after its start, or returns none.
    if (!sheet || !PositionHolds(sheet)) sheet = NextSheet();
    if (!sheet) {
      MessageBeep(0);
      return false;
    }
    FoundObject found;
    if (SearchSheet(sheet, &found)) {
      SelectFound(sheet, found);
      return true;
    }
    // This sheet has no more: the next one.
    f.positioned = false;
  }
}

bool FindNetWireByName(const unsigned char* name) {
  // The whole state is copied, because the lines below overwrite the person's own options, text
  // and position. It is put back after the lookup, found or not.
  const FindState saved = gFindState;
  FindState& f = gFindState;
  ResetFind(true);
  f.what = kFindWires;
  f.fieldEntry = kFindNetName;
  f.comparisonEntry = kFindIs;
  f.scope = kFindCurrentSheetItem;
  f.frontIsProject = false;
  f.searchSetUp = true;
  // The name carries its length in byte 0. It is cut if needed to leave room for the closing zero:
  // a length of 5 copies bytes 1 to 5 and puts the zero at index 5.
  const size_t length = std::min<size_t>(name[0], sizeof f.searchText - 1);
  std::memcpy(f.searchText, name + 1, length);
  f.searchText[length] = 0;
  bool found = false;
  if (SheetRecord* sheet = gCurrentSheet) {
    // The sheet is set directly and NextSheet is not called, so the lookup stays on gCurrentSheet
    // and loads or closes nothing. With no current sheet the result is false.
    f.searchSheet = sheet;
    StartAtHead(sheet);
    FoundObject object;
    if (SearchNets(sheet, &object)) {
      SelectFound(sheet, object);
      found = true;
    }
  }
  gFindState = saved;
  return found;
}

void ClearFindSelection(SheetRecord* sheet) {
  for (SheetComponent* c = sheet->firstComponent; c; c = c->next) c->stored.componentFlags[0] &= ~kComponentSelected;
  for (SheetText* t = sheet->firstText; t; t = t->next) SetTextFlagsWord(t, TextFlagsWord(t) & ~kTextFlagSelected);
  for (SheetNet* n = sheet->firstNet; n; n = n->next) {
    n->stored.flags[0] &= ~kNetSelected;
    for (SheetNetNode* node = n->firstNode; node; node = node->next) node->stored.flags[0] &= ~kNodeSelected;
  }
  // Wires have no flag to clear here; a selected wire is known by these two pointers.
  sheet->currentNet = nullptr;
  sheet->currentWire = nullptr;
  if (SelectionHilite* hilite = SheetHilite(sheet)) ClearSelectionHilite(hilite);
}

namespace {

// A record the next step resumes at freed by an edit: the next step starts
// the sheet afresh rather than walk on from it.
void ForgetFreedRecord(SheetRecordKind, const void* record) {
  // Comparing with the list later would not be enough, since a new record could be given the freed
  // address and pass for the old one. A hit on any one pointer drops all four.
  const FindState& f = gFindState;
  if (record == f.nextText || record == f.nextComponent || record == f.nextNet || record == f.nextNode)
    ResetFind(false);
}

}  // namespace

void InstallFind() {
  // Static because its address is handed over and must outlast this call. The order of the
  // functions must follow the fields of FindParts.
  static const FindParts kFind = {ResetFind, FindNetWireByName};
  HandFind(&kFind);
  gSheetRecordFrees.PutInFront("find", ForgetFreedRecord);
}
