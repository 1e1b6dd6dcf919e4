// The open project's link (records/ProjectLink.h): what the sheets ask of
// the project, answered from the project database. SetUpProjectState hands
// it down, CloseProjectState takes it back.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/records/ProjectLink.h"
#include "schematic/database/records/TabFields.h"
#include "schematic/database/texts/SheetTexts.h"

namespace {

// A prefix of the project's document preferences: a length byte and at most
// 7 characters, where a sheet keeps its own two.
const uint8_t* ProjectPrefixAt(size_t sheetField) {
  // Works only while the preferences hold the prefixes in the same layout as StoredSheetPart:
  // netNamePrefix falls on byte 0 of documentPrefs, and refDesPrefix as far from it as in the
  // sheet's record.
  return gProject.documentPrefs + (sheetField - offsetof(StoredSheetPart, netNamePrefix));
}

std::string ProjectPrefixString(size_t sheetField) {
  const uint8_t* p = ProjectPrefixAt(sheetField);
  // A length byte of 3 gives 3 characters, one of 9 gives 7.
  return std::string(reinterpret_cast<const char*>(p + 1), std::min<size_t>(p[0], 7));
}

// The result points into one static buffer that the next call overwrites, so a caller that needs
// the prefix longer must copy it.
const unsigned char* ProjectNetPrefix() {
  // A copy cut to 7 characters: a damaged length byte never reads past the field.
  static unsigned char prefix[8];
  const std::string s = ProjectPrefixString(offsetof(StoredSheetPart, netNamePrefix));
  // No terminator is written, and characters of a longer earlier prefix may remain behind the new
  // one: readers must go by the length byte.
  prefix[0] = uint8_t(s.size());
  std::memcpy(prefix + 1, s.data(), s.size());
  return prefix;
}

template <typename F>
void ForEachLoadedProjectSheet(F f) {
  if (!gProject.open) return;
  // Sheet numbers start at 1. A sheet without a record in memory is skipped, so its numbers are
  // missing from what the collectors gather.
  for (int32_t s = 1; s <= ProjectSheetCount(); ++s)
    if (SheetRecord* sheet = gProject.sheets[size_t(s)].sheet) f(sheet);
}

// Leaves `except` out of the sheet pass only; the package list is walked whole, whatever sheet is
// excepted.
void CollectProjectDesignators(Handle set, const std::string& prefix, const SheetRecord* except) {
  ForEachLoadedProjectSheet([&](SheetRecord* sheet) {
    if (sheet != except) CollectSheetRefDesNumbers(set, prefix, sheet);
  });
  // The sheet pass returns quietly when no project is open, but the package list is read directly
  // and needs its own test.
  if (!gProject.open) return;
  for (Handle p = gProject.firstPackage; p; p = PackageOf(p)->next)
    CollectSheetDesignatorNumbers(set, prefix, GetTabField(PackageOf(p)->packageFields, 2));
}

void CollectProjectNetNumbers(Handle set, const SheetRecord* except) {
  ForEachLoadedProjectSheet([&](SheetRecord* sheet) {
    if (sheet != except) CollectSheetNetNumbers(set, sheet);
  });
}

// Net symbols and plain graphics are no parts of the design.
bool InProjectTable(const SheetRecord* sheet, const SheetComponent* c) {
  // With 3 sheets in the project, numbers 1 to 3 pass and 0 or 4 do not.
  return gProject.open && sheet->projectSheetNumber > 0 && sheet->projectSheetNumber <= ProjectSheetCount() &&
         !(c->stored.componentFlags[0] & (kComponentNetSymbol | kComponentPlainGraphic));
}

void RegisterComponent(SheetRecord* sheet, SheetComponent* c) {
  if (!InProjectTable(sheet, c)) return;
  RegisterProjectComponent(sheet->projectSheetNumber, uint16_t(c->stored.componentId), c->stored.classId);
}

void UnregisterComponent(SheetRecord* sheet, SheetComponent* c) {
  if (!InProjectTable(sheet, c)) return;
  // Looked up first so that removing an unlisted component does not flag the project as changed.
  if (FindProjectComponent(sheet->projectSheetNumber, uint16_t(c->stored.componentId)) < 0) return;
  UnregisterProjectComponent(sheet->projectSheetNumber, uint16_t(c->stored.componentId));
  SetProjectChangeFlags(kProjectComponentsChanged);
}

// The ids go to the table in one call. All the components must be on `sheet`, whose number is used
// for each.
void UnregisterComponents(SheetRecord* sheet, const std::vector<SheetComponent*>& components) {
  std::vector<uint16_t> ids;
  for (const SheetComponent* c : components)
    if (InProjectTable(sheet, c)) ids.push_back(uint16_t(c->stored.componentId));
  if (!ids.empty() && UnregisterProjectComponents(sheet->projectSheetNumber, std::move(ids)) > 0)
    SetProjectChangeFlags(kProjectComponentsChanged);
}

void SheetSaveCount(int16_t s, uint32_t saveCount) {
  if (s < 1 || s > ProjectSheetCount()) return;
  gProject.sheets[size_t(s)].saveCount = saveCount;
  SetProjectChangeFlags(kProjectSheetsChanged);
}

int16_t SheetOfFile(const FSSpec* file) {
  int32_t s = FindProjectSheetByName(FSSpecName(*file).c_str());
  // A file of the same name in another folder is not the project's sheet and gives 0, as does an
  // unknown name.
  return s && gProject.sheets[size_t(s)].folder == file->folder ? int16_t(s) : 0;
}

}  // namespace

// The entries are matched to ProjectLink's fields by position. RegisterComponent and
// UnregisterComponent have the same signature, so swapping them would still compile.
const ProjectLink kOpenProjectLink = {
    [] { return gProject.open ? ProjectSheetCount() : int32_t(1); },
    [] { return gProject.open ? FSSpecName(gProject.file) : std::string(); },
    [] { return ProjectPrefixString(offsetof(StoredSheetPart, refDesPrefix)); },
    ProjectNetPrefix,
    CollectProjectDesignators,
    CollectProjectNetNumbers,
    RegisterComponent,
    UnregisterComponent,
    UnregisterComponents,
    UnlinkNetFromProject,
    ReleaseProjectBus,
    SheetSaveCount,
    SheetOfFile,
    GetProjectSheetRecord,
};
