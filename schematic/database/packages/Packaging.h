// Packaging: grouping the components that draw the sections of one physical
// part into a package from the open reference file (gPackageReference),
// giving the package a designator, renumbering each section's pins to the
// package's pins by its pin-swap pairs, and taking components out again.
//
//   OpenPackageReference(true, &spec);
//   AutoPackage(false);            // the selected components of the current sheet
//   ...
//   UnpackageSymbols(false);       // back to the symbols' own pin numbers
//   ClosePackageReference();
//
// Package lists come by type: 1 the current sheet's (on a project sheet the
// project's, which the sheet shares), 3 the project's, 4 the scrap's. A
// package's hidden names are a bit set over its list's package names (bit
// i-1 for index i); the set grows with the names it holds. A package freshly
// loaded from the reference file holds its hidden connections as a chain
// instead, until it joins a list.
//
// A section's component link is a pointer on a lone sheet and a link code
// (sheet and component id) on a project sheet; what draws and highlights on
// screen is the editor's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kit/ElementArray.h"
#include "platform/core/Files.h"
#include "schematic/database/records/SheetRecords.h"

enum PackageListType : int16_t {
  kSheetPackages = 1,
  kProjectPackages = 3,
  kScrapPackages = 4,
};

// packageFlags byte 0: the sections' pin-swap lists are not loaded.
constexpr uint8_t kPinSwapsUnavailable = 0x80;
// componentFlags byte 0: the pins are being renumbered (inside one step only).
constexpr uint8_t kComponentPinsRenumbering = 0x40;
// textFlags: a pin text already changed in the present renumbering step (memory only).
constexpr uint16_t kTextFlagChangedPin = 0x8000;

// ---- The reference file ----------------------------------------------------------------------

// Closes the open reference file, then opens this one; the record file's code.
OSErr OpenPackageReference(bool readOnly, const FSSpec* spec);
void ClosePackageReference();
// Opens the chosen file for packaging: an index missing from it is built and
// written into it first (when the file cannot be written, the message names
// it and why, and the index is built in memory at each use), then the pin
// swaps missing from the open sheets' and the project's packages are loaded.
// False when it cannot be opened (reported).
bool SelectPackageFileSpec(const FSSpec* spec);
inline constexpr const char kPackageIndexNotWrittenTail[] =
    "Its packages are still found, each time by reading the whole file.";
// Asks for the file ("Open Package File"), then SelectPackageFileSpec.
bool SelectPackageFile();
// The binary packaging file's type, and the type of its other extension, ".PKG".
constexpr OSType kPackageFileType = FourCC("QPK ");
constexpr OSType kPackageFileAltType = FourCC("PKG ");
void RegisterPackageFileTypes();

// ---- Pin swaps -------------------------------------------------------------------------------

// True when the sections' pin swaps must still be loaded: the flag, or a
// section that counts pairs but holds no list (as a package read back from a
// sheet file is).
bool PinSwapsUnavailable(Handle package);
// Loads the pin swaps of the reference file's package of the same name and
// classes. *index is read when none (and freed again unless keep). The
// result: available.
bool LoadPackagePinSwaps(Handle package, ElementArray* index, bool keep);
// As LoadPackagePinSwaps, telling the person when they stay unavailable.
bool EnsurePinSwaps(Handle package, ElementArray* index);
// Loads the missing pin swaps of every package of the list; the sheets of a
// package that gains them are marked modified. The index is shared.
void UpdatePinSwapsOfList(Handle first, bool project, ElementArray* index);

// Renumbers the pins of the sections whose component is being renumbered
// (or of every section with allSections): symbol pin numbers to package pin
// numbers, or back with restore.
// A run over many packages (automatic packaging, unpackaging) hands its PackagingRun
// down, which finds each component's texts by owner instead of walking the
// sheet for each pin and section.
struct PackagingRun;
// A run kept by a caller outside (the steps of a paste): made here, ended with its holder.
struct PackagingRunEnd {
  void operator()(PackagingRun* run) const;
};
using PackagingRunHolder = std::unique_ptr<PackagingRun, PackagingRunEnd>;
PackagingRunHolder StartPackagingRun();
void AssignPackagePins(Handle package, bool restore, bool allSections, PackagingRun* run = nullptr);
// One pin-swap pair of a section, in the order the packager writes it: the
// symbol's own (unpackaged) pin number first, then the package's pin number
// it becomes. A section's pin-swap text holds pair k as its TAB fields 2k-1
// and 2k, in packaging files, sheets, projects and the ASCII form alike.
struct PinSwapPair {
  std::string symbolPin;
  std::string packagePin;
};
// The first `count` pairs of a pin-swap text (fewer when it holds fewer), as written.
std::vector<PinSwapPair> PinSwapPairs(std::string_view text, int32_t count);
// The first pin-number text of the component not yet changed in this step
// whose text (upper-cased) is oldPin becomes newPin. False when none.
bool ReplacePinText(SheetRecord* sheet, SheetComponent* component, const std::string& newPin,
                    const std::string& oldPin);

// ---- Designators and attaching ---------------------------------------------------------------

// Gives the package a full designator in field 2 (one of its components'
// when free, else the next free one of its prefix) and writes it into the
// components.
void AssignPackageRefDes(Handle package, int16_t type, PackagingRun* run = nullptr);
// Writes the designator and section letter of every section into its
// component: projectWide reaches sections on every project sheet (an
// unloaded sheet's component is marked to be refreshed when it loads), else
// only the current sheet's; onlySelected leaves unselected components alone.
OSErr AttachPackageSections(Handle package, bool projectWide, bool onlySelected, PackagingRun* run = nullptr);

// ---- The commands ----------------------------------------------------------------------------

// The Select Package dialog for a component of the class: a new package
// from the reference file, or one of the current sheet's with a free section
// of the class (attach); then the section. True with the package (loaded for
// a new one: the caller's) and the section (from 1) when ended with OK.
bool RunSelectPackageDialog(uint32_t classId, bool isNew, Handle* package, int32_t* section);
// Make package... and Attach to package...: the current sheet's selected
// component joins the package and section the dialog gives.
void MakePackage(bool isNew);
// The steps after the Select Package dialog: the selected component of the
// current sheet becomes section `section` (from 1) of the package, a new one
// from the reference file (taken over) or one of the sheet's (attach).
// False when the package's pin swaps cannot be had (attach; nothing changes).
bool PackageSelectedComponent(Handle package, int32_t section, bool isNew);
void SwapPackageSections();
void UnpackageSymbols(bool fromProjectWindow);
void AutoPackage(bool fromProjectWindow);

// ---- Lists -------------------------------------------------------------------------------------

// A run finds the names through an index of the list kept for it.
int16_t FindOrAddPackageName(const std::string& text, int16_t type, PackagingRun* run = nullptr);
void PurgeUnusedPackageNames(int16_t type);
// previous -1: looked up.
void UnlinkPackageName(Handle name, Handle previous, int16_t type);
void AppendPackageToList(Handle package, int16_t type);
void UnlinkSheetPackage(Handle package, Handle previous, int16_t type);
// A bit set of the names of the chain (found or added in the list); the
// nodes are freed. None for no nodes.
Handle HiddenNameSetFromChain(Handle chain, int16_t type, PackagingRun* run = nullptr);
// A package's tab-separated field strings as one text, and replaced by one
// (kErrNoMemory raised when the block cannot grow).
std::string PackageFieldsText(Handle package);
void SetPackageFieldsText(Handle package, const std::string& fields);
// Bit n (package-name index - 1) of a package's hidden-name set; setting it
// grows the set (kErrNoMemory raised when it cannot).
bool HiddenBit(Handle set, int32_t bit);
void SetHiddenBit(Handle* set, int32_t bit);
// The package of the current sheet's list with a section linked to the
// component (coded with the sheet number when it is positive), and that
// section (from 1); none and 0.
Handle FindPackageOfComponent(SheetComponent* component, int32_t sheetNumber, int32_t* section);
// The same answers for a pass that asks after the packages of many
// components: the current sheet's list walked once, each section's link
// noted (the first package and section in list order for each), while the
// list and its sections stay as they were.
class PackageSectionIndex {
 public:
  explicit PackageSectionIndex(int32_t sheetNumber);
  Handle Find(SheetComponent* component, int32_t* section) const;

 private:
  int32_t sheetNumber_;
  std::unordered_map<uintptr_t, std::pair<Handle, int32_t>> sections_;
};
// Section `section` (from 1) of a package of the current sheet's list is
// emptied; a package left without components is unlinked and freed, with
// the names no package hides any more. True when the package went. A pass
// that empties many (unpackaging) hands its PackagingRun down, which keeps
// the list's packages by section instead of searching the list each time.
bool EmptyPackageSection(Handle package, int32_t section, PackagingRun* run = nullptr);
// A paste's packages join the current sheet's in two steps: everything that
// needs memory before the paste links anything, the rest after.
// First: the pasted package's hidden names (a set over `names`, the pasted
// copy's name list) found or added in the sheet's list; the package of the
// list that the paste completes (none: it joins as a new one), and whether a
// package of the list has its designator. Raises on a shortage of memory
// (the package as it was; names added stay until a purge).
// A paste hands one PackagingRun to all its packages' first steps (it
// matches them against the list gathered once) and a fresh one to all their
// second steps (it keeps the designator numbers and texts by owner).
Handle PreparePastedPackage(Handle package, Handle names, bool* designatorTaken, PackagingRun* run = nullptr);
// Then, its sections pointing at the pasted components: the target takes
// its occupied sections and the pasted package is freed; else it joins the
// list, with a fresh designator of its prefix when its own is taken, and
// writes its designator into its components. The components are marked
// packaged and linked (coded on a project sheet). False when memory ran
// short for the designator or the texts (the package is joined all the same).
bool JoinPastedPackage(Handle package, Handle target, bool designatorTaken, PackagingRun* run = nullptr);
// The tails of the current sheet's package and package-name lists (the
// project's on a project sheet), taken before a paste adds to them.
struct PackageListTails {
  Handle lastPackage = 0;
  Handle lastName = 0;
};
PackageListTails GetPackageListTails();
// Takes a paste's packages out again: the packages and names after the
// tails are unlinked and freed, and every section left that links one of
// the components is emptied.
void RemovePackagesAfter(const PackageListTails& tails, const std::vector<SheetComponent*>& components);
// True when the package is one of the current sheet's list (the project's on
// a project sheet).
bool PackageListed(Handle package);
// Every package of that list, gathered in one walk.
std::unordered_set<Handle> ListedPackages();

constexpr Handle kLookUpPrevious = Handle(-1);
