/*
 * Runs a modeless dialog that holds two symbol libraries and copies items between them or removes
 * them. One Mover record, owned through the dialog's user data, keeps both directories, the active
 * list and the item in the preview. DeviceMoverProc turns item hits into changes of that record
 * and then refills the lists, buttons, free space and preview from it. The dialog procedure only
 * marks the dialog as ended; ServeDeviceMover, called repeatedly from outside, gives it its passes
 * and afterwards frees everything through CloseDeviceMover. The Device Sorter is asked before a
 * library is taken, so that both never hold the same file.
 */
#include "symbolutility/mover/DeviceMover.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/Files.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Dialogs.h"
#include "schematic/database/library/SymbolLibrary.h"
#include "schematic/editor/dialogs/EditorDialogs.h"
#include "schematic/editor/drawing/ElementDrawing.h"
#include "schematic/editor/libraries/LibraryFileDialogs.h"
#include "suite/dialogs/CommonDialogs.h"
#include "symbolutility/mover/DeviceSorter.h"
#include "symbolutility/mover/LibraryItems.h"
#include "symbolutility/shell/UtilityShell.h"

namespace {

// The dialog's item numbers. The tables below pick a pane's items by its index, 0 for the left and
// 1 for the right.
enum : int16_t {
  kLeftList = 1,
  kLeftName = 2,
  kLeftFree = 3,
  kLeftOpen = 4,
  kLeftNew = 5,
  kRightList = 6,
  kRightName = 7,
  kRightFree = 8,
  kRightOpen = 9,
  kRightNew = 10,
  kCopyButton = 11,
  kRemoveButton = 12,
  kCloseButton = 13,
  kPreviewBox = 14,
};
constexpr int16_t kListOf[2] = {kLeftList, kRightList};
constexpr int16_t kNameOf[2] = {kLeftName, kRightName};
constexpr int16_t kFreeOf[2] = {kLeftFree, kRightFree};

// Every value but the right list gives pane 0, also the 0 that means no active list. Callers
// therefore test Mover::active first.
int PaneOf(int16_t list) { return list == kRightList ? 1 : 0; }

// The open Device Mover (its Mover record is the dialog's user data).
DialogRef gMoverDialog = nullptr;

// The record behind the dialog. The preview owns what was read into it, and previewing tells
// whether there is such an item to draw and to dispose of.
struct Mover {
  SymbolLibrary panes[2];
  // An item number, 1 or 6, not a pane index; PaneOf converts it.
  int16_t active = 0;             // 0 none, else the active list's item
  LibrarySymbolRecord preview{};  // the one selected item, when it could be read
  bool previewing = false;
};

// The preview box is the item less 2 points on every side, framed one point
// outside; the item is shrunk to fit it (never enlarged) and centred.
void DrawPreview(const Rect& bounds, void* data) {
  const Mover* m = static_cast<const Mover*>(data);
  Rect frame = bounds;
  InsetRect(&frame, 1, 1);
  PenNormal();
  FrameRect(&frame);
  if (!m->previewing) return;
  Rect box = bounds;
  InsetRect(&box, 2, 2);
  const Rect item = m->preview.elementBounds;
  // At least 1, so an item without extent does not divide by zero below.
  const int32_t width = std::max(1, item.right - item.left), height = std::max(1, item.bottom - item.top);
  const int32_t boxWidth = box.right - box.left, boxHeight = box.bottom - box.top;
  // Pixels per 100 units: the smaller fit of the two sides, at most 100.
  const int32_t scale = std::clamp<int32_t>(std::min(boxWidth * 100 / width, boxHeight * 100 / height), 1, 100);
  GrafPtr port = GetPort();
  SetPortScale(port, int16_t(scale), int16_t(scale));
  // The item's centre at the box's centre.
  const int32_t h = (item.left + item.right) / 2 - ((box.left + box.right) / 2) * 100 / scale;
  const int32_t v = (item.top + item.bottom) / 2 - ((box.top + box.bottom) / 2) * 100 / scale;
  SetOrigin(int16_t(h), int16_t(v));
  // The drawing flags are global and are put back after the item, as are the port's origin and
  // scale. Without that, later drawing in this port would be shifted and shrunk.
  PushSheetDrawFlags();
  gSheetDrawFlags &= ~kSheetDrawPinMarkers;
  for (SheetElement* e = m->preview.firstElement; e; e = e->next) DrawSheetElement(e, false, false);
  PopSheetDrawFlags();
  SetOrigin(0, 0);
  SetPortScale(port, 100, 100);
}

// Frees the previewed item and empties the record, so a second call finds nothing left to free.
// With a null dialog nothing is redrawn, for callers that draw later or whose dialog is gone.
void ClearPreview(DialogRef dialog, Mover* m) {
  if (m->previewing) DisposeLibrarySymbol(&m->preview);
  m->preview = LibrarySymbolRecord{};
  m->previewing = false;
  if (dialog) DrawDialogItemPicture(dialog, kPreviewBox, DrawPreview, m);
}

// The active list's item when exactly one row is selected; nothing else.
void ShowPreview(DialogRef dialog, Mover* m) {
  // Cleared without drawing, as the box is drawn once at the end whatever the outcome.
  ClearPreview(nullptr, m);
  const int32_t row = m->active ? NextSelectedDialogListRow(dialog, m->active, 0) : -1;
  // A second selected row after the first means there is no single item to show. Rows count from 0
  // and items from 1, hence the row + 1 handed to the read.
  if (row >= 0 && NextSelectedDialogListRow(dialog, m->active, row + 1) < 0)
    m->previewing = ReadLibrarySymbol(m->panes[PaneOf(m->active)], int16_t(row + 1), &m->preview) == noErr;
  if (!m->previewing) {
    // A read that failed may have filled part of the record, which is freed here because
    // ClearPreview disposes only of an item marked as previewing.
    DisposeLibrarySymbol(&m->preview);
    m->preview = LibrarySymbolRecord{};
  }
  DrawDialogItemPicture(dialog, kPreviewBox, DrawPreview, m);
}

// Gathers the selected rows in rising order, each search starting one past the last row found. An
// empty result means no selection.
std::vector<int16_t> SelectedRows(DialogRef dialog, int16_t list) {
  std::vector<int16_t> rows;
  for (int32_t r = NextSelectedDialogListRow(dialog, list, 0); r >= 0;
       r = NextSelectedDialogListRow(dialog, list, r + 1))
    rows.push_back(int16_t(r));
  return rows;
}

// Removing needs only a selection, copying also a library in both panes. The arrows of the caption
// point away from the active list.
void UpdateButtons(DialogRef dialog, const Mover& m) {
  const bool rows = m.active && NextSelectedDialogListRow(dialog, m.active, 0) >= 0;
  SetDialogItemText(dialog, kCopyButton, !rows ? "Copy" : m.active == kRightList ? "<< Copy <<" : ">> Copy >>");
  EnableDialogItem(dialog, kRemoveButton, rows);
  EnableDialogItem(dialog, kCopyButton, rows && m.panes[0].open && m.panes[1].open);
}

// Both panes are measured at each call, since writing one library also changes the other's figure
// when they share a volume.
void ShowFreeSpace(DialogRef dialog, const Mover& m) {
  for (int p = 0; p < 2; ++p)
    SetDialogItemText(dialog, kFreeOf[p],
                      m.panes[p].open ? FreeSpaceText(FreeBytesOfVolume(m.panes[p].spec.folder)) : "");
}

// The rows follow the directory's order, so row r stands for entry r. ShowPreview and CopyOrRemove
// rely on this, and the list must be refilled whenever the entries change.
void FillList(DialogRef dialog, const Mover& m, int p) {
  DeleteDialogListRows(dialog, kListOf[p], 0, 0);
  for (const SymbolLibraryEntry& e : m.panes[p].entries)
    SetDialogListRowText(dialog, kListOf[p], -1,
                         std::string(reinterpret_cast<const char*>(e.stored.name + 1), e.stored.name[0]));
  SetDialogItemText(dialog, kNameOf[p], m.panes[p].open ? m.panes[p].name : "");
}

// A library the other list or the Device Sorter holds is not opened (nor
// made anew) in a pane: each would rewrite the file from its own directory.
// Opened again in its own pane, it only replaces that pane's directory.
bool RefusedForPane(const Mover& m, int p, const FSSpec& spec) {
  const SymbolLibrary& other = m.panes[1 - p];
  // The other pane is looked at first, so its message is the one shown if both tests would refuse.
  const char* refusal = other.open && SameLibraryFile(spec, other.spec) ? kLibraryInBothListsMessage
                        : DeviceSorterHolds(&spec)                      ? kLibraryInSorterMessage
                                                                        : nullptr;
  if (refusal) ShowInfoMessage(refusal);
  return refusal != nullptr;
}

// The pane takes the library of the file (a current library only).
void OpenPane(DialogRef dialog, Mover* m, int p, const FSSpec& spec) {
  StreamRef stream = nullptr;
  bool current = false;
  // The file is opened only to learn whether it is a current library, and the stream is closed
  // before the directory is read from the file below.
  OSErr err = OpenFileStream(&spec, fsRdPerm, &stream);
  if (!err) {
    err = IsSymbolLibrary(stream, &current);
    CloseFileStream(stream, false);
  }
  if (!err && !current) {
    ShowInfoMessage(FileErrorText(kErrNotSymbolLibrary, FSSpecPath(spec), "opened", kNotSymbolLibraryMessage));
    return;
  }
  if (!err && RefusedForPane(*m, p, spec)) return;
  // The new library is built in a local and takes the pane only after everything succeeded. After
  // any failure the pane keeps the library it had.
  SymbolLibrary lib;
  lib.spec = spec;
  RememberLibraryFile(&lib);
  if (!err) err = ReadSymbolLibraryFile(&spec, &lib.header, &lib.entries, &lib.bytes);
  if (err) {
    ReportSchematicFileError(err, spec, "opened");
    return;
  }
  lib.open = true;
  lib.spec = spec;
  lib.name = SymbolLibraryName(spec);
  m->panes[p] = lib;
  // The old selection belonged to the replaced directory. With no active list the Copy and Remove
  // buttons go off until a list is clicked again.
  if (m->active == kListOf[p]) m->active = 0;
  ClearPreview(dialog, m);
  FillList(dialog, *m, p);
  ShowFreeSpace(dialog, *m);
  UpdateButtons(dialog, *m);
}

void CopyOrRemove(DialogRef dialog, Mover* m, bool remove) {
  if (!m->active) return;
  const int from = PaneOf(m->active);
  const std::vector<int16_t> rows = SelectedRows(dialog, m->active);
  if (rows.empty()) return;
  // The pane whose directory changes: the active one for a removal, the opposite one for a copy.
  // Only that list is refilled, so after a copy the source list keeps its selection and its
  // preview comes back.
  int changed = from;
  if (remove) {
    if (!AskConfirmation(kRemoveItemsQuestion, "Remove")) return;
    ClearPreview(dialog, m);
    RemoveLibraryItems(&m->panes[from], rows);  // tells its own failures
  } else {
    changed = 1 - from;
    // Needs an open library in the other pane, which UpdateButtons ensures by keeping Copy
    // disabled until both are open.
    CopyLibraryItems(m->panes[from], rows, &m->panes[changed]);
  }
  // Done after a failure too, so the list shows the directory as it now stands.
  FillList(dialog, *m, changed);
  ShowFreeSpace(dialog, *m);
  UpdateButtons(dialog, *m);
  ShowPreview(dialog, m);
}

int16_t DeviceMoverProc(DialogRef dialog, const DialogMessage* message) {
  auto* m = static_cast<Mover*>(GetDialogUserData(dialog));
  if (message->kind == kDialogInit) {
    SetDialogListOptions(dialog, kLeftList, kListMultipleRows);
    SetDialogListOptions(dialog, kRightList, kListMultipleRows);
    ShowFreeSpace(dialog, *m);
    UpdateButtons(dialog, *m);
    ClearPreview(dialog, m);
    return 0;
  }
  if (message->kind == kDialogUpdate) {
    DrawDialogItemPicture(dialog, kPreviewBox, DrawPreview, m);
    return 0;
  }
  if (message->kind == kDialogCloseBox) {
    // The close box ends the dialog just as the Close button does. The record is still in use
    // here; it is freed later, from ServeDeviceMover.
    EndDialogWithItem(dialog, kCloseButton);
    return 1;
  }
  if (message->kind != kDialogItemHit) return 0;
  FSSpec spec{};
  switch (message->item) {
    case kLeftList:
    case kRightList:
      // Only one list has a selection at a time: a click in one takes the selection from the
      // other, so the active list alone decides what Copy and Remove act on.
      if (m->active && m->active != message->item) SelectDialogListRow(dialog, m->active, -1, false);
      m->active = message->item;
      UpdateButtons(dialog, *m);
      ShowPreview(dialog, m);
      return 1;
    case kLeftOpen:
    case kRightOpen:
      // The comparison serves as the pane index: false is 0, the left pane, and true is 1, the
      // right.
      if (ChooseLibraryFile(nullptr, &spec)) OpenPane(dialog, m, message->item == kRightOpen, spec);
      return 1;
    case kLeftNew:
    case kRightNew:
      if (!ChooseNewLibraryFile(nullptr, &spec)) return 1;
      // Refused before the new file takes the place of the one held.
      if (RefusedForPane(*m, message->item == kRightNew, spec)) return 1;
      if (OSErr err = CreateSymbolLibraryFile(&spec, nullptr)) {
        ReportSchematicFileError(err, spec, "created");
        return 1;
      }
      // The new file is read back like any other library, through the same checks.
      OpenPane(dialog, m, message->item == kRightNew, spec);
      return 1;
    case kCopyButton:
    case kRemoveButton:
      CopyOrRemove(dialog, m, message->item == kRemoveButton);
      return 1;
    case kCloseButton:
      EndDialogWithItem(dialog, kCloseButton);
      return 1;
    default:
      return 0;
  }
}

}  // namespace

std::string FreeSpaceText(int64_t bytes) {
  constexpr int64_t kMegabyte = 1048576;
  // Below a megabyte the kilobytes are cut off, not rounded: 1048575 bytes give "1023K available".
  if (bytes < kMegabyte) return std::to_string(bytes / 1024) + "K available";
  // Adding half a megabyte rounds to the nearest tenth. 2097152 bytes give 20 tenths, "2.0 MB
  // available", and 1572864 give 15, "1.5 MB available".
  const int64_t tenths = (bytes * 10 + kMegabyte / 2) / kMegabyte;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MB available";
}

void OpenDeviceMover() {
  if (gMoverDialog) return;  // one at a time
  // The dialog carries the record as its user data and CloseDeviceMover deletes it; only when no
  // dialog could be made is it deleted here.
  auto* mover = new Mover;
  DialogRef dialog = GetNewDialog(kDeviceMoverDialogId, kCommonDialogFlags, DeviceMoverProc, mover);
  if (!dialog) {
    delete mover;
    return;
  }
  gMoverDialog = dialog;
  ShowModelessDialog(dialog);
}

void ServeDeviceMover() {
  if (!gMoverDialog) return;
  ModalDialog(gMoverDialog);
  // The pointer is tested again because the dialog may have been closed during the pass.
  if (gMoverDialog && DialogHasEnded(gMoverDialog)) CloseDeviceMover();
}

// The preview freed and both panes' libraries let go with the dialog.
void CloseDeviceMover() {
  DialogRef dialog = gMoverDialog;
  if (!dialog) return;
  // Cleared first, so that DeviceMoverHolds and a second close find no Mover while this one is
  // taken down. The record is fetched before the dialog goes, because it is reached through the
  // dialog.
  gMoverDialog = nullptr;
  auto* mover = static_cast<Mover*>(GetDialogUserData(dialog));
  DisposeDialog(dialog);
  ClearPreview(nullptr, mover);
  delete mover;
}

DialogRef DeviceMoverDialog() { return gMoverDialog; }

bool DeviceMoverHolds(const FSSpec* file) {
  if (!gMoverDialog) return false;
  const auto* m = static_cast<const Mover*>(GetDialogUserData(gMoverDialog));
  // A pane without an open library is passed over, as its file record names nothing held.
  for (const SymbolLibrary& pane : m->panes)
    if (pane.open && SameLibraryFile(*file, pane.spec)) return true;
  return false;
}
