// The Select Package dialog: the packages a component of a class may join
// (a new one from the reference file, or one of the sheet's with a free
// section of the class), then the section.
#include <string>
#include <vector>

#include "platform/ui/Dialogs.h"
#include "schematic/database/packages/PackageReference.h"
#include "schematic/database/packages/Packaging.h"
#include "suite/dialogs/CommonDialogs.h"

namespace {

// Lets the user pick a package and then one of its sections for a component, and passes the pair
// on to be packaged. A single SelectPackage record travels as the dialog's user data: filling the
// package list picks a row, the row sets the package, the package fills the section list, and the
// section decides whether OK is enabled. In the new case the record owns the package it loaded
// until OK hands it to the caller; in the attach case it only borrows handles from the sheet's
// list.
constexpr int32_t kSelectPackageDialogId = 1011;
enum : int16_t {
  kOkItem = 1,
  kPackageList = 3,
  kSectionList = 4,
  kSelectFileItem = 5,
  kFileNameItem = 6,
  kFileLabelItem = 7,
};

// Only one of positions and existing is filled, depending on isNew. Each runs parallel to the rows
// of the package list, so a row number indexes it directly and rows must be added to both
// together.
struct SelectPackage {
  uint32_t classId;
  bool isNew;
  std::vector<int32_t> positions;  // new: the reference file's package of each row
  std::vector<Handle> existing;    // attach: the sheet's package of each row
  Handle package = 0;              // the row's package (loaded for a new one)
  std::vector<int32_t> sections;   // the section (from 1) of each row of the section list
  int32_t section = 0;
};

bool HasFreeSection(Handle package, uint32_t classId) {
  for (int32_t k = 0; k < PackageOf(package)->sectionCount; ++k) {
    const ComponentSection& s = SectionsOf(PackageOf(package)->sections)[k];
    if (!s.component && s.classId == classId) return true;
  }
  return false;
}

// Only a new package is disposed of, since it was loaded for this dialog alone. An attach handle
// still belongs to the sheet's list and is merely dropped.
void ForgetPackage(SelectPackage* r) {
  if (r->isNew) DisposeSheetPackage(r->package, true);
  r->package = 0;
  r->section = 0;
  r->sections.clear();
}

void UpdateOk(DialogRef dialog, const SelectPackage* r) {
  EnableDialogItem(dialog, kOkItem, r->package && r->section > 0);
}

void FillSectionList(DialogRef dialog, SelectPackage* r) {
  DeleteDialogListRows(dialog, kSectionList, 0, 0);
  r->sections.clear();
  r->section = 0;
  // A package with one section leaves nothing to choose, so the list stays empty and disabled and
  // section 1 is set directly.
  if (r->package && PackageOf(r->package)->sectionCount == 1) {
    r->section = 1;
    EnableDialogItem(dialog, kSectionList, false);
  } else if (r->package) {
    for (int32_t k = 0; k < PackageOf(r->package)->sectionCount; ++k) {
      const ComponentSection& s = SectionsOf(PackageOf(r->package)->sections)[k];
      if (s.component || s.classId != r->classId) continue;
      // Rows skip occupied sections and those of another class, so the row number is not the
      // section number. With A and C free, the rows read A and C and sections holds 1 and 3;
      // picking row 1 gives section 3.
      r->sections.push_back(k + 1);
      SetDialogListRowText(dialog, kSectionList, -1, std::string(1, char('A' + k)));
    }
    EnableDialogItem(dialog, kSectionList, true);
    if (!r->sections.empty()) {
      SelectDialogListRow(dialog, kSectionList, 0, true);
      r->section = r->sections.front();
    }
  }
  UpdateOk(dialog, r);
}

// The previous package is released before another is loaded. A row out of range, as with an empty
// list, leaves no package, which empties the section list and disables OK.
void ChoosePackageRow(DialogRef dialog, SelectPackage* r, int32_t row) {
  ForgetPackage(r);
  if (row >= 0 && r->isNew && row < int32_t(r->positions.size())) {
    Handle loaded = 0;
    OSErr err = LoadPackage(&gPackageReference, r->positions[size_t(row)], &loaded);
    ReportSchematicError(err);
    r->package = err ? 0 : loaded;
  } else if (row >= 0 && !r->isNew && row < int32_t(r->existing.size())) {
    r->package = r->existing[size_t(row)];
  }
  FillSectionList(dialog, r);
}

void FillPackageList(DialogRef dialog, SelectPackage* r) {
  ForgetPackage(r);
  DeleteDialogListRows(dialog, kPackageList, 0, 0);
  r->positions.clear();
  r->existing.clear();
  if (r->isNew) {
    ElementArray index = 0;
    Handle found = 0;
    OSErr err = ReadPackageIndex(&gPackageReference, &index);
    if (!err) err = FindPackagesByClassId(&gPackageReference, index, r->classId, &found);
    DisposePackageIndex(index);
    // The found block is an array of 4-byte positions, so 12 bytes make three rows. An error stops
    // the loop, and the rows added so far are then removed rather than left as a partial list.
    for (Size i = 0; !err && found && i < GetHandleSize(found) / 4; ++i) {
      int32_t at = int32_t(HandleAs<uint32_t>(found)[i]);
      std::string name;
      err = GetPackageDeviceName(&gPackageReference, at, &name);
      r->positions.push_back(at);
      SetDialogListRowText(dialog, kPackageList, -1, name);
    }
    DisposeHandle(found);
    if (err) {
      DeleteDialogListRows(dialog, kPackageList, 0, 0);
      r->positions.clear();
      ReportSchematicError(err);
    }
  } else if (gCurrentSheet) {
    for (Handle p = gCurrentSheet->firstPackage; p; p = PackageOf(p)->next) {
      std::string designator = GetTabField(PackageOf(p)->packageFields, 2);
      // The designator is the row's only text, so a package without one is not offered.
      if (designator.empty() || !HasFreeSection(p, r->classId)) continue;
      r->existing.push_back(p);
      SetDialogListRowText(dialog, kPackageList, -1, designator);
    }
  }
  if (CountDialogListRows(dialog, kPackageList) > 0) SelectDialogListRow(dialog, kPackageList, 0, true);
  ChoosePackageRow(dialog, r, NextSelectedDialogListRow(dialog, kPackageList, 0));
}

// The reference file's name and the lists, as the dialog opens and after
// another file was chosen.
void ShowChoices(DialogRef dialog, SelectPackage* r) {
  bool open = PackageReferenceIsOpen(&gPackageReference);
  SetDialogItemText(dialog, kFileNameItem, open ? FSSpecName(gPackageReference.file.spec) : std::string());
  for (int16_t item : {kSelectFileItem, kFileNameItem, kFileLabelItem}) EnableDialogItem(dialog, item, r->isNew);
  FillPackageList(dialog, r);
}

int16_t SelectPackageProc(DialogRef dialog, const DialogMessage* message) {
  auto* r = static_cast<SelectPackage*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      ShowChoices(dialog, r);
      return 0;
    case kDialogItemHit:
      if (message->item == kPackageList) {
        ChoosePackageRow(dialog, r, NextSelectedDialogListRow(dialog, kPackageList, 0));
        // A double-click on a package ends the dialog only when no section remains to be chosen.
        if (message->clickCount == 2 && r->package && PackageOf(r->package)->sectionCount == 1)
          EndDialogWithItem(dialog, kOkItem);
        return 1;
      }
      if (message->item == kSectionList) {
        int32_t row = NextSelectedDialogListRow(dialog, kSectionList, 0);
        r->section = row >= 0 && row < int32_t(r->sections.size()) ? r->sections[size_t(row)] : 0;
        UpdateOk(dialog, r);
        if (message->clickCount == 2 && r->section > 0) EndDialogWithItem(dialog, kOkItem);
        return 1;
      }
      if (message->item == kSelectFileItem && r->isNew) {
        SelectPackageFile();
        // The lists are rebuilt whatever the outcome, because the previous positions apply only to
        // the file they were read from.
        ShowChoices(dialog, r);
        return 1;
      }
      return 0;
    case kDialogEnd:
      // Any ending other than a complete OK releases the loaded package here; after OK it stays in
      // the record for the caller.
      if (message->item != kOkItem || !r->package || r->section < 1) ForgetPackage(r);
      return 0;
    default:
      return 0;
  }
}

}  // namespace

bool RunSelectPackageDialog(uint32_t classId, bool isNew, Handle* package, int32_t* section) {
  SelectPackage r{classId, isNew, {}, {}};
  int16_t end = RunModalDialog(kSelectPackageDialogId, kCommonDialogFlags, SelectPackageProc, &r);
  *package = end == kOkItem ? r.package : 0;
  *section = end == kOkItem ? r.section : 0;
  return end == kOkItem && r.package;
}

// Only the first selected component in sheet order is packaged; without a sheet or a selection
// nothing happens.
void MakePackage(bool isNew) {
  SheetComponent* c = nullptr;
  for (SheetComponent* x = gCurrentSheet ? WalkSheetComponents(gCurrentSheet) : nullptr; x && !c; x = x->next)
    if (x->stored.componentFlags[0] & kComponentSelected) c = x;
  if (!c) return;
  Handle package = 0;
  int32_t section = 0;
  if (!RunSelectPackageDialog(c->stored.classId, isNew, &package, &section)) return;
  // On success a new package has been taken over by the sheet's side. On failure it is still owned
  // here and must be freed, while an attached one stays in its list.
  if (!PackageSelectedComponent(package, section, isNew) && isNew) DisposeSheetPackage(package, true);
}
