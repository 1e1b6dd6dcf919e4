#include "schematic/database/packages/Packaging.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kit/BitStrings.h"
#include "kit/FailureFrames.h"
#include "platform/core/Strings.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/FileDialogs.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/packages/PackageReference.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/ProjectLink.h"
#include "schematic/database/texts/SheetTexts.h"
#include "suite/dialogs/CommonDialogs.h"

namespace {

constexpr const char* kPinSwapsMissingMessage =
    "Unable to locate required information.  Please open the appropriate Package Reference File.";
constexpr int16_t kStatusPosition = 3;
constexpr const char* kPackageFilesDescription = "Package Files (*.qpk, *.pkg)";
// Hidden-name sets never get smaller than this many bits.
constexpr int32_t kMinHiddenSetBits = 128;

bool EqualNoCase(const std::string& a, const std::string& b) { return UpperAscii(a) == UpperAscii(b); }

// ---- Lists by type ----

struct Lists {
  Handle* firstPackage;
  Handle* lastPackage;
  Handle* firstName;
  Handle* lastName;
  bool project;
};

bool OnProjectSheet(const SheetRecord* sheet) { return gProject.open && sheet && sheet->projectSheetNumber > 0; }

Lists ListsOf(int16_t type) {
  static Handle none[4];
  if (type == kScrapPackages) {
    if (!gScrapSheet) return {&none[0], &none[1], &none[2], &none[3], false};
    return {&gScrapSheet->firstPackage, &gScrapSheet->lastPackage, &gScrapSheet->firstPackageName,
            &gScrapSheet->lastPackageName, false};
  }
  if (type == kProjectPackages || OnProjectSheet(gCurrentSheet))
    return {&gProject.firstPackage, &gProject.lastPackage, &gProject.firstPackageName, &gProject.lastPackageName, true};
  if (!gCurrentSheet) return {&none[0], &none[1], &none[2], &none[3], false};
  return {&gCurrentSheet->firstPackage, &gCurrentSheet->lastPackage, &gCurrentSheet->firstPackageName,
          &gCurrentSheet->lastPackageName, false};
}

// A new head or tail of the project's lists reaches every loaded project sheet.
void Stored(const Lists& lists) {
  if (!lists.project) return;
  SetProjectChangeFlags(kProjectPackagesChanged);
  SharePackageLists();
}

PackageNameRecord* NameOf(Handle h) { return HandleAs<PackageNameRecord>(h); }

// How a list's items reach the next one (a name record's link is not aligned).
struct ListLinks {
  Handle (*next)(Handle);
  void (*setNext)(Handle, Handle);
};
constexpr ListLinks kNameLinks{[](Handle h) { return HandleAs<PackageNameRecord>(h)->next; },
                               [](Handle h, Handle n) { HandleAs<PackageNameRecord>(h)->next = n; }};
constexpr ListLinks kPackageLinks{[](Handle h) { return PackageOf(h)->next; },
                                  [](Handle h, Handle n) { PackageOf(h)->next = n; }};

// Takes the item out of a head/tail list; the previous item is looked up
// when kLookUpPrevious. False when it is not there.
bool UnlinkFromList(Handle item, Handle previous, Handle* head, Handle* tail, const ListLinks& links) {
  if (previous == kLookUpPrevious) {
    previous = 0;
    Handle h = *head;
    while (h && h != item) {
      previous = h;
      h = links.next(h);
    }
    if (!h) return false;
  }
  Handle after = links.next(item);
  if (previous)
    links.setNext(previous, after);
  else
    *head = after;
  if (*tail == item) *tail = previous;
  links.setNext(item, 0);
  return true;
}

// ---- Sections and their components ----

SheetComponent* SectionComponentLink(Handle package, int32_t k) {
  return SectionsOf(PackageOf(package)->sections)[k].component;
}

// The sheet a section's component lies on: its coded sheet, else the current one.
SheetRecord* SectionSheetRecord(Handle package, int32_t k) {
  int32_t s = SectionSheet(PackageOf(package)->sections, k);
  return s > 0 ? GetProjectSheetRecord(s) : gCurrentSheet;
}

SheetComponent* SectionComponent(Handle package, int32_t k) {
  Handle sections = PackageOf(package)->sections;
  if (!SectionsOf(sections)[k].component) return nullptr;
  return GetPackageEntryComponent(sections, k, -1, false);
}

uintptr_t LinkFor(SheetComponent* component, int32_t sheetNumber) {
  if (sheetNumber > 0) return ProjectLinkCode(sheetNumber, uint16_t(component->stored.componentId));
  return reinterpret_cast<uintptr_t>(component);
}

void SetSectionLink(Handle package, int32_t k, SheetComponent* component, int32_t sheetNumber) {
  SectionsOf(PackageOf(package)->sections)[k].component =
      reinterpret_cast<SheetComponent*>(LinkFor(component, sheetNumber));
  if (sheetNumber > 0) SetProjectChangeFlags(kProjectComponentsChanged | kProjectPackagesChanged);
}

bool AnySectionOccupied(Handle package) {
  for (int32_t k = 0; k < PackageOf(package)->sectionCount; ++k)
    if (SectionComponentLink(package, k)) return true;
  return false;
}

int32_t SheetNumberOf(const SheetRecord* sheet) { return OnProjectSheet(sheet) ? sheet->projectSheetNumber : 0; }

void MarkModified(SheetRecord* sheet) {
  if (sheet) MarkSheetModified(sheet);
}

// A component and the sheet it lies on.
struct Placed {
  SheetComponent* component;
  SheetRecord* sheet;
  int32_t section = 0;  // claimed section (from 1), automatic packaging
};

// The loaded project sheets in project order, or the current sheet alone.
std::vector<SheetRecord*> SheetsInScope(bool wholeProject) {
  std::vector<SheetRecord*> sheets;
  if (wholeProject) {
    for (size_t s = 1; s < gProject.sheets.size(); ++s)
      if (gProject.sheets[s].sheet) sheets.push_back(gProject.sheets[s].sheet);
  } else if (gCurrentSheet) {
    sheets.push_back(gCurrentSheet);
  }
  return sheets;
}

void FreePositions(Handle positions) { DisposeHandle(positions); }

}  // namespace

std::string PackageFieldsText(Handle package) {
  Handle fields = PackageOf(package)->packageFields;
  return fields ? std::string(HandleData(fields), size_t(GetHandleSize(fields))) : std::string();
}

void SetPackageFieldsText(Handle package, const std::string& fields) {
  Handle h = PackageOf(package)->packageFields;
  if (!h) {
    h = NewHandle(0);
    if (!h) RaiseFailure(kErrNoMemory);
    PackageOf(package)->packageFields = h;
  }
  if (SetHandleSize(h, Size(fields.size()))) RaiseFailure(kErrNoMemory);
  std::memcpy(HandleData(h), fields.data(), fields.size());
}

bool HiddenBit(Handle set, int32_t bit) {
  return set && bit >= 0 && bit < int32_t(GetHandleSize(set)) * 8 && BitTst(HandleData(set), bit);
}

// Sets the bit, growing the set as needed.
void SetHiddenBit(Handle* set, int32_t bit) {
  Size need = std::max<Size>(kMinHiddenSetBits / 8, Size(bit / 8 + 1));
  if (!*set) {
    *set = NewHandleClear(need);
    if (!*set) RaiseFailure(kErrNoMemory);
  } else if (GetHandleSize(*set) < need) {
    Size old = GetHandleSize(*set);
    if (SetHandleSize(*set, need)) RaiseFailure(kErrNoMemory);
    std::memset(HandleData(*set) + old, 0, size_t(need - old));
  }
  BitSet(HandleData(*set), bit);
}

// ---- Lists ----

namespace {

PackageNameIndex& NameIndexOf(PackagingRun* run, Handle* firstName);

}  // namespace

int16_t FindOrAddPackageName(const std::string& text, int16_t type, PackagingRun* run) {
  Lists lists = ListsOf(type);
  Handle tail = *lists.lastName;
  int16_t index = run ? NameIndexOf(run, lists.firstName).FindOrAdd(text, lists.firstName, lists.lastName)
                      : FindOrAddPackageNameIn(text, lists.firstName, lists.lastName);
  if (!index) RaiseFailure(kErrNoMemory);
  if (*lists.lastName != tail) Stored(lists);
  return index;
}

void UnlinkPackageName(Handle name, Handle previous, int16_t type) {
  Lists lists = ListsOf(type);
  if (UnlinkFromList(name, previous, lists.firstName, lists.lastName, kNameLinks)) Stored(lists);
}

namespace {

// Unlinks and frees the names of the list that no package hides (used(bit)
// false for the name's bit).
template <typename Used>
void PurgePackageNames(int16_t type, Used used) {
  Lists lists = ListsOf(type);
  Handle previous = 0;
  for (Handle h = *lists.firstName, next = 0; h; h = next) {
    next = NameOf(h)->next;
    if (used(NameOf(h)->index - 1)) {
      previous = h;
      continue;
    }
    UnlinkPackageName(h, previous, type);
    DisposeHandle(h);
  }
}

}  // namespace

void PurgeUnusedPackageNames(int16_t type) {
  const Handle first = *ListsOf(type).firstPackage;
  PurgePackageNames(type, [first](int32_t bit) {
    for (Handle p = first; p; p = PackageOf(p)->next)
      if (HiddenBit(PackageOf(p)->hiddenNames, bit)) return true;
    return false;
  });
}

void AppendPackageToList(Handle package, int16_t type) {
  Lists lists = ListsOf(type);
  PackageOf(package)->next = 0;
  if (*lists.lastPackage)
    PackageOf(*lists.lastPackage)->next = package;
  else
    *lists.firstPackage = package;
  *lists.lastPackage = package;
  Stored(lists);
}

void UnlinkSheetPackage(Handle package, Handle previous, int16_t type) {
  Lists lists = ListsOf(type);
  if (UnlinkFromList(package, previous, lists.firstPackage, lists.lastPackage, kPackageLinks)) Stored(lists);
}

Handle HiddenNameSetFromChain(Handle chain, int16_t type, PackagingRun* run) {
  Handle set = 0;
  OSErr err = ArmFailureFrame([&] {
    while (chain) {
      Handle next = NameOf(chain)->next;
      int16_t index = FindOrAddPackageName(PackageNameText(chain), type, run);
      DisposeHandle(chain);
      chain = next;
      SetHiddenBit(&set, index - 1);
    }
  });
  if (err) {
    DisposeHiddenConnectionChain(chain);
    DisposeHandle(set);
    RaiseFailure(err);
  }
  return set;
}

Handle FindPackageOfComponent(SheetComponent* component, int32_t sheetNumber, int32_t* section) {
  *section = 0;
  if (!component || !gCurrentSheet) return 0;
  uintptr_t link = LinkFor(component, sheetNumber);
  for (Handle p = gCurrentSheet->firstPackage; p; p = PackageOf(p)->next)
    for (int32_t k = 0; k < PackageOf(p)->sectionCount; ++k)
      if (reinterpret_cast<uintptr_t>(SectionComponentLink(p, k)) == link) {
        *section = k + 1;
        return p;
      }
  return 0;
}

PackageSectionIndex::PackageSectionIndex(int32_t sheetNumber) : sheetNumber_(sheetNumber) {
  if (!gCurrentSheet) return;
  for (Handle p = gCurrentSheet->firstPackage; p; p = PackageOf(p)->next)
    for (int32_t k = 0; k < PackageOf(p)->sectionCount; ++k)
      sections_.emplace(reinterpret_cast<uintptr_t>(SectionComponentLink(p, k)), std::make_pair(p, k + 1));
}

Handle PackageSectionIndex::Find(SheetComponent* component, int32_t* section) const {
  *section = 0;
  if (!component || !gCurrentSheet) return 0;
  auto found = sections_.find(LinkFor(component, sheetNumber_));
  if (found == sections_.end()) return 0;
  *section = found->second.second;
  return found->second.first;
}

PackageListTails GetPackageListTails() {
  const Lists lists = ListsOf(kSheetPackages);
  return PackageListTails{*lists.lastPackage, *lists.lastName};
}

void RemovePackagesAfter(const PackageListTails& tails, const std::vector<SheetComponent*>& components) {
  const Lists lists = ListsOf(kSheetPackages);
  bool changed = false;
  auto cut = [&](Handle tail, Handle* first, Handle* last, const ListLinks& links, void (*dispose)(Handle)) {
    Handle added = tail ? links.next(tail) : *first;
    if (!added) return;
    if (tail)
      links.setNext(tail, 0);
    else
      *first = 0;
    *last = tail;
    while (added) {
      const Handle next = links.next(added);
      links.setNext(added, 0);
      dispose(added);
      added = next;
    }
    changed = true;
  };
  cut(tails.lastPackage, lists.firstPackage, lists.lastPackage, kPackageLinks, DisposeSheetPackage);
  cut(tails.lastName, lists.firstName, lists.lastName, kNameLinks, DisposeHandle);
  const int32_t s = SheetNumberOf(gCurrentSheet);
  for (SheetComponent* c : components) {
    int32_t section = 0;
    while (Handle package = FindPackageOfComponent(c, s, &section)) {
      SectionsOf(PackageOf(package)->sections)[section - 1].component = nullptr;
      changed = true;
    }
  }
  if (changed) Stored(lists);
}

bool PackageListed(Handle package) {
  for (Handle p = *ListsOf(kSheetPackages).firstPackage; p; p = PackageOf(p)->next)
    if (p == package) return true;
  return false;
}

std::unordered_set<Handle> ListedPackages() {
  std::unordered_set<Handle> listed;
  for (Handle p = *ListsOf(kSheetPackages).firstPackage; p; p = PackageOf(p)->next) listed.insert(p);
  return listed;
}

// ---- The reference file ----

namespace {

// The open package reference file could not be read (or closed): its name and why.
void ReportPackageFileError(OSErr err) { ReportSchematicFileError(err, gPackageReference.file.spec, "read"); }

}  // namespace

OSErr OpenPackageReference(bool readOnly, const FSSpec* spec) {
  ClosePackageReference();
  return OpenPackageReferenceFile(spec, readOnly, &gPackageReference);
}

void ClosePackageReference() {
  if (PackageReferenceIsOpen(&gPackageReference)) ReportPackageFileError(ClosePackageReferenceFile(&gPackageReference));
}

namespace {

// A package reference file that could not be opened: its name and why.
void TellPackageReferenceFailure(OSErr err, const FSSpec& file) {
  ReportSchematicFileError(err, file, "opened", err == kErrNotRecordFile ? "It is not a package reference file." : "");
}

}  // namespace

bool SelectPackageFileSpec(const FSSpec* spec) {
  OSErr err = OpenPackageReference(true, spec);
  if (err) {
    TellPackageReferenceFailure(err, *spec);
    return false;
  }
  if (gPackageReference.root.indexPosition == 0) {
    // The index is built into the file once, so that every later look-up
    // follows its chains. A file that cannot be written keeps working
    // read-only, its index built in memory at each use, and says so.
    ClosePackageReference();
    if (OSErr unwritten = WritePackageIndexIntoFile(spec))
      ShowInfoMessage(FileErrorText(unwritten, FSSpecPath(*spec), "given its package index",
                                    SchematicErrorText(unwritten) + " " + kPackageIndexNotWrittenTail));
    err = OpenPackageReference(true, spec);
    if (err) {
      TellPackageReferenceFailure(err, *spec);
      return false;
    }
  }
  ElementArray index = 0;
  bool shown = false;
  auto update = [&](Handle first, bool project) {
    for (Handle p = first; p; p = PackageOf(p)->next)
      if (PinSwapsUnavailable(p) && !shown) {
        ShowStatusMessage(kStatusPosition, "Updating Pin Swap Info...");
        shown = true;
      }
    UpdatePinSwapsOfList(first, project, &index);
  };
  std::vector<SheetRecord*> sheets = OpenSheets();
  if (gCurrentSheet && std::find(sheets.begin(), sheets.end(), gCurrentSheet) == sheets.end())
    sheets.push_back(gCurrentSheet);
  for (SheetRecord* sheet : sheets)
    if (!OnProjectSheet(sheet)) {
      CurrentSheetFor current(sheet);
      update(sheet->firstPackage, false);
    }
  if (gProject.open) update(gProject.firstPackage, true);
  DisposePackageIndex(index);
  if (shown) ShowStatusMessage(kStatusPosition, "");
  return true;
}

void RegisterPackageFileTypes() {
  RegisterFileType(kPackageFileType, ".QPK", kPackageFilesDescription);
  RegisterFileType(kPackageFileAltType, ".PKG", kPackageFilesDescription);
}

bool SelectPackageFile() {
  FileDialogRequest request;
  request.prompt = "Open Package File";
  request.filters = {{kPackageFilesDescription, {kPackageFileType, kPackageFileAltType}}, {"All Files", {}}};
  StandardFileReply reply{};
  CustomGetFile(request, &reply);
  if (!reply.sfGood) return false;
  return SelectPackageFileSpec(&reply.sfFile);
}

// ---- Pin swaps ----

bool PinSwapsUnavailable(Handle package) {
  SheetPackage* p = PackageOf(package);
  if (p->packageFlags[0] & kPinSwapsUnavailable) return true;
  for (int32_t k = 0; k < p->sectionCount; ++k) {
    const ComponentSection& s = SectionsOf(p->sections)[k];
    if (s.pinSwapCount > 0 && !s.pinSwaps) return true;
  }
  return false;
}

bool LoadPackagePinSwaps(Handle package, ElementArray* index, bool keep) {
  if (!package || !PackageReferenceIsOpen(&gPackageReference) || PackageOf(package)->sectionCount < 1) return false;
  std::string name = UpperAscii(TrimBlanks(GetTabField(PackageOf(package)->packageFields, 1)));
  ElementArray local = 0;
  ElementArray* use = index ? index : &local;
  if (!name.empty()) {
    if (!*use) ReportPackageFileError(ReadPackageIndex(&gPackageReference, use));
    Handle positions = 0;
    uint32_t firstClass = SectionsOf(PackageOf(package)->sections)[0].classId;
    ReportPackageFileError(FindPackagesByClassId(&gPackageReference, *use, firstClass, &positions));
    int32_t count = positions ? int32_t(GetHandleSize(positions) / 4) : 0;
    for (int32_t i = 0; i < count; ++i) {
      int32_t at = int32_t(HandleAs<uint32_t>(positions)[i]);
      std::string theirs;
      GetPackageDeviceName(&gPackageReference, at, &theirs);
      if (UpperAscii(theirs) != name) continue;
      Handle loaded = 0;
      if (LoadPackage(&gPackageReference, at, &loaded)) continue;
      SheetPackage* ours = PackageOf(package);
      SheetPackage* their = PackageOf(loaded);
      bool sameCount = their->sectionCount == ours->sectionCount;
      bool sameClasses = sameCount;
      for (int32_t k = 0; sameClasses && k < ours->sectionCount; ++k)
        sameClasses = SectionsOf(their->sections)[k].classId == SectionsOf(ours->sections)[k].classId;
      if (sameClasses) {
        for (int32_t k = 0; k < ours->sectionCount; ++k) {
          ComponentSection& mine = SectionsOf(PackageOf(package)->sections)[k];
          ComponentSection& from = SectionsOf(PackageOf(loaded)->sections)[k];
          mine.pinSwapCount = from.pinSwapCount;
          DisposeHandle(mine.pinSwaps);
          mine.pinSwaps = from.pinSwaps;
          from.pinSwaps = 0;
          from.pinSwapCount = 0;
        }
        PackageOf(package)->packageFlags[0] &= uint8_t(~kPinSwapsUnavailable);
      }
      DisposeSheetPackage(loaded, true);
      // A package of our name and sections whose classes differ ends the search.
      if (sameCount && !sameClasses) break;
    }
    FreePositions(positions);
  }
  if (!keep || !index) {
    DisposePackageIndex(*use);
    *use = 0;
  }
  return !PinSwapsUnavailable(package);
}

bool EnsurePinSwaps(Handle package, ElementArray* index) {
  if (!package) return false;
  if (!PinSwapsUnavailable(package)) return true;
  if (LoadPackagePinSwaps(package, index, index != nullptr)) return true;
  ShowInfoMessage(kPinSwapsMissingMessage);
  return false;
}

void UpdatePinSwapsOfList(Handle first, bool project, ElementArray* index) {
  for (Handle p = first; p; p = PackageOf(p)->next) {
    if (!PinSwapsUnavailable(p)) continue;
    // The flag goes with what the sections hold from now on.
    PackageOf(p)->packageFlags[0] |= kPinSwapsUnavailable;
    if (!LoadPackagePinSwaps(p, index, true)) continue;
    if (project) {
      for (int32_t k = 0; k < PackageOf(p)->sectionCount; ++k)
        if (int32_t s = SectionSheet(PackageOf(p)->sections, k); s > 0) MarkModified(GetProjectSheetRecord(s));
      SetProjectChangeFlags(kProjectPackagesChanged);
    } else {
      MarkModified(gCurrentSheet);
    }
  }
}

// ---- Pins ----

// What one run over many packages keeps of its sheets: each sheet's texts by
// owner (the run only adds texts at the end of a list and changes strings),
// and the sheets whose changed-pin flags left from before the run were
// cleared (after that only the texts the run flags need clearing).
struct PackagingRun {
  // How many designators of a sheet take each number of a prefix, and the
  // numbers below the highest that none takes.
  struct Numbers {
    std::vector<int32_t> count{0};  // by number, 0 unused
    std::set<int32_t> free;
    void Add(int32_t n, int32_t delta) {
      if (n <= 0) return;
      for (int32_t i = int32_t(count.size()); i <= n; ++i) {
        count.push_back(0);
        free.insert(i);
      }
      count[size_t(n)] += delta;
      if (count[size_t(n)] > 0)
        free.erase(n);
      else
        free.insert(n);
    }
    int32_t Lowest() const { return free.empty() ? int32_t(count.size()) : *free.begin(); }
  };
  std::map<std::pair<const SheetRecord*, std::string>, Numbers> numbers;  // by sheet and upper-cased prefix
  // The same over the open project, as its link counts them: the designators
  // of every loaded sheet (each as many times as the project holds it) and
  // of every package of the project's list; by upper-cased prefix.
  std::map<std::string, Numbers> projectNumbers;
  std::unordered_map<const SheetRecord*, int32_t> loadedSheets;
  bool loadedSheetsKnown = false;
  // The designators of the packages of a list (trimmed, upper-cased), counted;
  // by the list's head.
  std::map<const Handle*, std::unordered_map<std::string, int32_t>> packageDesignators;
  std::map<const SheetRecord*, std::unique_ptr<GrowingOwnerTexts>> texts;
  std::set<const SheetRecord*> flagsCleared;
  // Each project sheet's components by id (the first of each in list order),
  // through which a section coded with its sheet finds its component; the
  // run adds and removes no components.
  std::map<const SheetRecord*, std::unordered_map<int32_t, SheetComponent*>> componentsById;

  // The packages of the current sheet's list (the project's on a project
  // sheet) for a pass that empties sections and takes packages out: each
  // component link's sections in list order, each package's previous one in
  // the list, and how many packages hide each name; gathered the first time
  // asked. The pass adds no packages and links no sections.
  struct PackageListIndex {
    std::unordered_map<uintptr_t, std::vector<std::pair<Handle, int32_t>>> sections;  // (package, k from 0)
    std::unordered_map<Handle, Handle> previous;
    std::vector<int32_t> hiding;  // by name bit
  };
  std::map<const Handle*, PackageListIndex> listed;

  PackageListIndex& Listed() {
    const Handle* first = ListsOf(kSheetPackages).firstPackage;
    auto [at, added] = listed.try_emplace(first);
    if (!added) return at->second;
    Handle previous = 0;
    for (Handle p = *first; p; previous = p, p = PackageOf(p)->next) {
      at->second.previous[p] = previous;
      for (int32_t k = 0; k < PackageOf(p)->sectionCount; ++k)
        if (const uintptr_t link = reinterpret_cast<uintptr_t>(SectionComponentLink(p, k)))
          at->second.sections[link].emplace_back(p, k);
      AddHidden(&at->second, p, 1);
    }
    return at->second;
  }
  static void AddHidden(PackageListIndex* of, Handle package, int32_t delta) {
    const Handle set = PackageOf(package)->hiddenNames;
    const int32_t bits = set ? int32_t(GetHandleSize(set)) * 8 : 0;
    if (int32_t(of->hiding.size()) < bits) of->hiding.resize(size_t(bits), 0);
    for (int32_t bit = 0; bit < bits; ++bit)
      if (BitTst(HandleData(set), bit)) of->hiding[size_t(bit)] += delta;
  }
  // As FindPackageOfComponent, over the packages as the pass left them.
  Handle FindListedPackage(SheetComponent* component, int32_t sheetNumber, int32_t* section) {
    *section = 0;
    if (!component || !gCurrentSheet) return 0;
    const PackageListIndex& of = Listed();
    auto found = of.sections.find(LinkFor(component, sheetNumber));
    if (found == of.sections.end() || found->second.empty()) return 0;
    *section = found->second.front().second + 1;
    return found->second.front().first;
  }
  // Section k (from 0) of a listed package is about to be emptied.
  void SectionEmptied(Handle package, int32_t k) {
    PackageListIndex& of = Listed();
    auto found = of.sections.find(reinterpret_cast<uintptr_t>(SectionComponentLink(package, k)));
    if (found == of.sections.end()) return;
    auto& sections = found->second;
    sections.erase(std::remove(sections.begin(), sections.end(), std::make_pair(package, k)), sections.end());
  }
  // A listed package leaves its list (before it is freed).
  void TakeOutPackage(Handle package) {
    PackageListIndex& of = Listed();
    const Handle previous = of.previous[package];
    if (const Handle after = PackageOf(package)->next) of.previous[after] = previous;
    of.previous.erase(package);
    AddHidden(&of, package, -1);
    UnlinkSheetPackage(package, previous, kSheetPackages);
  }
  // As PurgeUnusedPackageNames, from the counts of the packages left.
  void PurgeUnusedNames() {
    names.erase(ListsOf(kSheetPackages).firstName);
    const PackageListIndex& of = Listed();
    PurgePackageNames(kSheetPackages, [&of](int32_t bit) {
      return bit >= 0 && bit < int32_t(of.hiding.size()) && of.hiding[size_t(bit)] > 0;
    });
  }

  // The component of section k (from 0), as SectionComponent finds it.
  SheetComponent* SectionComponentOf(Handle package, int32_t k) {
    Handle sections = PackageOf(package)->sections;
    if (!SectionsOf(sections)[k].component) return nullptr;
    const int32_t s = SectionSheet(sections, k);
    if (s <= 0) return SectionsOf(sections)[k].component;
    SheetRecord* sheet = GetProjectSheetRecord(s);
    if (!sheet) return nullptr;
    auto [at, added] = componentsById.try_emplace(sheet);
    if (added)
      for (SheetComponent* c = WalkSheetComponents(sheet); c; c = c->next) at->second.emplace(c->stored.componentId, c);
    auto found = at->second.find(SectionComponentId(sections, k));
    return found == at->second.end() ? nullptr : found->second;
  }

  // The numbers of the prefix on the sheet, gathered the first time asked.
  Numbers& NumbersOf(const SheetRecord* sheet, const std::string& upperPrefix) {
    auto [at, added] = numbers.try_emplace({sheet, upperPrefix});
    if (added)
      for (const SheetText* t = WalkSheetTexts(sheet); t; t = t->next)
        if (CountsAsSheetDesignator(t))
          at->second.Add(SheetDesignatorNumber(upperPrefix, SheetTextString(t, sheet->namePool)), 1);
    return at->second;
  }
  // Whether the next free designator for the sheet (none: the project's)
  // can be read from the project's numbers kept: the project's own link
  // counts them, and the sheet is one it holds loaded, whose designators it
  // counts already.
  bool KeepsProjectNumbersFor(const SheetRecord* sheet) {
    if (!gProject.open || OpenProjectLink() != &kOpenProjectLink) return false;
    if (!loadedSheetsKnown) {
      for (int32_t s = 1; s <= ProjectSheetCount(); ++s)
        if (SheetRecord* loaded = gProject.sheets[size_t(s)].sheet) ++loadedSheets[loaded];
      loadedSheetsKnown = true;
    }
    return !sheet || loadedSheets.count(sheet) != 0;
  }
  // The project's numbers of the prefix, gathered the first time asked.
  Numbers& ProjectNumbersOf(const std::string& upperPrefix) {
    auto [at, added] = projectNumbers.try_emplace(upperPrefix);
    if (!added) return at->second;
    for (const auto& [sheet, times] : loadedSheets)
      for (const SheetText* t = WalkSheetTexts(sheet); t; t = t->next)
        if (CountsAsSheetDesignator(t))
          at->second.Add(SheetDesignatorNumber(upperPrefix, SheetTextString(t, sheet->namePool)), times);
    for (Handle p = gProject.firstPackage; p; p = PackageOf(p)->next)
      at->second.Add(SheetDesignatorNumber(upperPrefix, GetTabField(PackageOf(p)->packageFields, 2)), 1);
    return at->second;
  }
  // Whether a package of the list other than `package` (which has joined
  // it) has the designator, in any case.
  bool DesignatorTakenByAnother(const Handle* first, Handle package, const std::string& designator) {
    auto [at, added] = packageDesignators.try_emplace(first);
    if (added)
      for (Handle p = *first; p; p = PackageOf(p)->next) ++at->second[ListDesignatorKey(p)];
    const std::string key = UpperAscii(designator);
    auto found = at->second.find(key);
    return found != at->second.end() && found->second - (ListDesignatorKey(package) == key ? 1 : 0) > 0;
  }
  static std::string ListDesignatorKey(Handle package) {
    return UpperAscii(TrimBlanks(GetTabField(PackageOf(package)->packageFields, 2)));
  }
  // A package joined the list (before: none) or its designator field was
  // `before`: what is kept of the list's designators follows what it holds now.
  void DesignatorFieldChanged(const Handle* first, bool projectList, Handle package, const std::string* before) {
    const std::string after = GetTabField(PackageOf(package)->packageFields, 2);
    if (auto kept = packageDesignators.find(first); kept != packageDesignators.end()) {
      if (before) --kept->second[UpperAscii(TrimBlanks(*before))];
      ++kept->second[UpperAscii(TrimBlanks(after))];
    }
    if (!projectList) return;
    for (auto& [prefix, kept] : projectNumbers) {
      if (before) kept.Add(SheetDesignatorNumber(prefix, *before), -1);
      kept.Add(SheetDesignatorNumber(prefix, after), 1);
    }
  }

  // The component's designators, when numbers of its sheet are kept.
  std::vector<std::string> DesignatorsOf(SheetRecord* sheet, const SheetComponent* c) {
    std::vector<std::string> out;
    if (numbers.empty() && projectNumbers.empty()) return out;
    for (const SheetText* t : TextsOf(sheet)->Of(c->stored.componentId))
      if (CountsAsSheetDesignator(t)) out.push_back(SheetTextString(t, sheet->namePool));
    return out;
  }
  // The numbers kept follow a component's designators from before to after.
  void Renumbered(const SheetRecord* sheet, const std::vector<std::string>& before,
                  const std::vector<std::string>& after) {
    for (auto& [key, kept] : numbers) {
      if (key.first != sheet) continue;
      for (const std::string& d : before) kept.Add(SheetDesignatorNumber(key.second, d), -1);
      for (const std::string& d : after) kept.Add(SheetDesignatorNumber(key.second, d), 1);
    }
    const auto loaded = loadedSheets.find(sheet);
    if (loaded == loadedSheets.end()) return;
    for (auto& [prefix, kept] : projectNumbers) {
      for (const std::string& d : before) kept.Add(SheetDesignatorNumber(prefix, d), -loaded->second);
      for (const std::string& d : after) kept.Add(SheetDesignatorNumber(prefix, d), loaded->second);
    }
  }

  // The packages of a list by their designator field (as stored), in list
  // order, gathered the first time asked; for matching a paste's packages
  // against the list before any of them joins it.
  std::map<const Handle*, std::unordered_map<std::string, std::vector<Handle>>> byDesignatorField;
  // As MatchPastedPackage over the current sheet's list, asked whether a
  // package of it has the designator.
  Handle MatchPasted(Handle package, bool* designatorTaken) {
    const Handle* first = ListsOf(kSheetPackages).firstPackage;
    auto [at, added] = byDesignatorField.try_emplace(first);
    if (added)
      for (Handle q = *first; q; q = PackageOf(q)->next)
        if (PackageOf(q)->packageFields) at->second[GetTabField(PackageOf(q)->packageFields, 2)].push_back(q);
    *designatorTaken = false;
    auto found = at->second.find(GetTabField(PackageOf(package)->packageFields, 2));
    if (found == at->second.end()) return 0;
    for (Handle q : found->second) *designatorTaken = *designatorTaken || q != package;
    bool emptySection = false;
    for (int32_t k = 0; k < PackageOf(package)->sectionCount && !emptySection; ++k)
      emptySection = !SectionsOf(PackageOf(package)->sections)[k].component;
    if (!emptySection) return 0;
    for (Handle q : found->second)
      if (PastedPackageCompletes(package, q)) return q;
    return 0;
  }

  GrowingOwnerTexts* TextsOf(const SheetRecord* sheet) {
    std::unique_ptr<GrowingOwnerTexts>& of = texts[sheet];
    if (!of) of = std::make_unique<GrowingOwnerTexts>(sheet);
    return of.get();
  }

  // Each package-name list the run adds names to, by its head.
  std::map<const Handle*, PackageNameIndex> names;
  // The names a paste brings, by index (the first of each in list order), by
  // the list's head record; the paste's list does not change meanwhile.
  std::map<Handle, std::unordered_map<int32_t, Handle>> pastedNames;
  Handle PastedName(Handle list, int32_t index) {
    auto [at, added] = pastedNames.try_emplace(list);
    if (added)
      for (Handle h = list; h; h = NameOf(h)->next) at->second.try_emplace(NameOf(h)->index, h);
    auto found = at->second.find(index);
    return found == at->second.end() ? 0 : found->second;
  }
};

namespace {

PackageNameIndex& NameIndexOf(PackagingRun* run, Handle* firstName) { return run->names[firstName]; }

}  // namespace

void PackagingRunEnd::operator()(PackagingRun* run) const { delete run; }

PackagingRunHolder StartPackagingRun() { return PackagingRunHolder(new PackagingRun); }

namespace {

bool ChangeablePinText(const SheetText* t, const SheetComponent* component, const std::string& oldPin,
                       const SheetRecord* sheet) {
  uint16_t flags = TextFlagsWord(t);
  if (t->stored.ownerId != component->stored.componentId || t->stored.textKind <= 0 || !(flags & kTextFlagFree) ||
      (flags & kTextFlagChangedPin))
    return false;
  return UpperAscii(SheetTextString(t, sheet->namePool)) == oldPin;
}

void ChangePinText(SheetText* t, SheetRecord* sheet, const std::string& newPin) {
  SetSheetTextString(t, sheet->namePool, newPin);
  SetTextFlagsWord(t, TextFlagsWord(t) | kTextFlagChangedPin);
}

// The same as ReplacePinText among the component's texts; the text changed, or none.
SheetText* ReplaceOwnedPinText(const SheetOwnerTexts::Range& texts, SheetRecord* sheet, SheetComponent* component,
                               const std::string& newPin, const std::string& oldPin) {
  for (SheetText* t : texts)
    if (ChangeablePinText(t, component, oldPin, sheet)) {
      ChangePinText(t, sheet, newPin);
      return t;
    }
  return nullptr;
}

}  // namespace

bool ReplacePinText(SheetRecord* sheet, SheetComponent* component, const std::string& newPin,
                    const std::string& oldPin) {
  for (SheetText* t = WalkSheetTexts(sheet); t; t = t->next)
    if (ChangeablePinText(t, component, oldPin, sheet)) {
      ChangePinText(t, sheet, newPin);
      return true;
    }
  return false;
}

std::vector<PinSwapPair> PinSwapPairs(std::string_view text, int32_t count) {
  std::vector<PinSwapPair> pairs;
  size_t at = 0;
  // The next TAB field, or false past the text's last one.
  auto field = [&](std::string* out) {
    if (at > text.size()) return false;
    const size_t tab = std::min(text.find('\t', at), text.size());
    *out = std::string(text.substr(at, tab - at));
    at = tab + 1;
    return true;
  };
  for (int32_t n = 0; n < count && !text.empty(); ++n) {
    PinSwapPair pair;
    if (!field(&pair.symbolPin) || !field(&pair.packagePin)) break;
    pairs.push_back(std::move(pair));
  }
  return pairs;
}

void AssignPackagePins(Handle package, bool restore, bool allSections, PackagingRun* run) {
  for (int32_t k = 0; k < PackageOf(package)->sectionCount; ++k) {
    SheetComponent* c = run ? run->SectionComponentOf(package, k) : SectionComponent(package, k);
    if (!c) continue;
    if (!allSections && !(c->stored.componentFlags[0] & kComponentPinsRenumbering)) continue;
    Handle swaps = SectionsOf(PackageOf(package)->sections)[k].pinSwaps;
    if (!swaps) continue;
    SheetRecord* sheet = SectionSheetRecord(package, k);
    if (!sheet) continue;
    const std::string_view text(HandleData(swaps), size_t(GetHandleSize(swaps)));
    std::vector<SheetText*> changed;
    for (const PinSwapPair& pair : PinSwapPairs(text, SectionsOf(PackageOf(package)->sections)[k].pinSwapCount)) {
      const std::string symbolPin = UpperAscii(pair.symbolPin);
      const std::string packagePin = UpperAscii(pair.packagePin);
      const std::string& from = restore ? packagePin : symbolPin;
      const std::string& to = restore ? symbolPin : packagePin;
      bool replaced;
      if (run) {
        SheetText* t = ReplaceOwnedPinText(run->TextsOf(sheet)->Of(c->stored.componentId), sheet, c, to, from);
        if (t) changed.push_back(t);
        replaced = t != nullptr;
      } else {
        replaced = ReplacePinText(sheet, c, to, from);
      }
      if (!replaced) {
        char message[600];
        const std::string designator =
            run ? GetSheetComponentRefDes(c, sheet, false, run->TextsOf(sheet)->Of(c->stored.componentId))
                : GetSheetComponentRefDes(c, sheet, false);
        std::snprintf(message, sizeof message, "Unable to find pin %s in %s", from.c_str(), designator.c_str());
        ShowInfoMessage(message);
      }
    }
    // Within one section a text changes at most once: pairs may exchange pins.
    if (run && !run->flagsCleared.insert(sheet).second) {
      for (SheetText* t : changed) SetTextFlagsWord(t, TextFlagsWord(t) & uint16_t(~kTextFlagChangedPin));
    } else {
      for (SheetText* t = WalkSheetTexts(sheet); t; t = t->next)
        SetTextFlagsWord(t, TextFlagsWord(t) & uint16_t(~kTextFlagChangedPin));
    }
    MarkModified(sheet);
  }
}

// ---- Designators ----

OSErr AttachPackageSections(Handle package, bool projectWide, bool onlySelected, PackagingRun* run) {
  if (!PackageOf(package)->packageFields || GetHandleSize(PackageOf(package)->packageFields) == 0)
    return kErrPackageWithoutFields;
  std::string fields = PackageFieldsText(package);
  std::string name = TrimBlanks(GetTabField(fields, 1)).substr(0, 17);
  std::string designator = TrimBlanks(GetTabField(fields, 2));
  int32_t count = PackageOf(package)->sectionCount;
  int32_t current = SheetNumberOf(gCurrentSheet);
  for (int32_t k = 0; k < count; ++k) {
    Handle sections = PackageOf(package)->sections;
    if (!SectionsOf(sections)[k].component) continue;
    int32_t s = SectionSheet(sections, k);
    SheetRecord* sheet = gCurrentSheet;
    SheetComponent* c = nullptr;
    if (s > 0) {
      if (!projectWide && s != current) continue;
      uint16_t id = SectionComponentId(sections, k);
      sheet = GetProjectSheetRecord(s);
      if (!sheet) {
        // Written when that sheet is loaded.
        if (!onlySelected) SetProjectComponentFlag(s, id, kComponentRefreshPackageTexts, true);
        continue;
      }
      c = run ? run->SectionComponentOf(package, k) : GetPackageEntryComponent(sections, k, s, false);
      SetProjectComponentFlag(s, id, kComponentRefreshPackageTexts, false);
    } else {
      c = SectionsOf(sections)[k].component;
    }
    if (!c || !sheet) continue;
    if (onlySelected && !(c->stored.componentFlags[0] & kComponentSelected)) continue;
    std::vector<std::string> before = run ? run->DesignatorsOf(sheet, c) : std::vector<std::string>{};
    if (!MakeSectionRefDes(sheet, c, SectionRefDes(designator, count, k + 1), name,
                           run ? run->TextsOf(sheet) : nullptr))
      return kErrNoMemory;
    if (run) run->Renumbered(sheet, before, run->DesignatorsOf(sheet, c));
    MarkModified(sheet);
  }
  return noErr;
}

namespace {

// The designator MakeAutoSheetRefDes gives the prefix (as it is given) on the
// sheet (none: the project's). A run keeps the numbers its designators take
// instead of gathering them again for every package: a sheet of its own
// counts only its own, a project sheet (or none) the project's.
std::string NextFreeRefDes(PackagingRun* run, const SheetRecord* sheet, const std::string& prefix) {
  if (run && sheet && sheet->projectSheetNumber <= 0)
    return prefix + std::to_string(run->NumbersOf(sheet, UpperAscii(prefix)).Lowest());
  if (run && run->KeepsProjectNumbersFor(sheet))
    return prefix + std::to_string(run->ProjectNumbersOf(UpperAscii(prefix)).Lowest());
  return MakeAutoSheetRefDes(sheet, prefix);
}

}  // namespace

void AssignPackageRefDes(Handle package, int16_t type, PackagingRun* run) {
  std::string prefix = TrimBlanks(GetTabField(PackageOf(package)->packageFields, 2));
  if (prefix.empty()) return;
  Lists lists = ListsOf(type);
  std::string chosen;
  for (int32_t k = 0; k < PackageOf(package)->sectionCount && chosen.empty(); ++k) {
    SheetComponent* c = run ? run->SectionComponentOf(package, k) : SectionComponent(package, k);
    SheetRecord* sheet = SectionSheetRecord(package, k);
    if (!c || !sheet) continue;
    // A packaged component's designator without its section letter.
    std::string designator =
        run ? GetSheetComponentRefDes(c, sheet, true, run->TextsOf(sheet)->Of(c->stored.componentId))
            : GetSheetComponentRefDes(c, sheet, true);
    std::string itsPrefix, number;
    SplitSheetRefDesPrefix(designator, &itsPrefix, &number);
    if (designator.empty() || number.empty() || !EqualNoCase(itsPrefix, prefix)) continue;
    bool taken = false;
    if (run)
      taken = run->DesignatorTakenByAnother(lists.firstPackage, package, designator);
    else
      for (Handle p = *lists.firstPackage; p && !taken; p = PackageOf(p)->next)
        taken = p != package && EqualNoCase(TrimBlanks(GetTabField(PackageOf(p)->packageFields, 2)), designator);
    if (!taken) chosen = designator;
  }
  if (chosen.empty()) chosen = NextFreeRefDes(run, type == kProjectPackages ? nullptr : gCurrentSheet, prefix);
  const std::string before = GetTabField(PackageOf(package)->packageFields, 2);
  SetPackageFieldsText(package, SetTabField(PackageFieldsText(package), 2, chosen));
  if (run) run->DesignatorFieldChanged(lists.firstPackage, lists.project, package, &before);
  // Sections on other sheets of the project are lettered too.
  bool projectWide = type == kProjectPackages || OnProjectSheet(gCurrentSheet);
  ReportSchematicError(AttachPackageSections(package, projectWide, false, run));
}

// ---- Pasting ----

Handle PreparePastedPackage(Handle package, Handle names, bool* designatorTaken, PackagingRun* run) {
  if (Handle old = PackageOf(package)->hiddenNames) {
    Handle hidden = 0;
    OSErr err = ArmFailureFrame([&] {
      const int32_t bits = int32_t(GetHandleSize(old)) * 8;
      for (int32_t n = 0; n < bits; ++n) {
        if (!BitTst(HandleData(old), n)) continue;
        Handle name = run ? run->PastedName(names, n + 1) : names;
        while (!run && name && NameOf(name)->index != n + 1) name = NameOf(name)->next;
        if (name) SetHiddenBit(&hidden, FindOrAddPackageName(PackageNameText(name), kSheetPackages, run) - 1);
      }
    });
    if (err) {
      DisposeHandle(hidden);
      RaiseFailure(err);
    }
    DisposeHandle(old);
    PackageOf(package)->hiddenNames = hidden;
  }
  if (run) return run->MatchPasted(package, designatorTaken);
  *designatorTaken = true;
  return MatchPastedPackage(package, *ListsOf(kSheetPackages).firstPackage, designatorTaken);
}

bool JoinPastedPackage(Handle package, Handle target, bool designatorTaken, PackagingRun* run) {
  SheetRecord* sheet = gCurrentSheet;
  const int32_t s = SheetNumberOf(sheet);
  std::vector<SheetComponent*> components;
  for (int32_t k = 0; k < PackageOf(package)->sectionCount; ++k) components.push_back(SectionComponentLink(package, k));
  auto join = [&](Handle to) {
    for (size_t k = 0; k < components.size(); ++k)
      if (SheetComponent* c = components[k]) {
        SetSectionLink(to, int32_t(k), c, s);
        c->stored.componentFlags[0] |= kComponentPackaged;
      }
  };
  if (target) {
    // Another package of the same paste may have taken a section since it was matched.
    bool free = true;
    for (size_t k = 0; k < components.size() && free; ++k)
      free = !components[k] || !SectionComponentLink(target, int32_t(k));
    if (free) {
      join(target);
      DisposeSheetPackage(package);
      return true;
    }
    designatorTaken = true;
  }
  bool ok = true;
  if (designatorTaken) {
    // The old designator without its number: the default prefix when nothing is left.
    std::string prefix = TrimBlanks(GetTabField(PackageFieldsText(package), 2));
    prefix.erase(prefix.find_last_not_of("0123456789") + 1);
    const std::string designator =
        run ? NextFreeRefDes(run, sheet, GivenRefDesPrefix(sheet, prefix)) : MakeAutoSheetRefDes(sheet, prefix);
    ok = !designator.empty() && ArmFailureFrame([&] {
                                  SetPackageFieldsText(package, SetTabField(PackageFieldsText(package), 2, designator));
                                }) == noErr;
  }
  AppendPackageToList(package, kSheetPackages);
  if (run) {
    const Lists lists = ListsOf(kSheetPackages);
    run->DesignatorFieldChanged(lists.firstPackage, lists.project, package, nullptr);
  }
  join(package);
  return AttachPackageSections(package, false, false, run) == noErr && ok;
}

// ---- The commands ----

bool PackageSelectedComponent(Handle package, int32_t section, bool isNew) {
  SheetRecord* sheet = gCurrentSheet;
  SheetComponent* c = nullptr;
  for (SheetComponent* x = sheet ? WalkSheetComponents(sheet) : nullptr; x && !c; x = x->next)
    if (x->stored.componentFlags[0] & kComponentSelected) c = x;
  if (!c || section < 1 || section > PackageOf(package)->sectionCount) return false;
  if (isNew) {
    Handle chain = PackageOf(package)->hiddenNames;
    PackageOf(package)->hiddenNames = 0;
    PackageOf(package)->hiddenNames = HiddenNameSetFromChain(chain, kSheetPackages);
  } else if (PinSwapsUnavailable(package) && !LoadPackagePinSwaps(package, nullptr, false)) {
    ShowInfoMessage(kPinSwapsMissingMessage);
    return false;
  }
  SetSectionLink(package, section - 1, c, SheetNumberOf(sheet));
  c->stored.componentFlags[0] |= kComponentPackaged | kComponentPinsRenumbering;
  AssignPackagePins(package, false, false);
  c->stored.componentFlags[0] &= uint8_t(~kComponentPinsRenumbering);
  if (isNew) {
    AppendPackageToList(package, kSheetPackages);
    AssignPackageRefDes(package, kSheetPackages);
  } else {
    ReportSchematicError(AttachPackageSections(package, false, true));
  }
  MarkModified(sheet);
  return true;
}

void SwapPackageSections() {
  SheetRecord* sheet = gCurrentSheet;
  if (!sheet) return;
  Placed a{nullptr, sheet}, b{nullptr, sheet};
  for (SheetComponent* c = WalkSheetComponents(sheet); c && !b.component; c = c->next) {
    if (!(c->stored.componentFlags[0] & kComponentSelected)) continue;
    (a.component ? b : a).component = c;
  }
  if (a.component && !b.component && OnProjectSheet(sheet)) {
    for (size_t s = 1; s < gProject.sheets.size() && !b.component; ++s) {
      SheetRecord* other = gProject.sheets[s].sheet;
      if (!other || other == sheet) continue;
      for (SheetComponent* c = WalkSheetComponents(other); c; c = c->next)
        if (c->stored.componentFlags[0] & kComponentSelected) {
          b = {c, other};
          break;
        }
    }
  }
  if (!a.component || !b.component) return;
  if (a.component->stored.classId != b.component->stored.classId) {
    ShowInfoMessage("The selected symbols are not of the same class.");
    return;
  }
  int32_t sa = 0, sb = 0;
  Handle pa = FindPackageOfComponent(a.component, SheetNumberOf(a.sheet), &sa);
  Handle pb = FindPackageOfComponent(b.component, SheetNumberOf(b.sheet), &sb);
  if (!pa || !pb) return;
  ElementArray index = 0;
  bool ready = EnsurePinSwaps(pa, &index) && EnsurePinSwaps(pb, &index);
  DisposePackageIndex(index);
  if (!ready) return;
  MarkModified(a.sheet);
  MarkModified(b.sheet);
  a.component->stored.componentFlags[0] |= kComponentPinsRenumbering;
  b.component->stored.componentFlags[0] |= kComponentPinsRenumbering;
  AssignPackagePins(pa, true, false);
  if (pb != pa) AssignPackagePins(pb, true, false);
  SetSectionLink(pa, sa - 1, b.component, SheetNumberOf(b.sheet));
  SetSectionLink(pb, sb - 1, a.component, SheetNumberOf(a.sheet));
  AssignPackagePins(pa, false, false);
  if (pb != pa) AssignPackagePins(pb, false, false);
  a.component->stored.componentFlags[0] &= uint8_t(~kComponentPinsRenumbering);
  b.component->stored.componentFlags[0] &= uint8_t(~kComponentPinsRenumbering);
  // Both components are re-lettered, on whichever sheets they lie.
  ReportSchematicError(AttachPackageSections(pa, true, true));
  if (pb != pa) ReportSchematicError(AttachPackageSections(pb, true, true));
}

bool EmptyPackageSection(Handle package, int32_t section, PackagingRun* run) {
  if (run) run->SectionEmptied(package, section - 1);
  SectionsOf(PackageOf(package)->sections)[section - 1].component = nullptr;
  if (OnProjectSheet(gCurrentSheet)) SetProjectChangeFlags(kProjectPackagesChanged);
  if (AnySectionOccupied(package)) return false;
  if (run) {
    run->TakeOutPackage(package);
    DisposeSheetPackage(package);
    run->PurgeUnusedNames();
  } else {
    UnlinkSheetPackage(package, kLookUpPrevious, kSheetPackages);
    DisposeSheetPackage(package);
    PurgeUnusedPackageNames(kSheetPackages);
  }
  return true;
}

void UnpackageSymbols(bool fromProjectWindow) {
  bool project = fromProjectWindow || OnProjectSheet(gCurrentSheet);
  std::vector<Placed> scope;
  for (SheetRecord* sheet : SheetsInScope(project))
    for (SheetComponent* c = WalkSheetComponents(sheet); c; c = c->next) {
      uint8_t flags = c->stored.componentFlags[0];
      if ((flags & kComponentPackaged) && (fromProjectWindow || (flags & kComponentSelected)))
        scope.push_back({c, sheet});
    }
  bool failed = false;
  ElementArray index = 0;
  // The packages by their sections' links and each sheet's texts by owner are
  // gathered once for the pass, not searched for each component; the pins
  // and designators are interned through the pool index.
  PackagingRun run;
  StringPoolIndexing interning;
  for (Placed& x : scope) {
    CurrentSheetFor current(x.sheet);
    SheetComponent* c = x.component;
    int32_t section = 0;
    Handle package = run.FindListedPackage(c, SheetNumberOf(x.sheet), &section);
    if (!package) {
      c->stored.componentFlags[0] &= uint8_t(~kComponentPackaged);
      continue;
    }
    if (PinSwapsUnavailable(package) && !LoadPackagePinSwaps(package, &index, true)) {
      failed = true;
      continue;
    }
    c->stored.componentFlags[0] &= uint8_t(~kComponentPackaged);
    c->stored.componentFlags[0] |= kComponentPinsRenumbering;
    AssignPackagePins(package, true, false, &run);
    c->stored.componentFlags[0] &= uint8_t(~kComponentPinsRenumbering);
    std::string designator = TrimBlanks(GetTabField(PackageOf(package)->packageFields, 2));
    EmptyPackageSection(package, section, &run);
    const int32_t id = c->stored.componentId;
    if (SheetText* refDes = FindComponentRefDesText(run.TextsOf(x.sheet)->Of(id), id))
      SetSheetTextString(refDes, x.sheet->namePool, designator);
    MarkModified(x.sheet);
  }
  DisposePackageIndex(index);
  if (failed)
    ShowInfoMessage("Some symbols could not be unpackaged because the necessary information was unavailable.");
}

namespace {

bool Qualifies(const Placed& x, bool fromProjectWindow) {
  uint8_t flags = x.component->stored.componentFlags[0];
  if (fromProjectWindow) return (flags & 0x38) == 0;
  return (flags & 0xB8) == kComponentSelected;
}

}  // namespace

void AutoPackage(bool fromProjectWindow) {
  if (!PackageReferenceIsOpen(&gPackageReference)) return;
  bool project = fromProjectWindow || OnProjectSheet(gCurrentSheet);
  int16_t type = fromProjectWindow ? kProjectPackages : kSheetPackages;
  std::vector<Placed> scope;
  for (SheetRecord* sheet : SheetsInScope(project))
    for (SheetComponent* c = WalkSheetComponents(sheet); c; c = c->next)
      if (Placed x{c, sheet}; Qualifies(x, fromProjectWindow)) scope.push_back(x);
  ElementArray index = 0;
  ReportPackageFileError(ReadPackageIndex(&gPackageReference, &index));
  if (!index) return;
  // What the file says of a class or a package is read once for the whole run.
  std::map<uint32_t, std::vector<int32_t>> packagesOfClass;
  std::map<int32_t, std::vector<uint32_t>> classesOfPackage;
  auto packagesOf = [&](uint32_t classId) -> const std::vector<int32_t>& {
    auto found = packagesOfClass.find(classId);
    if (found != packagesOfClass.end()) return found->second;
    std::vector<int32_t>& list = packagesOfClass[classId];
    Handle positions = 0;
    ReportPackageFileError(FindPackagesByClassId(&gPackageReference, index, classId, &positions));
    for (Size i = 0; positions && i < GetHandleSize(positions) / 4; ++i)
      list.push_back(int32_t(HandleAs<uint32_t>(positions)[i]));
    DisposeHandle(positions);
    return list;
  };
  auto classesOf = [&](int32_t position) -> const std::vector<uint32_t>& {
    auto found = classesOfPackage.find(position);
    if (found != classesOfPackage.end()) return found->second;
    std::vector<uint32_t>& list = classesOfPackage[position];
    Handle ids = 0;
    int32_t count = 0;
    if (GetPackageClassIds(&gPackageReference, position, &ids, &count) == noErr)
      list.assign(HandleAs<uint32_t>(ids), HandleAs<uint32_t>(ids) + count);
    DisposeHandle(ids);
    return list;
  };
  PackagingRun run;
  // Every section's designator, name and pins are interned into its sheet's
  // pool: found through an index instead of a search of the whole pool each.
  StringPoolIndexing interning;
  for (int32_t pass = 1; pass <= 2; ++pass) {
    // The gates still to package, class by class in scope order. A package
    // tried for gate xi takes, for each of its classes, the first gates of
    // that class from xi on, one a section of the class in section order;
    // those taken by an earlier package of the pass stand at the head of
    // their class's gates from xi on, so a cursor steps past them once.
    struct ClassGates {
      std::vector<size_t> gates;
      size_t cursor = 0;
    };
    std::unordered_map<uint32_t, ClassGates> gatesOfClass;
    for (size_t yi = 0; yi < scope.size(); ++yi)
      if (Qualifies(scope[yi], fromProjectWindow))
        gatesOfClass[scope[yi].component->stored.classId].gates.push_back(yi);
    // A package the pass turns down for one gate it turns down for every
    // later one: the gates it could take only become fewer. So each class's
    // packages are tried from past those turned down already, and the pass
    // reads each package's classes once instead of once per gate.
    std::unordered_set<int32_t> turnedDown;
    std::unordered_map<uint32_t, size_t> firstToTry;
    for (size_t xi = 0; xi < scope.size(); ++xi) {
      if (!Qualifies(scope[xi], fromProjectWindow) || scope[xi].component->stored.classId == 0) continue;
      const std::vector<int32_t>& positions = packagesOf(scope[xi].component->stored.classId);
      size_t& first = firstToTry[scope[xi].component->stored.classId];
      while (first < positions.size() && turnedDown.count(positions[first])) ++first;
      for (size_t pi = first; pi < positions.size(); ++pi) {
        const int32_t position = positions[pi];
        if (turnedDown.count(position)) continue;
        const std::vector<uint32_t>& classes = classesOf(position);
        if (classes.empty() || classes.size() > size_t(kMaxPackageSections)) {
          turnedDown.insert(position);
          continue;
        }
        std::vector<size_t> claimers;
        for (size_t k = 0; k < classes.size(); ++k) {
          // Each class once, at its first section.
          if (std::find(classes.begin(), classes.begin() + ptrdiff_t(k), classes[k]) != classes.begin() + ptrdiff_t(k))
            continue;
          auto found = gatesOfClass.find(classes[k]);
          if (found == gatesOfClass.end()) continue;
          ClassGates& of = found->second;
          while (of.cursor < of.gates.size() &&
                 (of.gates[of.cursor] < xi || !Qualifies(scope[of.gates[of.cursor]], fromProjectWindow)))
            ++of.cursor;
          size_t at = of.cursor;
          for (size_t j = k; j < classes.size(); ++j) {
            if (classes[j] != classes[k]) continue;
            while (at < of.gates.size() && !Qualifies(scope[of.gates[at]], fromProjectWindow)) ++at;
            if (at == of.gates.size()) break;
            scope[of.gates[at]].section = int32_t(j + 1);
            claimers.push_back(of.gates[at++]);
          }
        }
        std::sort(claimers.begin(), claimers.end());
        bool accepted = pass == 1 ? claimers.size() == classes.size() : !claimers.empty();
        if (!accepted) {
          turnedDown.insert(position);
          continue;
        }
        Handle package = 0;
        OSErr err = LoadPackage(&gPackageReference, position, &package);
        if (err) {
          ReportPackageFileError(err);
          continue;
        }
        CurrentSheetFor current(scope[xi].sheet);
        Handle chain = PackageOf(package)->hiddenNames;
        PackageOf(package)->hiddenNames = 0;
        err = ArmFailureFrame([&] { PackageOf(package)->hiddenNames = HiddenNameSetFromChain(chain, type, &run); });
        if (err) {
          DisposeSheetPackage(package);
          ReportSchematicError(err);
          break;
        }
        for (size_t yi : claimers) {
          Placed& y = scope[yi];
          SetSectionLink(package, y.section - 1, y.component, SheetNumberOf(y.sheet));
          y.component->stored.componentFlags[0] |= kComponentPackaged;
          MarkModified(y.sheet);
        }
        AssignPackagePins(package, false, true, &run);
        AppendPackageToList(package, type);
        run.DesignatorFieldChanged(ListsOf(type).firstPackage, ListsOf(type).project, package, nullptr);
        AssignPackageRefDes(package, type, &run);
        break;
      }
    }
  }
  DisposePackageIndex(index);
}
