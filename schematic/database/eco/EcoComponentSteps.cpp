// The component steps: delete, relabel, update and add components, and the
// preparation that ties the sheet's components to the current state.
#include <algorithm>
#include <cctype>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kit/FailureFrames.h"
#include "platform/core/Strings.h"
#include "schematic/database/eco/EcoStepsInternal.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/packages/PackageReference.h"
#include "schematic/database/packages/Packaging.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/texts/SheetTexts.h"

namespace {

// The footprint keys of a component's attribute string, in the order of the
// tab fields of an ECO component's package text.
constexpr const char* kFootprintKeys[] = {"SH", "PN", "SP", "HT"};

// The instance fields a late match drops: they belonged to the component
// that stood under the designator before.
constexpr const char* kInstanceKeys[] = {"ED", "U1", "U2", "U3", "U4", "U5", "U6", "U7", "U8", "U9"};

SheetText* AttributeStringText(SheetRecord* sheet, SheetComponent* component, bool create) {
  const int32_t id = component->stored.componentId;
  if (SheetText* t = FindComponentAttributeText(component, EcoOwnerTexts(sheet, id), 2)) return t;
  if (!create) return nullptr;
  SheetText* t = AddSheetText(sheet, Point{0, 0}, "");
  if (!t) RaiseFailure(kErrNoMemory);
  SetSheetTextKind(t, kTextInterface);
  SetSheetTextOwnerId(t, id);
  SetTextFlagsWord(t, kTextFlagHidden);
  PlaceTextAboveComponent(component, t);
  return t;
}

// The texts a step deletes: each taken out of the list when the step ends,
// all in one walk of the list (a text deleted on its own is searched for
// from the list's head). Until then the step passes over them.
class DoomedTexts {
 public:
  explicit DoomedTexts(SheetRecord* sheet) : sheet_(sheet) {}
  ~DoomedTexts() {
    if (doomed_.empty()) return;
    SheetText* previous = nullptr;
    for (SheetText *t = WalkSheetTexts(sheet_), *next = nullptr; t; t = next) {
      next = t->next;
      if (!doomed_.count(t)) {
        previous = t;
        continue;
      }
      UnlinkSheetText(t, previous, &sheet_->firstText, &sheet_->lastText);
      DisposeSheetText(t);
    }
  }
  DoomedTexts(const DoomedTexts&) = delete;
  DoomedTexts& operator=(const DoomedTexts&) = delete;
  void Delete(SheetText* text) {
    if (text) doomed_.insert(text);
  }
  bool Holds(const SheetText* text) const { return doomed_.count(text) != 0; }

 private:
  SheetRecord* sheet_;
  std::unordered_set<const SheetText*> doomed_;
};

// The component's VALUE text (or, with attribute, its VALUE-as-attribute
// text) that the step has not deleted yet, as FindComponentAttributeText
// finds them.
SheetText* ValueText(SheetRecord* sheet, const SheetComponent* component, bool attribute, const DoomedTexts& doomed) {
  const int32_t id = component->stored.componentId;
  for (SheetText* t : EcoOwnerTexts(sheet, id))
    if (t->stored.textKind == kTextValue && t->stored.ownerId == id &&
        ((TextFlagsWord(t) & kTextFlagAttribute) != 0) == attribute && !doomed.Holds(t))
      return t;
  return nullptr;
}

void ClearInstanceFields(SheetRecord* sheet, SheetComponent* component, DoomedTexts* doomed) {
  doomed->Delete(ValueText(sheet, component, false, *doomed));
  doomed->Delete(ValueText(sheet, component, true, *doomed));
  SheetText* t = AttributeStringText(sheet, component, false);
  if (!t) return;
  std::string attributes = SheetTextString(t, sheet->namePool);
  for (const char* key : kInstanceKeys) attributes = RemoveAttributeField(key, attributes);
  SetSheetTextString(t, sheet->namePool, attributes);
}

// A text of the component of that kind, made (hidden unless shown) when missing.
SheetText* OwnedTextOfKind(SheetRecord* sheet, SheetComponent* component, int16_t kind, bool visible) {
  const int32_t id = component->stored.componentId;
  const SheetOwnerTexts::Range texts = EcoOwnerTexts(sheet, id);
  SheetText* t = kind == kTextRefDes ? FindComponentRefDesText(texts, id) : FindComponentNameText(component, texts);
  if (t) return t;
  t = AddSheetText(sheet, Point{0, 0}, "");
  if (!t) RaiseFailure(kErrNoMemory);
  SetSheetTextKind(t, kind);
  SetSheetTextOwnerId(t, id);
  SetTextFlagsWord(t, visible ? 0 : kTextFlagHidden);
  PlaceTextLeftAboveComponent(component, t);
  return t;
}

void SetPackageField(Handle package, int32_t n, const std::string& value) {
  SetPackageFieldsText(package, SetTabField(PackageFieldsText(package), n, value));
}

// The package text of the ECO component (the footprint fields joined by tabs).
std::string EcoFootprintText(const EcoContext* context, const EcoComponent* component) {
  return EcoPoolText(context, component->packageToken);
}

}  // namespace

void SetFootprintFields(const EcoContext* file, const EcoComponent* fileComponent, SheetRecord* sheet,
                        SheetComponent* component) {
  SheetText* t = AttributeStringText(sheet, component, true);
  const std::string footprint = EcoFootprintText(file, fileComponent);
  std::string attributes = SheetTextString(t, sheet->namePool);
  for (int32_t i = 0; i < 4; ++i) {
    attributes = RemoveAttributeField(kFootprintKeys[i], attributes);
    const std::string value = GetTabField(std::string_view(footprint), i + 1);
    if (!value.empty()) attributes += std::string(kFootprintKeys[i]) + "{" + value + "}";
  }
  SetSheetTextString(t, sheet->namePool, attributes);
}

// ---- Preparation ----------------------------------------------------------------------------

void MatchSheetComponentsToEco(EcoRun* run, const EcoContext* current, Handle packageList) {
  SheetRecord* sheet = run->sheet;
  if (packageList || run->firstSheet) {
    run->packages.clear();
    for (Handle p = packageList; p; p = PackageOf(p)->next)
      run->packages.push_back(
          EcoPackageEntry{p, UpperAscii(TrimBlanks(GetTabField(PackageOf(p)->packageFields, 2))), -1});
  }
  run->componentNumbers.clear();
  // The packages by designator, each designator's in list order.
  std::unordered_map<std::string, std::vector<EcoPackageEntry*>> packagesByRefDes;
  for (EcoPackageEntry& p : run->packages) packagesByRefDes[p.refDes].push_back(&p);
  // Each designator is looked up once, and the components' texts found
  // through an index made once: walking the sheet's texts per component or
  // per ECO component grew with the square of the sheet or more.
  std::unordered_map<std::string, std::vector<SheetComponent*>> byRefDes;
  if (sheet) {
    const SheetOwnerTexts texts(WalkSheetTexts(sheet));
    for (SheetComponent* s = WalkSheetComponents(sheet); s; s = s->next) {
      if (s->stored.componentFlags[0] & (kComponentNetSymbol | kComponentPlainGraphic)) continue;
      std::string refDes = UpperAscii(GetSheetComponentRefDes(s, sheet, true, texts));
      if (!refDes.empty()) byRefDes[std::move(refDes)].push_back(s);
    }
  }
  for (const EcoComponent* c = current->components; sheet && c; c = c->next) {
    PollEcoProgress(run);
    const std::string name = UpperAscii(EcoComponentNameText(current, c->number));
    const std::string former = UpperAscii(EcoPoolText(current, c->formerNameToken));
    const std::string& wanted = former.empty() ? name : former;
    if (auto found = byRefDes.find(wanted); found != byRefDes.end())
      for (SheetComponent* s : found->second) run->componentNumbers[s] = c->number;
    if (auto found = packagesByRefDes.find(wanted); found != packagesByRefDes.end())
      for (EcoPackageEntry* p : found->second) p->ecoComponent = c->number;
  }
}

namespace {

// The Delete frees each package its parts leave empty: the run's table no
// longer names those (the later steps and the rebuild of the package names
// read it). What is left is gathered in one walk of the list.
void ForgetFreedPackages(EcoRun* run) {
  CurrentSheetFor on(run->sheet);
  const std::unordered_set<Handle> listed = ListedPackages();
  for (EcoPackageEntry& p : run->packages)
    if (p.package && !listed.count(p.package)) p.package = 0;
}

}  // namespace

// ---- Steps -----------------------------------------------------------------------------------

void EcoDeleteComponents(EcoRun* run, EcoContext* current) {
  BeginEcoListing(run, "Components to be Deleted:");
  // The deletion takes the wires at the parts' pins with their labels.
  EcoStepTexts texts(run->sheet);
  EcoStepComponents components(run);
  std::unordered_set<int32_t> deleted;
  bool selected = false;
  for (EcoComponent* c = current->components; c; c = c->next) {
    PollEcoProgress(run);
    if (!(c->marks & kEcoMarkDeleted)) continue;
    NoteEcoWork(run);
    const std::string line =
        "    " + PadEcoName(EcoComponentNameText(current, c->number)) + EcoComponentValue(current, c->number);
    if (run->preview) {
      ListEcoChange(run, line);
      continue;
    }
    bool found = false;
    for (SheetComponent* s : components.Numbered(c->number)) {
      if (!(s->stored.componentFlags[0] & kComponentSelected)) ++run->sheet->selectedComponentCount;
      s->stored.componentFlags[0] |= kComponentSelected;
      found = true;
    }
    if (!found) continue;
    deleted.insert(c->number);
    c->marks |= kEcoDoneDelete;
    selected = true;
    LogEcoChangeMade(run, line);
  }
  EndEcoListing(run);
  if (!selected) return;
  // The external nets lose the deleted parts' nodes all at once: the step
  // reads them nowhere else.
  RemovePackageExternalNodes(run, deleted);
  // The records go with the selection; a component made later in their place
  // must not inherit their numbers.
  for (SheetComponent* s = WalkSheetComponents(run->sheet); s; s = s->next)
    if (s->stored.componentFlags[0] & kComponentSelected) run->componentNumbers.erase(s);
  EcoPinsKept kept(run);
  if (run->editor.deleteSelection) run->editor.deleteSelection(run->sheet);
  ForgetFreedPackages(run);
  kept.PutBack(current);
  NoteEcoChange(run);
}

void EcoRelabelComponents(EcoRun* run, EcoContext* current) {
  BeginEcoListing(run, "Components to be Relabeled:");
  EcoStepTexts texts(run->sheet);
  EcoStepComponents components(run);
  DoomedTexts doomed(run->sheet);
  for (EcoComponent* c = current->components; c; c = c->next) {
    PollEcoProgress(run);
    if (!(c->marks & kEcoMarkRelabelled)) continue;
    NoteEcoWork(run);
    const std::string name = EcoComponentNameText(current, c->number);
    std::string former = EcoPoolText(current, c->formerNameToken);
    if (former.empty()) former = name;
    const std::string line = "    " + PadEcoName(former) + "-->  " + name;
    if (run->preview) {
      if (former != name) ListEcoChange(run, line);
      continue;
    }
    SheetRecord* sheet = run->sheet;
    bool relabelled = false;
    for (SheetComponent* s : components.Numbered(c->number)) {
      int32_t section = 0;
      const Handle package = components.PackageOf(s, &section);
      if (c->marks & kEcoMarkLateMatch) ClearInstanceFields(sheet, s, &doomed);
      std::string refDes = name;
      if (package) {
        SetPackageField(package, 2, name);
        const int32_t sections = PackageOf(package)->sectionCount;
        if (sections > 1) refDes = SectionRefDes(name, sections, section);
      }
      SheetText* t = OwnedTextOfKind(sheet, s, kTextRefDes, run->editor.refDesVisible);
      SetSheetTextString(t, sheet->namePool, refDes);
      c->marks |= kEcoDoneRelabel;
      NoteEcoChange(run);
      relabelled = true;
    }
    if (relabelled && former != name) LogEcoChangeMade(run, line);
  }
  EndEcoListing(run);
}

void EcoUpdateComponents(EcoRun* run, EcoContext* current, EcoContext* file) {
  BeginEcoListing(run, "Components to be Updated:");
  EcoStepTexts texts(run->sheet);
  EcoStepComponents components(run);
  // The current components by number, the first of each (as FindEcoComponent finds them).
  std::unordered_map<uint16_t, const EcoComponent*> currentByNumber;
  for (const EcoComponent* c = current->components; c; c = c->next) currentByNumber.emplace(c->number, c);
  const uint32_t wanted = kEcoMarkPackageChanged | (run->updateNames ? uint32_t(kEcoMarkValueChanged) : 0u);
  for (EcoComponent* f = file->components; f; f = f->next) {
    PollEcoProgress(run);
    if (!(f->marks & wanted)) continue;
    const auto matched = f->matchedNumber == kEcoNone ? currentByNumber.end() : currentByNumber.find(f->matchedNumber);
    const EcoComponent* c = matched == currentByNumber.end() ? nullptr : matched->second;
    if (!c) continue;
    NoteEcoWork(run);
    const std::string symbolName = EcoComponentValue(file, f->number);
    const std::string line = "    " + PadEcoName(EcoComponentNameText(file, f->number)) + symbolName;
    if (run->preview) {
      ListEcoChange(run, line);
      continue;
    }
    SheetRecord* sheet = run->sheet;
    std::vector<Handle> packagesDone;
    bool updated = false;
    for (SheetComponent* s : components.Numbered(c->number)) {
      int32_t section = 0;
      const Handle package = components.PackageOf(s, &section);
      if (f->marks & kEcoMarkPackageChanged) {
        if (!package) {
          SetFootprintFields(file, f, sheet, s);
        } else if (std::find(packagesDone.begin(), packagesDone.end(), package) == packagesDone.end()) {
          packagesDone.push_back(package);
          const std::string footprint = EcoFootprintText(file, f);
          for (int32_t i = 1; i <= 4; ++i) SetPackageField(package, i + 2, GetTabField(std::string_view(footprint), i));
        }
      }
      if ((f->marks & kEcoMarkValueChanged) && run->updateNames) {
        SetSheetComponentSymbolName(s, sheet->namePool, symbolName);
        SheetText* t = OwnedTextOfKind(sheet, s, kTextName, run->editor.namesVisible);
        SetSheetTextString(t, sheet->namePool, symbolName);
        if (package) SetPackageField(package, 1, symbolName);
      }
      f->marks |= kEcoDoneUpdate;
      NoteEcoChange(run);
      updated = true;
    }
    if (updated) LogEcoChangeMade(run, line);
  }
  EndEcoListing(run);
}

void NoteMissedEcoUpdates(EcoRun* run, const EcoContext* file) {
  if (run->preview) return;
  const uint32_t wanted = kEcoMarkPackageChanged | (run->updateNames ? uint32_t(kEcoMarkValueChanged) : 0u);
  for (const EcoComponent* f = file->components; f; f = f->next)
    if ((f->marks & wanted) && f->matchedNumber != kEcoNone && !(f->marks & kEcoDoneUpdate)) run->failed = true;
}

void EcoAddComponents(EcoRun* run, EcoContext* file) {
  BeginEcoListing(run, "Components to be Added:");
  SheetRecord* sheet = run->sheet;
  EcoStepTexts texts(sheet);
  // The automatic designators the placing gives (each then replaced by the
  // file's), counted once and kept as the parts come.
  AutoSheetRefDes designators(sheet);
  // The pin names of each file component's connections, in connection order.
  std::unordered_map<uint16_t, std::vector<std::string>> pinsOf;
  for (int32_t i = 0; i <= LastEcoAttributeIndex(file->connections); ++i)
    if (const EcoConnection* a = EcoAttributePointer(file, i))
      pinsOf[a->component].push_back(EcoPoolText(file, a->pinNameToken));
  for (EcoComponent* f = file->components; f; f = f->next) {
    PollEcoProgress(run);
    if (!(f->marks & kEcoMarkAdded)) continue;
    NoteEcoWork(run);
    const std::string name = EcoComponentNameText(file, f->number);
    const std::string symbolName = EcoComponentValue(file, f->number);
    const std::string line = "    " + PadEcoName(name) + symbolName;
    if (run->preview) {
      ListEcoChange(run, line);
      continue;
    }
    if (!sheet) {
      run->failed = true;
      continue;
    }
    const auto connected = pinsOf.find(f->number);
    const std::vector<std::string> pins = connected == pinsOf.end() ? std::vector<std::string>() : connected->second;
    LibrarySymbolRecord symbol{};
    bool loaded = run->editor.loadSymbol && run->editor.loadSymbol(symbolName, pins, &symbol);
    if (!loaded) {
      if (!BuildDefaultSymbol(run, &symbol, pins, sheet->stored.gridStep)) {
        // More pins than a symbol can number: the part is left out, and said so.
        if (run->writeLine) run->writeLine("Failed to Add Component:  " + name);
        run->failed = true;
        DisposeLibrarySymbol(&symbol);
        continue;
      }
      if (run->writeLine) run->writeLine("Default Symbol used for component:  " + name);
    }
    Point where{0, 0};
    if (run->editor.nextPosition) where = run->editor.nextPosition(sheet, symbol.fullBounds, true);
    PlacementOptions options;
    options.namesVisible = run->editor.namesVisible;
    options.refDesVisible = run->editor.refDesVisible;
    options.designators = &designators;
    SheetComponent* s = PlaceSymbolOnSheet(sheet, &symbol, where, options);
    DisposeLibrarySymbol(&symbol);
    if (!s) RaiseFailure(kErrNoMemory);
    run->componentNumbers.erase(s);
    SetSheetComponentSymbolName(s, sheet->namePool, symbolName);
    SetSheetTextString(OwnedTextOfKind(sheet, s, kTextName, run->editor.namesVisible), sheet->namePool, symbolName);
    SetSheetTextString(OwnedTextOfKind(sheet, s, kTextRefDes, run->editor.refDesVisible), sheet->namePool, name);
    SetFootprintFields(file, f, sheet, s);
    for (const SheetText* t : EcoOwnerTexts(sheet, s->stored.componentId))
      if (CountsAsSheetDesignator(t)) designators.Placed(SheetTextString(t, sheet->namePool));
    NoteEcoChange(run);
    LogEcoChangeMade(run, line);
  }
  EndEcoListing(run);
}
