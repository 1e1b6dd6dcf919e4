/*
 * Runs Find and Find Next over the current design. The dialog writes the kind into the design's
 * draw fields and the text and partial switch into globals; FindObjectsByName then picks the
 * search for that kind. Each search starts behind the item remembered in the design's edit state,
 * records its own hit there and brings it into view through ShowFound. A search does not wrap:
 * when it finds nothing more, the find state is cleared, so that the next one begins at the top.
 */
#include "board/routing/checks/FindByName.h"

#include <algorithm>

#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/NetDrawing.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/records/DesignRunState.h"
#include "board/editing/drawing/DesignDrawing.h"
#include "board/editing/selection/MoveSelection.h"
#include "board/editing/selection/Selection.h"
#include "board/editing/state/EditingState.h"
#include "board/routing/checks/ConsistencyChecks.h"
#include "board/routing/checks/LibrarySort.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "kit/BitStrings.h"
#include "kit/text/NaturalOrder.h"
#include "platform/core/Strings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Windows.h"

std::string gFindText;
bool gFindPartial = false;

namespace {

constexpr int32_t kNameLimit = 17;
constexpr uint16_t kSortLibraryCommand = 3706;
constexpr int32_t kLinkNoEndBit1 = 11;
constexpr int32_t kLinkNoEndBit2 = 14;

// Carries the design into the dialog procedure and the answer back; ok becomes 1 only when the
// dialog ends through item 1.
struct FindDialogRecord {
  DesignRecord* design;
  uint8_t ok;
};

const char* FindLabel(int16_t kind) {
  switch (kind) {
    case kFindFootprintName:
      return "Device name:";
    case kFindReference:
      return "Device label:";
    case kFindNetName:
      return "Net name:";
    default:
      return "";
  }
}

// kind refers straight into the design's draw fields, and the text and partial switch are globals,
// so a change takes effect at once and stays after Cancel; only rec->ok tells the caller to
// search.
int16_t FindDialogProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<FindDialogRecord*>(GetDialogUserData(dialog));
  int16_t& kind = DrawFields(rec->design)->findKind;
  // showText is false after typing, so the field is not rewritten while the user edits it.
  auto refresh = [&](bool showText) {
    SelectRadioItem(dialog, kind);
    SetDialogItemText(dialog, 8, FindLabel(kind));
    if (showText) SetDialogItemText(dialog, 7, kind == kFindOpenTrace ? "" : gFindText);
    SetCheckBoxItem(dialog, 9, gFindPartial ? 1 : 0);
    EnableDialogItem(dialog, 9, kind != kFindOpenTrace);
    EnableDialogItem(dialog, 1, !gFindText.empty() || kind == kFindOpenTrace);
  };
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      if (kind < kFindFootprintName || kind > kFindOpenTrace) kind = kFindReference;
      refresh(true);
      return 0;
    case kDialogItemHit:
      // Radio items 3 to 6 have the same numbers as the find kinds, so the item is stored
      // directly.
      if (message->item >= 3 && message->item <= 6) {
        kind = message->item;
        refresh(true);
        return 1;
      }
      if (message->item == 7 && kind != kFindOpenTrace) {
        std::string text = GetDialogItemText(dialog, 7);
        // A text of 20 characters keeps its first 17; a control character among those empties the
        // whole text. The cast stops characters from 128 up from counting as negative, and so as
        // control characters.
        if (text.size() > size_t(kNameLimit)) text.resize(kNameLimit);
        if (std::any_of(text.begin(), text.end(), [](char c) { return uint8_t(c) < 32; })) text.clear();
        gFindText = text;
        refresh(false);
        return 1;
      }
      if (message->item == 9) {
        gFindPartial = !gFindPartial;
        refresh(false);
        return 1;
      }
      return 0;
    case kDialogEnd:
      if (message->item == 1) rec->ok = 1;
      return 0;
    default:
      return 0;
  }
}

// Compares handles without opening the one sought, so a remembered object that has since left the
// list can be tested.
bool InList(DesignRecord* g, Handle object) {
  for (Handle h = g->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next)
    if (h == object) return true;
  return false;
}

Handle ObjectNumbered(DesignRecord* g, int16_t number) {
  for (Handle h = g->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next)
    if (HandleAs<DesignObject>(h)->number == number) return h;
  return 0;
}

// The item found shown: a device selected, with the window scrolled to it
// when it lies outside the visible part.
void ShowFound(DesignRecord* g, const Rect& bounds, Handle object) {
  // Without an object only the scrolling below is done. The count is set to 1, not raised, so no
  // earlier selection may remain; FindObjectsByName calls ResetDesignEditState before it searches.
  if (object) {
    BitSet(HandleAs<DesignObject>(object)->flags, 0);
    EditFields(g)->selectionBounds = bounds;
    EditState(g)->currentObject = object;
    EditState(g)->selectedCount = 1;
    SetScrapSelection(g, true);
    InvalidateDesignArea(g, OutsetRect(bounds, 11));
  }
  auto* window = static_cast<WindowRef>(g->window);
  if (!window || !IsValidWindow(window)) return;
  Rect visible;
  GetWindowVisibleRect(window, &visible);
  const bool inside = bounds.left >= visible.left && bounds.right <= visible.right && bounds.top >= visible.top &&
                      bounds.bottom <= visible.bottom;
  if (!inside) {
    // Centres the item: bounds from 900 to 1000 in a window 400 wide give (1900 - 400) / 2 = 750,
    // so 750 to 1150 is shown. Near the left or top edge the result would be negative and is held
    // at 0.
    const int16_t width = int16_t(visible.right - visible.left);
    const int16_t height = int16_t(visible.bottom - visible.top);
    ScrollWindowTo(window, int16_t(std::max(0, (bounds.left + bounds.right - width) / 2)),
                   int16_t(std::max(0, (bounds.top + bounds.bottom - height) / 2)));
  }
}

// If the remembered object is no longer in the list, the search starts at the head. With byNumber
// the object's number is matched as decimal text instead of its name.
bool FindDevice(DesignRecord* g, bool byNumber) {
  DesignEditState* edit = EditState(g);
  Handle start =
      InList(g, edit->lastFoundObject) ? HandleAs<DesignObject>(edit->lastFoundObject)->next : g->objectListHead;
  for (Handle h = start; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) {
    auto* o = HandleAs<DesignObject>(h);
    Str255 name;
    GetNameEntryPString(o->name, g->labelPool, name);
    const std::string text = byNumber ? std::to_string(o->number) : PStrToString(name);
    if (!MatchFindText(gFindText, text, gFindPartial)) continue;
    edit->lastFoundObject = h;
    ShowFound(g, HandleAs<DesignObject>(h)->bounds, h);
    return true;
  }
  return false;
}

// Searches the text list and gets from a text to its object by number. If no object has that
// number, the window goes to the text itself and nothing is selected.
bool FindReference(DesignRecord* g) {
  DesignEditState* edit = EditState(g);
  TextRecord* start = g->textListHead;
  for (TextRecord* t = g->textListHead; t && edit->lastFoundText; t = t->next)
    if (t == edit->lastFoundText) {
      start = t->next;
      break;
    }
  for (TextRecord* t = start; t; t = t->next) {
    if (t->stored.pinNode != kTextRefDes || TextFlag(t, kTextNodeAttrib)) continue;
    Str255 text;
    GetTextString(t, g->labelPool, text);
    if (!MatchFindText(gFindText, PStrToString(text), gFindPartial)) continue;
    edit->lastFoundText = t;
    Handle object = ObjectNumbered(g, t->stored.objectIndex);
    ShowFound(g, object ? HandleAs<DesignObject>(object)->bounds : t->stored.bounds, object);
    return true;
  }
  return false;
}

void MakeCurrentLink(DesignRecord* g, int32_t net, int32_t link) {
  EditState(g)->lastFoundNet = net;
  EditState(g)->lastFoundLink = link;
  SetCurrentNetLink(net, link);
  HighlightCurrentNet(true);
  NetRecord* record = GetNet(g->netStore, net);
  if (LinkRecord* l = GetNetLink(link, record)) ShowFound(g, l->bounds, 0);
}

bool FindNet(DesignRecord* g, bool openTraces) {
  if (!g->netStore) return false;
  const int32_t last = EditState(g)->lastFoundNet;  // packed: read by value
  // NextUsedElement moves on to the next used slot after n, so a remembered net 3 is itself passed
  // over, and 0 starts at the first net.
  int32_t n = std::max<int32_t>(0, last);
  void* p = nullptr;
  while (NextUsedElement(g->netStore, &n, &p)) {
    auto* net = static_cast<NetRecord*>(p);
    int32_t l = 0;
    void* q = nullptr;
    if (openTraces) {
      while (net->links && NextUsedElement(net->links, &l, &q)) {
        auto* link = static_cast<LinkRecord*>(q);
        // A trace is open when either end has no tie, unless one of the two flag bits tested next
        // is set.
        if (link->startTie && link->endTie) continue;
        if (BitTst(link->flags, kLinkNoEndBit1) || BitTst(link->flags, kLinkNoEndBit2)) continue;
        MakeCurrentLink(g, n, l);
        return true;
      }
      continue;
    }
    const std::string name(reinterpret_cast<const char*>(net->name + 1), NetNameLength(net));
    if (!MatchFindText(gFindText, name, gFindPartial)) continue;
    if (net->links && CountElements(net->links) > 1) {
      NextUsedElement(net->links, &l, nullptr);
      MakeCurrentLink(g, n, l);
      return true;
    }
    // A net of one pin has no trace to show and lacks nothing: the window
    // goes to its pin.
    if (!NetLacksConnections(net, OnePinNets::kComplete)) {
      // The link count is at most one here, so the false answer can only come from exactly one pin
      // tie; net->ties is therefore set and the loop finds that pin.
      const TieRecord* pin = nullptr;
      int32_t t = 0;
      void* r = nullptr;
      while (!pin && NextUsedElement(net->ties, &t, &r))
        if (static_cast<const TieRecord*>(r)->kind == kTiePin) pin = static_cast<const TieRecord*>(r);
      EditState(g)->lastFoundNet = n;
      EditState(g)->lastFoundLink = 0;
      if (pin) ShowFound(g, Rect{pin->point.v, pin->point.h, int16_t(pin->point.v + 1), int16_t(pin->point.h + 1)}, 0);
      return true;
    }
    // Whether the user deletes or ignores the net, the loop goes on to the next match.
    if (ConfirmAlert("The net -> " + name +
                         " <- is damaged or incomplete. We advise you to "
                         "delete it.",
                     "Delete", "Ignore")) {
      NetRecord* doomed = net;
      DeleteNet(g->netStore, &doomed, false);
      MarkDesignChanged();
    }
  }
  return false;
}

// Either command is taken even when the window is of another kind; it then does nothing.
uint8_t FindCommand(MenuCommandContext* c, uint16_t find, uint16_t next) {
  if (c->id == find || c->id == next) {
    if (c->kind == kDesignWindowKind) {
      FindObjectsByName(c->id == find);
      gStatusRefresh = 1;
    }
    return 1;
  }
  return 0;  // the handlers behind, and the shell, answer the others
}

uint8_t UtilitiesHandler(MenuCommandContext* c) {
  if (c->id == kSortLibraryCommand) {
    SortCurrentLibrary();
    return 1;
  }
  return FindCommand(c, 3701, 3702);
}
uint8_t NetsHandler(MenuCommandContext* c) { return FindCommand(c, 5807, 5808); }

}  // namespace

// Cancel leaves the remembered place alone, so a later Find Next goes on from there, with any kind
// or text changed in the dialog.
bool FindObjectDialog() {
  DesignRecord* g = gCurrentDesign;
  if (!g) return false;
  FindDialogRecord rec{g, 0};
  RunModalDialog(kFindDialogId, kBoardDialogFlags, FindDialogProc, &rec);
  if (rec.ok) ClearFindState(g);
  return rec.ok != 0;
}

void FindObjectsByName(bool newSearch) {
  DesignRecord* g = gCurrentDesign;
  if (!g) return;
  if (newSearch && !FindObjectDialog()) return;
  // Ctrl is read after the dialog has closed, and only the device search uses it.
  const bool byNumber = IsKeyDown(kVKControl);
  FocusDesignWindow();
  ResetDesignEditState();
  bool found = false;
  switch (DrawFields(g)->findKind) {
    case kFindFootprintName:
      found = FindDevice(g, byNumber);
      break;
    case kFindReference:
      found = FindReference(g);
      break;
    case kFindNetName:
      found = FindNet(g, false);
      break;
    case kFindOpenTrace:
      found = FindNet(g, true);
      break;
    default:
      break;
  }
  if (found) return;
  ClearFindState(g);
  ShowErrorAlert(kNoMatchMessage);
}

void InstallFindCommands() {
  MenuGroupHandlers(3700).PutInFront("find and sort", UtilitiesHandler);
  MenuGroupHandlers(5800).PutInFront("find", NetsHandler);
}
