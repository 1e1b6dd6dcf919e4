// The ASCII schematic import; see SchematicAsciiImport.h. The reader hands
// over records one by one; each is built into the new sheet at once, except
// decals and element definitions, which are kept aside as prototypes that the
// components placed from them copy.
#include "schematic/database/ascii/SchematicAsciiImport.h"
#include "schematic/database/ascii/SchematicAsciiImportInternal.h"

#include "schematic/database/ascii/AsciiBuilding.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "kit/TextStyle.h"
#include "platform/core/BitArrays.h"
#include "platform/core/Strings.h"
#include "platform/draw/Geometry.h"
#include "platform/ui/Dialogs.h"
#include "schematic/database/ascii/SchematicAsciiReader.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/packages/Packaging.h"
#include "schematic/database/records/NumberSets.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/records/SheetLabelIndex.h"
#include "schematic/database/records/SheetTextStyles.h"
#include "schematic/database/texts/SheetTexts.h"
#include "suite/dialogs/CommonDialogs.h"

namespace {

// AsciiImportErrorText picks the message at code - 1, so the order here must follow the numbering
// of the positive error codes: code 1 shows the first line, code 2 the second. A message put in
// the middle would shift the text of the codes after it.
const char* const kImportMessages[] = {
    "Element number already used.",
    "Reference to an undefined Text Style.",
    "Reference to an undefined Decal.",
    "Reference to an undefined Component or Symbol.",
    "Pin number not found.",
    "Pin is already connected to another net.",
    "Reference to an undefined Junction.",
    "Reference to an undefined Bus.",
    "Wire starts and ends at same junction.  Not allowed!",
    "Wire connects to unspecified bus.",
    "Wire is missing an end-point coordinate.",
    "Component/Symbol Index already used.",
    "Value specified for UNITS is not allowed. Must be greater than zero.",
    "A value specified is not within the legal range.",
    "There are more sections defined for this package than allowed.",
    "The wire indicates a connection to a NETSYMBOL, but the index specified does not belong to one.",
    "Out of memory.",
    "The decal contains no element or library references.",
    "The library reference for the decal could not be found.",
    "The net is already a member of a different bus.",
    "Operation canceled.",
    "The file requires access to library symbols which are not available from this application.",
    "Invalid pin specification.",
    "Wrong file kind.",
    "This symbol already has 128 pins; no more pins can be added.",
    "More wires of the net meet at one point than a junction can hold.",
    "The sheet has more wires than can be numbered (32767).",
    "The sheet has more bus segments than can be numbered (32767).",
    "The net's paths join into a run of more points than a wire can hold (32767).",
};

}  // namespace

namespace ascii_import {

// Where the texts of the element being read go: its definition or decal.
void Import::Where(SheetText*** head, SheetText*** tail) {
  *head = *tail = nullptr;
  // An open numbered definition wins over the current decal. Element sets definition_ after it has
  // stored the entry, so the lookup here finds an existing one; when neither is open both pointers
  // stay null and the caller drops the text.
  if (definition_ > 0) {
    Definition* d = definitions_[definition_].get();
    *head = &d->firstText;
    *tail = &d->lastText;
  } else if (decal_) {
    *head = &decal_->firstText;
    *tail = &decal_->lastText;
  }
}

void Import::Style(const AsciiRecord& r) { PushNode(sheet_->textStyles, NewStyle(r)); }

// A numbered element becomes a shared definition that decals list by number, an unnumbered one
// goes straight into the decal being read. Number 0 stands for no number; the upper limit is that
// of the 16-bit numbers in the decals' element lists.
void Import::Element(const AsciiRecord& r) {
  if (r.number != 0 && (r.number < 1 || r.number > INT16_MAX)) throw Stop{kAsciiImportOutOfRange};
  SheetElement* e = NewElement(r);
  if (!e) return;
  if (r.number > 0) {
    // Elements and texts share this one map, so a number used by a text is taken for an element as
    // well. The new element belongs to nothing yet and must be freed before the throw.
    if (definitions_.count(r.number)) {
      DisposeSheetElement(e);
      throw Stop{kAsciiImportElementNumberUsed};
    }
    auto def = std::make_unique<Definition>();
    def->element = e;
    definitions_[r.number] = std::move(def);
    // Leaves the definition open, so that the pin texts which follow go to it through Where.
    definition_ = r.number;
  } else if (decal_) {
    AppendSheetElement(e, &decal_->prototype->firstElement, &decal_->prototype->lastElement);
    // Tells DecalEnd that the decal was drawn in the file and needs no symbol from a library.
    decal_->hasContents = true;
    definition_ = 0;
  } else {
    DisposeSheetElement(e);  // a sheet element: nothing
  }
}

// Gives NewTextIn the new sheet's styles, name pool and current style, so the texts of
// definitions, decals and the sheet itself draw on the same tables.
SheetText* Import::NewText(int16_t kind, const AsciiTextAttributes& a, SheetText** head, SheetText** tail,
                           bool withOffset, int16_t owner) {
  return NewTextIn(kind, a, head, tail, withOffset, owner, sheet_->textStyles, sheet_->namePool,
                   sheet_->currentTextStyle);
}

void Import::Text(const AsciiRecord& r) {
  if (r.number != 0 && (r.number < 1 || r.number > INT16_MAX)) throw Stop{kAsciiImportOutOfRange};
  nodeAttributes_.clear();
  if (r.number > 0) {
    if (definitions_.count(r.number)) throw Stop{kAsciiImportElementNumberUsed};
    auto def = std::make_unique<Definition>();
    NewText(r.textKind, r.attributes, &def->firstText, &def->lastText, false, 0);
    definitions_[r.number] = std::move(def);
    // A text takes no pin texts. Closing the definition sends later ones to the current decal, or
    // nowhere, instead of to the element read before this text.
    definition_ = 0;
  } else if (decal_) {
    NewText(r.textKind, r.attributes, &decal_->firstText, &decal_->lastText, false, 0);
    decal_->hasContents = true;
    definition_ = 0;
  }
}

// A pin text goes where its NODE went and takes the NODE's pin number as kind.
void Import::PinText(const AsciiRecord& r) {
  SheetText** head = nullptr;
  SheetText** tail = nullptr;
  Where(&head, &tail);
  if (!head) return;
  NewText(nodePin_, r.attributes, head, tail, false, 0);
}

// Closes the current decal. One with contents of its own or a list of definitions is complete; an
// empty one is a reference by name, and its prototype is replaced by the library symbol of that
// name. decal_ is cleared first, so it no longer points at the decal whichever way the method
// ends.
void Import::DecalEnd() {
  pinNumbers_.clear();
  Decal* d = decal_;
  decal_ = nullptr;
  if (!d || d->hasContents || !d->definitions.empty()) return;
  if (d->name.empty()) throw Stop{kAsciiImportEmptyDecal};
  SheetText* texts = nullptr;
  std::string note;
  SheetComponent* symbol = gSchematicDatabaseHooks.asciiLibrarySymbol
                               ? gSchematicDatabaseHooks.asciiLibrarySymbol(sheet_, d->name, &texts, &note)
                               : nullptr;
  if (!symbol) throw Stop{kAsciiImportLibrarySymbolMissing};
  if (!note.empty()) Note("line " + std::to_string(d->line) + ": " + note, "symbol from a library");
  // The flags set from the DECAL record, such as transparency, sit on the old prototype and must
  // be carried over before it is disposed of.
  symbol->stored.componentFlags[0] |= d->prototype->stored.componentFlags[0];
  DisposeSheetComponent(d->prototype);
  d->prototype = symbol;
  d->firstText = texts;
  // The library hands back just the head of the list, so the tail is found by walking it. Without
  // texts both ends are null.
  for (d->lastText = texts; d->lastText && d->lastText->next;) d->lastText = d->lastText->next;
}

// A component from a decal reference.
void Import::Place(const AsciiPlacement& p, uint8_t kindFlag, const std::string& designator) {
  auto found = decals_.find(p.decal);
  if (found == decals_.end()) throw Stop{kAsciiImportUndefinedDecal};
  const Decal& d = *found->second;
  if (p.index > INT16_MAX) throw Stop{kAsciiImportOutOfRange};

  SheetComponent* c = DuplicateSheetComponent(d.prototype, sheet_->namePool, sheet_->namePool, true);
  if (!c) throw Stop{kAsciiImportNoMemory};
  SheetText* head = nullptr;
  SheetText* tail = nullptr;
  // Until they are linked into the sheet the component and its texts belong to this method, so an
  // error must free them here. A reserved id is not given back, because a stopped import discards
  // the whole sheet.
  auto fail = [&](int16_t code) {
    DisposeSheetComponent(c);
    DisposeTextList(head);
    throw Stop{code};
  };
  int16_t id = 0;
  if (p.index >= 1) {
    if (NumberInUse(sheet_->componentIdSet, p.index)) fail(kAsciiImportIndexUsed);
    if (!ReserveNumber(sheet_->componentIdSet, p.index, kMaxSixteenBitNumber)) fail(kAsciiImportNoMemory);
    id = int16_t(p.index);
  } else {
    if (nextTemporary_ <= -kMaxSixteenBitNumber) fail(kAsciiImportOutOfRange);
    id = nextTemporary_--;
  }
  c->stored.componentId = id;
  c->stored.componentFlags[0] |= kindFlag;
  if (p.refLink) c->stored.componentFlags[0] |= kComponentRefLink;
  c->stored.serial = uint32_t(p.serial);
  AsciiPoint at = p.position;
  if (at.h == -1 && at.v == -1) at = AsciiPoint{};
  Point position;
  // ScalePoint reports a bad coordinate by throwing. It is caught here so that fail can free the
  // copy before the same code is thrown on.
  try {
    position = ScalePoint(at, true, d.offset);
  } catch (const Stop& stop) {
    fail(stop.code);
  }
  c->stored.position = position;
  // This must come before the definitions' elements are appended to the same list below. Those are
  // moved one by one as they are copied, so each element is shifted once.
  for (SheetElement* e = c->firstElement; e; e = e->next) OffsetSheetElement(e, position);
  auto copyTexts = [&](const SheetText* from) {
    for (const SheetText* s = from; s; s = s->next) {
      SheetText* t = NewSheetText(&head, &tail);
      if (!t) fail(kAsciiImportNoMemory);
      SetStoredSheetText(t, s->stored);
      t->style = s->style;
      // The copies carry the component's id, negative ids included; Finish relies on it to find
      // the texts of renumbered components.
      SetSheetTextOwnerId(t, id);
      OffsetRect(&t->stored.bounds, position.h, position.v);
    }
  };
  copyTexts(d.firstText);
  for (int32_t n : d.definitions) {
    auto def = definitions_.find(n);
    // A listed number without a definition adds nothing and the placement goes on.
    if (def == definitions_.end()) continue;
    if (def->second->element) {
      SheetElement* e = CopySheetElement(def->second->element, &c->firstElement, &c->lastElement);
      if (!e) fail(kAsciiImportNoMemory);
      OffsetSheetElement(e, position);
    }
    copyTexts(def->second->firstText);
  }
  // The bounds: the graphics without the pins.
  Rect u = kEmptySheetRect;
  for (const SheetElement* e = c->firstElement; e; e = e->next) {
    // Pins do not count towards the bounds, so a component made up of nothing but pins keeps
    // kEmptySheetRect.
    if (e->head.kind == kElementNode) continue;
    const Rect& b = e->head.bounds;
    u = Rect{std::min(u.top, b.top), std::min(u.left, b.left), std::max(u.bottom, b.bottom),
             std::max(u.right, b.right)};
  }
  SetSheetComponentBounds(c, u);
  // The designator and the symbol name go into the first texts that show them.
  bool hasRefDes = false, named = false;
  for (SheetText* t = head; t; t = t->next) {
    if (t->stored.textKind == kTextRefDes && !(TextFlagsWord(t) & kTextFlagFree) && !hasRefDes) {
      hasRefDes = true;
      // Setting the string can change the text's bounds and with them its anchor. The anchor is
      // measured before and after and the difference taken back: if h goes from 100 to 92, the
      // bounds move by 8 and the designator stays where the decal put it.
      Point anchor = DefaultTextAnchor(t);
      SetSheetTextString(t, sheet_->namePool, designator);
      Point moved = DefaultTextAnchor(t);
      OffsetRect(&t->stored.bounds, int16_t(anchor.h - moved.h), int16_t(anchor.v - moved.v));
    } else if (t->stored.textKind == kTextName && !named) {
      named = true;
      SetSheetTextString(t, sheet_->namePool, GetSheetComponentSymbolName(c, sheet_->namePool));
    }
  }
  // A decal without a fitting reference text still needs somewhere to keep the designator, so a
  // hidden text is added for it. It takes style number 1, or the sheet's current style when there
  // is none.
  if (!hasRefDes) {
    SheetText* t = NewSheetText(&head, &tail);
    if (!t) fail(kAsciiImportNoMemory);
    SetSheetTextKind(t, kTextRefDes);
    SetSheetTextOwnerId(t, id);
    t->style = FindTextStyleByNumber(sheet_->textStyles, 1);
    if (!t->style) t->style = sheet_->currentTextStyle;
    SetTextFlagsWord(t, kTextFlagHidden);
    SetSheetTextString(t, sheet_->namePool, designator);
    PlaceTextLeftAboveComponent(c, t);
  }
  // Done while the component and its texts are still local, so fail may free them. Whatever error
  // comes back is reported as a value out of range.
  if (RenumberSymbolPins(c->firstElement, head, sheet_->namePool, id, p.action != 0, nullptr) != noErr)
    fail(kAsciiImportOutOfRange);
  // From here the sheet owns the component and, after the splice below, its texts; fail must not
  // be called any more, as it would free what the sheet still links to.
  AppendSheetComponent(c, &sheet_->firstComponent, &sheet_->lastComponent);
  // The whole chain is hung on the end of the sheet's list. Nothing follows tail, so the walk from
  // head in transform below still meets this component's texts alone.
  if (head) {
    if (sheet_->lastText)
      sheet_->lastText->next = head;
    else
      sheet_->firstText = head;
    sheet_->lastText = tail;
  }
  if (c->stored.serial > sheet_->stored.lastComponentSerial) sheet_->stored.lastComponentSerial = c->stored.serial;
  if (id < 0) temporary_.push_back(c);

  auto transform = [&](int16_t code) {
    TransformSheetComponent(c, position, code);
    for (SheetText* t = head; t; t = t->next) TransformSheetText(t, position, code);
  };
  // Mirrors come before the rotation, and all of them turn about the placement position. The order
  // matters: mirroring after a quarter turn would give a different picture.
  if (p.rotation & kAsciiMirrorX) transform(kMirrorHorizontal);
  if (p.rotation & kAsciiMirrorY) transform(kMirrorVertical);
  // Without the mirror bits the rest is an angle in degrees, brought into 0 to 359: 450 becomes
  // 90. 270 is passed on as kRotateMinus90, and an angle that is no multiple of 90, such as 45,
  // turns nothing.
  int32_t angle = ((p.rotation & ~(kAsciiMirrorX | kAsciiMirrorY)) % 360 + 360) % 360;
  if (angle != 0 && angle % 90 == 0) transform(int16_t(angle == 270 ? kRotateMinus90 : angle));
}

// Takes one record from the reader; 0 lets the reading go on, another value is the error code. The
// methods called here report errors by throwing Stop, which is turned into a return value so that
// it does not pass through the reader.
int16_t Import::OnRecord(const AsciiRecord& r) {
  line_ = r.line;
  try {
    switch (r.kind) {
      case kAsciiVersionRecord:
        if (r.library) return kAsciiImportWrongFileKind;
        break;
      case kAsciiUnitsRecord:
        if (r.number <= 0) return kAsciiImportBadUnits;
        // The check above keeps this from dividing by zero. UNITS of 1000 gives a scale of 0.072,
        // UNITS of 72 gives 1.
        scale_ = 72.0 / r.number;
        break;
      case kAsciiStyleRecord:
        Style(r);
        break;
      case kAsciiElementRecord:
        Element(r);
        break;
      case kAsciiTextRecord:
        Text(r);
        break;
      case kAsciiPinTextRecord:
        PinText(r);
        break;
      case kAsciiDecalRecord: {
        if (r.number < 1 || r.number > INT16_MAX) return kAsciiImportOutOfRange;
        auto d = std::make_unique<Decal>();
        d->prototype = NewSheetComponent();
        if (!d->prototype) return kAsciiImportNoMemory;
        d->name = r.text.substr(0, kSymbolNameMax);
        if (r.text.size() > size_t(kSymbolNameMax))
          Note("symbol name cut to 17 characters: " + r.text, "symbol name cut");
        SetSheetComponentSymbolName(d->prototype, sheet_->namePool, d->name);
        d->prototype->stored.classId = uint32_t(r.value);
        if (r.flag) d->prototype->stored.componentFlags[0] |= kComponentTransparent;
        d->offset = r.points[0];
        d->line = r.line;
        // decal_ is a plain pointer to an object the map owns, so it is taken before the move
        // empties d. Replacing an older decal of the same number does not touch components already
        // placed, as they are copies.
        decal_ = d.get();
        decals_[r.number] = std::move(d);  // a later decal of the number replaces it
        definition_ = 0;
        pinNumbers_.clear();
        break;
      }
      case kAsciiElementListRecord:
        if (!decal_) break;
        for (int16_t n : r.numbers) {
          if (n < 1) return kAsciiImportOutOfRange;
          // A number listed twice is kept once, or Place would copy its graphics and texts twice.
          // The order of first mention is the order in which they are copied.
          if (std::find(decal_->definitions.begin(), decal_->definitions.end(), n) == decal_->definitions.end())
            decal_->definitions.push_back(n);
        }
        break;
      case kAsciiDecalEndRecord:
        DecalEnd();
        break;
      case kAsciiComponentRecord:
        ComponentHead(r);
        break;
      case kAsciiSectionRecord:
        // The component has to be in the sheet first, since Section records a pointer to it. The
        // section's class id is the one the component copied from its decal.
        Place(r.placement, 0, designator_);
        Section(LastPlaced(), LastPlaced()->stored.classId);
        break;
      case kAsciiUnusedSectionRecord:
        // A section without a component still takes its slot in the package, so the sections after
        // it keep their positions.
        Section(nullptr, uint32_t(r.value));
        break;
      case kAsciiSwapPairRecord:
        // The pairs are collected as one tab-separated string: two of them give four fields with
        // three tabs and a swapCount_ of 2. PinSwapsEnd splits and stores the string in this form.
        if (!swaps_.empty()) swaps_ += '\t';
        swaps_ += r.text + '\t' + r.text2;
        ++swapCount_;
        break;
      case kAsciiPinSwapsEndRecord:
        PinSwapsEnd(r.flag);
        break;
      case kAsciiHiddenNetRecord:
        // Starts the string with the net's name; HiddenPin adds the pins and, at the end, stores
        // it.
        hidden_ = UpperAscii(r.text);
        break;
      case kAsciiHiddenPinRecord:
        HiddenPin(r.text);
        break;
      case kAsciiComponentEndRecord:
        // With no current package, sections and hidden connections that follow are not recorded in
        // the one just finished.
        package_ = 0;
        break;
      case kAsciiSymbolRecord: {
        std::string designator = r.text.substr(0, kDesignatorMax);
        if (r.text.size() > size_t(kDesignatorMax))
          Note("symbol designator cut to 63 characters", "symbol designator cut");
        Place(r.placement, kComponentPlainGraphic, designator);
        break;
      }
      case kAsciiNetSymbolRecord:
        Place(r.placement, kComponentNetSymbol, "");
        break;
      case kAsciiFreeTextRecord:
        NewText(kTextLoose, r.attributes, &sheet_->firstText, &sheet_->lastText, true, 0);
        ExpandTitleFieldText(sheet_, sheet_->lastText);
        break;
      case kAsciiGridRecord: {
        int16_t grid = ScaleValue(r.number);
        // A scaled grid below 1 falls back to 9 and a grid of 1 is raised to 2; larger values are
        // taken as they are.
        sheet_->stored.gridStep = grid < 1 ? 9 : std::max<int16_t>(grid, 2);
        break;
      }
      case kAsciiDrawingNumberRecord:
        sheet_->stored.drawingNumber = uint32_t(r.number);
        break;
      case kAsciiOffsetRecord:
        offset_ = r.points[0];
        offsetOn_ = true;
        break;
      case kAsciiNetPrefixRecord:
      case kAsciiRefPrefixRecord: {
        std::string prefix = r.text.substr(0, kPrefixMax);
        if (r.text.size() > size_t(kPrefixMax)) Note("prefix cut to 7 characters: " + r.text, "prefix cut");
        // Net name prefixes are stored in capitals, reference prefixes as written. The cut above
        // keeps the text within the length of the Pascal string field.
        if (r.kind == kAsciiNetPrefixRecord) prefix = UpperAscii(prefix);
        uint8_t* field = r.kind == kAsciiNetPrefixRecord ? sheet_->stored.netNamePrefix : sheet_->stored.refDesPrefix;
        StringToPStr(prefix, field);
        break;
      }
      case kAsciiPlatformRecord:
        windows_ = r.number == 1;
        break;
      case kAsciiErrorRecord:
        result_->errorCode = r.value;
        // When the import has noted a line of its own in stopLine_, that line and its text are
        // reported instead of the ones the reader gives.
        result_->errorLine = stopLine_ ? stopLine_ : r.number;
        result_->errorLineText = stopLine_ ? stopLineText_ : r.text;
        break;
      case kAsciiBusRecord:
        Bus(r);
        break;
      case kAsciiBusSegmentRecord:
        BusSegment(r);
        break;
      case kAsciiNetRecord:
        NetHead(r);
        break;
      case kAsciiJunctionRecord:
        Junction(r);
        break;
      case kAsciiWireRecord:
        Wire(r);
        break;
      case kAsciiPinRecord:
        Pin(r);
        break;
      case kAsciiPathRecord:
        Path(r);
        break;
      case kAsciiNetLabelRecord:
        NetLabel(r);
        break;
      case kAsciiLabelRecord:
        Label(r);
        break;
      case kAsciiNetEndRecord:
        NetEnd();
        break;
      default:
        break;
    }
  } catch (const Stop& stop) {
    return stop.code;
  }
  return 0;
}

// Completes the sheet once the records are all in. Ids come first, as the texts, pin nodes and
// packages handled after them have to see the final numbers.
void Import::Finish() {
  // Components without INDEX= take the lowest free ids, their texts with them.
  std::map<int16_t, int16_t> ids;
  for (SheetComponent* c : temporary_) {
    // Waiting until now keeps these ids clear of the indexes the file claims: with 1 and 3 taken,
    // two components without an index get 2 and 4. A result of 0 means that no number is left.
    int32_t id = TakeLowestNumber(sheet_->componentIdSet, kMaxSixteenBitNumber);
    if (!id) throw Stop{kAsciiImportOutOfRange};
    ids[c->stored.componentId] = int16_t(id);
    c->stored.componentId = int16_t(id);
  }
  for (SheetText* t = WalkSheetTexts(sheet_); t && !ids.empty(); t = t->next) {
    auto found = t->stored.textKind != kTextLoose ? ids.find(t->stored.ownerId) : ids.end();
    if (found != ids.end()) SetSheetTextOwnerId(t, found->second);
  }
  for (SheetNet* net = WalkSheetNets(sheet_); net && !ids.empty(); net = net->next)
    for (SheetNetNode* node = net->firstNode; node; node = node->next)
      if (IsPinNode(node) && node->component) node->componentId = node->component->stored.componentId;
  for (SheetComponent* c = WalkSheetComponents(sheet_); c; c = c->next)
    if (c->stored.serial == 0) StampSheetComponentSerial(c, sheet_);
  RebuildSheetNetNumberMap(sheet_);
  RebuildBusNumberMap(sheet_);
  GrowingOwnerTexts texts(sheet_);  // each section's texts without a walk of them all
  for (Handle p = sheet_->firstPackage; p; p = PackageOf(p)->next) AttachComponentToPackage(sheet_, p, false, &texts);
  RefreshTitleBlockTexts(sheet_);
}

// A *COMP head: the designator, and a package when it has package fields.
void Import::ComponentHead(const AsciiRecord& r) {
  designator_ = r.text.substr(0, kDesignatorMax);
  if (r.text.size() > size_t(kDesignatorMax)) Note("designator cut to 63 characters: " + r.text, "designator cut");
  package_ = 0;
  if (r.text2.empty()) return;
  // The fields: the string's with the designator as the second.
  std::string fields;
  size_t comma = r.text2.find(',');
  // The designator goes in after the first field: "A,B,C" with designator U3 becomes A, U3, B, C
  // separated by tabs. Without a comma the whole string is the first field and U3 ends the list.
  fields = r.text2.substr(0, comma) + '\t' + designator_;
  if (comma != std::string::npos) fields += '\t' + r.text2.substr(comma + 1);
  std::replace(fields.begin(), fields.end(), ',', '\t');
  Handle package = NewSheetPackage(&sheet_->firstPackage, &sheet_->lastPackage);
  if (!package) throw Stop{kAsciiImportNoMemory};
  Handle text = NewHandle(Size(fields.size()));
  if (!text) throw Stop{kAsciiImportNoMemory};
  if (!fields.empty()) std::memcpy(HandleData(text), fields.data(), fields.size());
  PackageOf(package)->packageFields = text;
  if (r.flag) PackageOf(package)->packageFlags[0] |= kPinSwapsUnavailable;
  package_ = package;
}

// A section of the current package: the component placed for it, or none.
void Import::Section(SheetComponent* component, uint32_t classId) {
  // Cleared even when there is no package, so that pairs read for an earlier section cannot end up
  // in this one.
  swaps_.clear();
  swapCount_ = 0;
  if (!package_) return;
  SheetPackage* package = PackageOf(package_);
  if (package->sectionCount >= kMaxPackageSections) throw Stop{kAsciiImportTooManySections};
  Size size = Size(sizeof(ComponentSection)) * (package->sectionCount + 1);
  if (!package->sections) {
    package->sections = NewHandleClear(size);
    if (!package->sections) throw Stop{kAsciiImportNoMemory};
  } else {
    // Resizing may move memory, so the package is looked up again from its handle before the new
    // section is written. sectionCount goes up after the slot is filled and thus counts finished
    // sections.
    SetHandleSize(package->sections, size);
    if (MemError() != noErr) throw Stop{kAsciiImportNoMemory};
  }
  package = PackageOf(package_);
  ComponentSection& s = SectionsOf(package->sections)[package->sectionCount];
  s = ComponentSection{component, classId, 0, 0};
  package->sectionCount++;
  if (component) component->stored.componentFlags[0] |= kComponentPackaged;
}

// The end of a section's pin swaps: applied to its component when asked,
// then kept in the section.
void Import::PinSwapsEnd(bool apply) {
  // The swaps belong to the section added last, so there must be a package with at least one.
  if (!package_ || PackageOf(package_)->sectionCount < 1) return;
  ComponentSection* s = &SectionsOf(PackageOf(package_)->sections)[PackageOf(package_)->sectionCount - 1];
  if (apply && s->component) {
    // Each pair turns the symbol's pin number into the package's.
    for (const PinSwapPair& pair : PinSwapPairs(swaps_, swapCount_))
      if (!ReplacePinText(sheet_, s->component, pair.packagePin, UpperAscii(pair.symbolPin)))
        throw Stop{kAsciiImportPinNotFound};
    // The marks are cleared after the last pair, over all of the sheet's texts, so that none
    // carries over into the swaps of another section.
    for (SheetText* t = WalkSheetTexts(sheet_); t; t = t->next)
      SetTextFlagsWord(t, uint16_t(TextFlagsWord(t) & ~kTextFlagChangedPin));
    indexedLast_ = nullptr;  // the pins' names changed
  }
  Handle text = NewHandle(Size(swaps_.size()));
  if (!text) throw Stop{kAsciiImportNoMemory};
  if (!swaps_.empty()) std::memcpy(HandleData(text), swaps_.data(), swaps_.size());
  // NewHandle may have moved the sections, so the pointer taken above is not used again but
  // fetched anew.
  s = &SectionsOf(PackageOf(package_)->sections)[PackageOf(package_)->sectionCount - 1];
  if (s->pinSwaps) DisposeHandle(s->pinSwaps);
  s->pinSwaps = text;
  // The count field has 16 bits; a larger number is held at 65535 instead of wrapping round.
  s->pinSwapCount = uint16_t(std::min<int32_t>(swapCount_, UINT16_MAX));
  swaps_.clear();
  swapCount_ = 0;
}

// A hidden connection's pin, or its end (an empty pin): the text joins the
// sheet's package names and the package's hidden set.
void Import::HiddenPin(const std::string& pin) {
  if (!pin.empty()) {
    hidden_ += '\t' + UpperAscii(pin);
    return;
  }
  if (!package_ || hidden_.empty()) return;
  if (hidden_.size() > 255) {
    // The note is written before the cut, so it still shows the full text.
    Note("hidden connection cut to 255 characters: " + hidden_, "hidden connection cut");
    hidden_.resize(255);
  }
  int16_t index = packageNames_.FindOrAdd(hidden_, &sheet_->firstPackageName, &sheet_->lastPackageName);
  hidden_.clear();
  if (index < 1) throw Stop{kAsciiImportNoMemory};
  // Names are numbered from 1 and bits from 0, so name 3 sets bit 2. The set is created on the
  // package's first hidden connection, large enough for that bit.
  Handle& set = PackageOf(package_)->hiddenNames;
  if (!set) set = BitArrayNew(index);
  if (!set || !BitArraySet(PackageOf(package_)->hiddenNames, index - 1)) throw Stop{kAsciiImportNoMemory};
}

// One import run: its records, then the poll of the progress.
struct ImportRun {
  Import* import;
  const AsciiInput* input;
  int32_t total;
  int32_t done = 0;           // the file's position when last asked
  int32_t untilPosition = 0;  // records until it is asked again
};
// The file's position, a call to the system, is asked at the first records
// (until the reader has taken in some of the file) and then every this many:
// it moves only as the reader takes in its next buffer, many records at a
// time.
constexpr int32_t kRecordsPerPosition = 64;

// The callback given to the reader: the import takes the record first, then the poll may stop the
// run. After an error, and for the error and end records, the poll is skipped.
int16_t HandleRecord(const AsciiRecord& record, void* user) {
  auto* run = static_cast<ImportRun*>(user);
  const int16_t code = run->import->OnRecord(record);
  if (code || !gSchematicDatabaseHooks.asciiImportPoll || record.kind == kAsciiErrorRecord ||
      record.kind == kAsciiEndRecord)
    return code;
  // The countdown starts again at 63, so the position is asked at every 64th record. While it is
  // still 0 it is asked at each record.
  if (run->input->file && (run->untilPosition-- <= 0 || run->done == 0)) {
    run->untilPosition = kRecordsPerPosition - 1;
    if (GetFPos(run->input->file, &run->done) != noErr) run->done = 0;
  }
  // The position is held to the total, which is 0 when the file's length could not be read. An
  // answer other than noErr or a cancel is reported as a lack of memory.
  switch (gSchematicDatabaseHooks.asciiImportPoll(std::min(run->done, run->total), run->total)) {
    case noErr:
      return 0;
    case kErrCancelled:
      return int16_t(kErrCancelled);
    default:
      return kAsciiImportNoMemory;
  }
}

}  // namespace ascii_import

using namespace ascii_import;

// Builds the import in a new sheet and hands it over in the result on success alone; on failure
// the sheet is disposed of here and the caller finds the error code, with the line if the reader
// reported one.
bool ImportSchematicAscii(const AsciiInput& input, const std::string& name, AsciiImportResult* result) {
  *result = AsciiImportResult();
  SheetRecord* sheet = NewSheetRecord();
  if (!sheet) {
    result->errorCode = kAsciiImportNoMemory;
    return false;
  }
  bool ok = false;
  {
    // The wiring routines work on the current sheet.
    CurrentSheetFor current(sheet);
    // Every name and text interned into the new sheet's pool is found
    // through an index rather than by a search of the whole pool.
    StringPoolIndexing indexing;
    // The splits of nets joined by name rename the labels of every piece
    // split off: they find them through the index.
    SheetLabelIndex labels(sheet);
    Import import(sheet, result);
    ImportRun run{&import, &input, 0};
    if (input.file && GetEOF(input.file, &run.total) != noErr) run.total = 0;
    ok = ReadSchematicAscii(input, name, HandleRecord, nullptr, &run);
    if (ok) {
      // Finish runs outside OnRecord, so its Stop has to be caught here.
      try {
        import.Finish();
      } catch (const Stop& stop) {
        result->errorCode = stop.code;
        ok = false;
      }
    }
  }
  // The block above has ended, so the import, the label index and the current-sheet setting, which
  // refer to the sheet, are gone before it is disposed of.
  if (!ok) {
    // A failure that left no code of its own is given the general format error, so the caller does
    // not see a failure with code 0.
    if (result->errorCode == 0) result->errorCode = kAsciiErrorFormat;
    DisposeSheetRecord(sheet);
    return false;
  }
  result->sheet = sheet;
  return true;
}

// Opens the file for reading and closes it again whether or not the import succeeds. If it cannot
// be opened, the system's error becomes the error code.
bool ImportSchematicAsciiFile(const FSSpec* spec, AsciiImportResult* result) {
  *result = AsciiImportResult();
  int16_t file = 0;
  OSErr err = FSpOpenDF(spec, fsRdPerm, &file);
  if (err != noErr) {
    result->errorCode = err;
    return false;
  }
  AsciiInput input;
  input.file = file;
  bool ok = ImportSchematicAscii(input, FSSpecName(*spec), result);
  FSClose(file);
  return ok;
}

// Negative codes take their text from the reader, codes from 1 up to the end of the table from
// here. 0 and larger codes give an empty string.
std::string AsciiImportErrorText(int32_t code) {
  if (code < 0) return AsciiReaderErrorText(code);
  if (code >= 1 && code <= int32_t(sizeof(kImportMessages) / sizeof(kImportMessages[0])))
    return kImportMessages[code - 1];
  return {};
}

namespace {

constexpr int32_t kAsciiFileErrorDialog = 1022;

struct AsciiFileErrorDialogText {
  std::string message, lineText, where;
};

// Fills the three text items once, when the dialog opens; the other messages are left to the
// default handling by returning 0.
int16_t AsciiFileErrorDialogProc(DialogRef d, const DialogMessage* m) {
  if (m->kind != kDialogInit) return 0;
  const auto* shown = static_cast<const AsciiFileErrorDialogText*>(GetDialogUserData(d));
  SetDialogItemText(d, 3, shown->message);
  SetDialogItemText(d, 4, shown->lineText);
  SetDialogItemText(d, 5, shown->where);
  return 0;
}

}  // namespace

void ShowAsciiFileError(int16_t dialogFlags, const FSSpec& file, std::string_view failed, int32_t code, int32_t line,
                        const std::string& lineText) {
  // The texts live on this function's stack and the dialog gets just a pointer to them, which
  // holds because the modal dialog is over before the function returns.
  AsciiFileErrorDialogText shown{FileErrorText(OSErr(code), FSSpecPath(file), failed, AsciiImportErrorText(code)),
                                 lineText, "Error encountered on or before line " + std::to_string(line) + "."};
  RunModalDialog(kAsciiFileErrorDialog, dialogFlags, AsciiFileErrorDialogProc, &shown);
}
