#include "schematic/editor/utilities/QuickConnect.h"

#include <unordered_map>
#include <vector>

#include "kit/StringPool.h"
#include "platform/core/Strings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/database/wiring/WireConnect.h"
#include "schematic/database/wiring/WireShapes.h"

std::string gQuickConnectLabel;
std::string gQuickConnectNet;
bool gQuickConnectCaseSensitive = false;

namespace {

constexpr int32_t kQuickConnectDialog = 1007;
constexpr size_t kFieldMax = 17;

enum : int16_t {
  kFindNextItem = 1,
  kDoneItem = 2,
  kAttachItem = 3,
  kAttachAllItem = 4,
  kCaseItem = 5,
  kLabelItem = 6,
  kNetItem = 7,
  kMessageItem = 8,
  kRefDesItem = 9,
  kPinNumberItem = 10,
  kNodeLabelItem = 11,
};

bool IsPinLabel(const SheetText* t) { return t->stored.textKind > 0 && !(TextFlagsWord(t) & kTextFlagFree); }

// What Attach All looks up for every match, gathered once for the run: the
// components by id (the first of each id, as a search from the head finds
// it; none come or go meanwhile), the texts by owner (the run only adds
// the labels of its stubs, at the end of the list) and the pin nodes by
// component and position (the run only adds the pin nodes of its stubs,
// told of each, and grows the net's bounds).
struct HitLookups {
  explicit HitLookups(SheetRecord* sheet) : texts(sheet), pins(sheet) {
    for (SheetComponent* c = WalkSheetComponents(sheet); c; c = c->next) byId.emplace(c->stored.componentId, c);
  }
  SheetComponent* Component(int32_t id) const {
    auto found = byId.find(id);
    return found == byId.end() ? nullptr : found->second;
  }
  GrowingOwnerTexts texts;
  GrowingPinNodes pins;
  std::unordered_map<int32_t, SheetComponent*> byId;
};

// The search's pin and its state from the label text found.
bool TakeHit(QuickConnectSearch* s, SheetText* t, HitLookups* lookups) {
  SheetRecord* sheet = s->sheet;
  SheetComponent* c = lookups ? lookups->Component(t->stored.ownerId)
                              : FindSheetComponentById(sheet->firstComponent, t->stored.ownerId);
  if (!c) return false;
  SheetElement* pin = FindSheetComponentPin(sheet, c, t->stored.textKind, std::string());
  if (!pin) return false;
  std::string name, attributes;
  SplitNameAtSeparator(SheetTextString(t, sheet->namePool), &name, &attributes);
  s->at = t;
  s->component = c;
  s->pin = pin;
  s->direction = GetSymbolPinDirection(pin);
  const int32_t id = c->stored.componentId;
  if (lookups) {
    const SheetOwnerTexts::Range owned = lookups->texts.Of(id);
    s->refDes = GetSheetComponentRefDes(c, sheet, false, owned);
    s->pinNumber = GetOwnerTextString(owned, sheet->namePool, id, t->stored.textKind);
  } else {
    s->refDes = GetSheetComponentRefDes(c, sheet, false);
    s->pinNumber = GetOwnerTextString(sheet->firstText, sheet->namePool, id, t->stored.textKind);
  }
  s->nodeLabel = name;
  Point p = pin->head.points[0];
  s->connected = lookups ? lookups->pins.Wired(c->stored.componentId, p)
                         : FindSheetNetAtPoint(sheet, &p, true, -c->stored.componentId) != nullptr;
  return true;
}

struct DialogState {
  QuickConnectSearch search;
  bool found = false;
};

void FollowFields(DialogRef d, DialogState* state) {
  for (int16_t item : {kLabelItem, kNetItem}) {
    std::string text = GetDialogItemText(d, item);
    if (text.size() > kFieldMax) SetDialogItemText(d, item, text.substr(0, kFieldMax));
  }
  gQuickConnectLabel = GetDialogItemText(d, kLabelItem);
  gQuickConnectNet = GetDialogItemText(d, kNetItem);
  EnableDialogItem(d, kFindNextItem, !gQuickConnectLabel.empty());
  const bool attach = state->found && !gQuickConnectNet.empty();
  EnableDialogItem(d, kAttachItem, attach);
  EnableDialogItem(d, kAttachAllItem, attach);
}

void ShowFound(DialogRef d, const QuickConnectSearch& s, bool found) {
  SetDialogItemText(d, kRefDesItem, found ? s.refDes : "");
  SetDialogItemText(d, kPinNumberItem, found ? s.pinNumber : "");
  SetDialogItemText(d, kNodeLabelItem, found ? s.nodeLabel : "");
}

int16_t QuickConnectProc(DialogRef d, const DialogMessage* m) {
  auto* state = static_cast<DialogState*>(GetDialogUserData(d));
  QuickConnectSearch& s = state->search;
  if (m->kind == kDialogInit) {
    SetDialogItemText(d, kLabelItem, gQuickConnectLabel);
    SetDialogItemText(d, kNetItem, gQuickConnectNet);
    SetCheckBoxItem(d, kCaseItem, gQuickConnectCaseSensitive ? 1 : 0);
    ShowFound(d, s, false);
    SetDialogItemText(d, kMessageItem, "");
    FollowFields(d, state);
    return 0;
  }
  if (m->kind != kDialogItemHit) return 0;
  std::string message;
  int16_t handled = 0;
  switch (m->item) {
    case kFindNextItem:
      handled = 1;  // the dialog stays open
      state->found = FindNextQuickConnectPin(&s, gQuickConnectLabel, gQuickConnectCaseSensitive);
      ShowFound(d, s, state->found);
      if (!state->found)
        message = kQuickPinNotFound;
      else if (s.connected)
        message = kQuickPinConnected;
      break;
    case kAttachItem: {
      if (!state->found) break;
      if (s.connected) {
        message = kQuickPinConnected;
        break;
      }
      QuickConnectNetMade made;
      if (SheetNet* net = QuickConnectNet(s.sheet, gQuickConnectNet, &made)) {
        if (!AttachQuickConnectPin(&s, net) && s.stubBlocked) message = kQuickStubBlocked;
      } else {
        message = kQuickNetRefused;
      }
      TakeBackQuickConnectNet(s.sheet, made);
      break;
    }
    case kAttachAllItem: {
      if (!state->found) break;
      QuickConnectNetMade made;
      SheetNet* net = QuickConnectNet(s.sheet, gQuickConnectNet, &made);
      if (!net) {
        message = kQuickNetRefused;
        break;
      }
      int32_t blocked = 0;
      int32_t count = AttachAllQuickConnectPins(&s, gQuickConnectLabel, gQuickConnectCaseSensitive, net, &blocked);
      TakeBackQuickConnectNet(s.sheet, made);
      message = count ? "** Found and attached " + std::to_string(count) + " pins **" : " ";
      if (blocked) message = kQuickStubBlocked;
      state->found = false;
      ShowFound(d, s, false);
      break;
    }
    case kCaseItem:
      gQuickConnectCaseSensitive = GetDialogItemValue(d, kCaseItem) != 0;
      break;
    case kLabelItem:
      s.at = nullptr;  // a new label searches from the start
      state->found = false;
      break;
    default:
      break;
  }
  if (m->item != kDoneItem) {
    FollowFields(d, state);
    SetDialogItemText(d, kMessageItem, message);
    if (!message.empty()) MessageBeep(0);
  }
  return handled;
}

}  // namespace

namespace {

bool FindNextPin(QuickConnectSearch* s, const std::string& label, bool caseSensitive, HitLookups* lookups) {
  const std::string wanted = caseSensitive ? label : UpperAscii(label);
  for (SheetText* t = s->at ? s->at->next : s->sheet->firstText; t; t = t->next) {
    if (!IsPinLabel(t)) continue;
    std::string name, attributes;
    SplitNameAtSeparator(SheetTextString(t, s->sheet->namePool), &name, &attributes);
    if ((caseSensitive ? name : UpperAscii(name)).find(wanted) == std::string::npos) continue;
    if (TakeHit(s, t, lookups)) return true;
  }
  s->at = nullptr;
  s->component = nullptr;
  s->pin = nullptr;
  return false;
}

}  // namespace

bool FindNextQuickConnectPin(QuickConnectSearch* s, const std::string& label, bool caseSensitive) {
  return FindNextPin(s, label, caseSensitive, nullptr);
}

SheetNet* QuickConnectNet(SheetRecord* sheet, const std::string& name, QuickConnectNetMade* made) {
  if (made) *made = QuickConnectNetMade{};
  unsigned char pname[256], normal[256];
  StringToPStr(name.substr(0, kFieldMax), pname);
  NormalizeNetName(pname, normal);
  if (normal[0] == 0) return nullptr;
  CurrentSheetFor current(sheet);
  SheetNet* net = FindDuplicateSheetNetName(normal, nullptr, false);
  if (net) return (net->stored.flags[0] & kNetTransparent) ? net : nullptr;
  net = NewSheetNet();
  if (!net) return nullptr;
  if (made) *made = QuickConnectNetMade{net, PoolUsed(sheet->namePool), PoolCapacity(sheet->namePool)};
  AppendSheetNet(net, &sheet->firstNet, &sheet->lastNet);
  SetSheetNetName(net, sheet->namePool, normal);
  ReserveSheetNetNumber(net);
  return net;
}

void TakeBackQuickConnectNet(SheetRecord* sheet, const QuickConnectNetMade& made) {
  if (!made.net || made.net->firstNode) return;
  CurrentSheetFor current(sheet);
  RemoveSheetNet(made.net, false, false);
  // Nothing else was named meanwhile: the bytes past the mark are the net's name alone.
  CutStringPoolBack(sheet->namePool, made.poolUsed, made.poolCapacity);
}

namespace {

// The stub the attach of the found pin would draw, and its open end coming to rest.
void AddStub(MoveOutcome* move, const QuickConnectSearch& s, const SheetNet* net) {
  const Point at = s.pin->head.points[0];
  MovedWire stub;
  stub.net = net;
  stub.after = {at, MovedInDirection(at, s.direction, kBridgeLength)};
  move->after.push_back(RestingPoint{stub.after.back(), net});
  move->wires.push_back(std::move(stub));
}

// The attach, told whether the net's bounds are current (GetSheetNetBounds's);
// once it has made its stub or failed to, they are (the stub measured or grew
// them, or they are measured), and it says so. The pin node it made, if asked.
bool AttachPin(QuickConnectSearch* s, SheetNet* net, bool* netBoundsCurrent, SheetNetNode** made = nullptr) {
  if (!s->pin || !s->component || s->connected) return false;
  CurrentSheetFor current(s->sheet);
  Point at = s->pin->head.points[0];
  SheetNetNode* node = NewSheetNetNode(&net->firstNode, &net->lastNode);
  bool ok = node != nullptr;
  if (ok) {
    node->net = net;
    node->stored.position = at;
    node->stored.slotCount = 1;
    node->component = s->component;
    node->componentId = s->component->stored.componentId;
    ok = CreateSheetWire(at, net, node, s->direction, false, *netBoundsCurrent) != nullptr;
    if (ok) {
      s->connected = true;
      MarkSheetModified(s->sheet);
      if (made) *made = node;
    } else {
      // The node was appended last: it goes again.
      SheetNetNode* previous = nullptr;
      for (SheetNetNode* n = net->firstNode; n != node; n = n->next) previous = n;
      (previous ? previous->next : net->firstNode) = nullptr;
      net->lastNode = previous;
      FreeSheetNetNode(node);
    }
  }
  if (!ok) GetSheetNetBounds(net);
  *netBoundsCurrent = true;
  return ok;
}

}  // namespace

bool AttachQuickConnectPin(QuickConnectSearch* s, SheetNet* net) {
  s->stubBlocked = false;
  if (!s->pin || !s->component || s->connected) return false;
  MoveOutcome move;
  AddStub(&move, *s, net);
  Point at{};
  if (FindMoveBlock(s->sheet, move, RestingMovers{}, &at) != MoveBlock::kNone) {
    s->stubBlocked = true;
    return false;
  }
  bool netBoundsCurrent = false;
  return AttachPin(s, net, &netBoundsCurrent);
}

int32_t AttachAllQuickConnectPins(QuickConnectSearch* s, const std::string& label, bool caseSensitive, SheetNet* net,
                                  int32_t* blocked) {
  int32_t count = 0, refused = 0;
  // The net's bounds as they come may be stale: the first attach measures
  // them, each further one grows them by its stub. Each match's component,
  // texts and whether its pin is wired are looked up in what the run
  // gathered (taking in each stub's pin node as it is made), and the stubs'
  // labels intern their name through the pool's index.
  bool boundsCurrent = false;
  StringPoolIndexing interning;
  HitLookups lookups(s->sheet);
  // The matches first, then what their stubs would be drawn over, in one
  // look at the sheet for all of them.
  std::vector<QuickConnectSearch> hits;
  for (bool more = s->pin != nullptr; more; more = FindNextPin(s, label, caseSensitive, &lookups)) {
    SpinBusyCursor();
    if (!s->connected) hits.push_back(*s);
  }
  MoveOutcome move;
  for (const QuickConnectSearch& hit : hits) AddStub(&move, hit, net);
  MoveBlocks every;
  Point at{};
  std::vector<bool> left(hits.size(), false);
  if (FindMoveBlock(s->sheet, move, RestingMovers{}, &at, &every) != MoveBlock::kNone) {
    for (uint32_t i : every.points) left[i] = true;
    for (uint32_t i : every.wires) left[i] = true;
  }
  for (size_t i = 0; i < hits.size(); ++i) {
    QuickConnectSearch& hit = hits[i];
    SpinBusyCursor();
    // A pin that two labels name is attached once.
    if (lookups.pins.Wired(hit.component->stored.componentId, hit.pin->head.points[0])) continue;
    if (left[i]) {
      ++refused;
      continue;
    }
    SheetNetNode* made = nullptr;
    if (AttachPin(&hit, net, &boundsCurrent, &made)) {
      ++count;
      lookups.pins.Add(net, made);
    }
  }
  if (blocked) *blocked = refused;
  return count;
}

void QuickConnect(SheetRecord* sheet) {
  if (!sheet) return;
  DialogState state;
  state.search.sheet = sheet;
  RunModalDialog(kQuickConnectDialog, 0, QuickConnectProc, &state);
}
