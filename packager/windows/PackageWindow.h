// The package window: one package of a document edited in its own window.
// The upper part is the package form (name, designator prefix, shape and its
// three parameters, and two radio buttons choosing the list below); the list
// shows the package's component sections or its hidden connections, whose
// rows are selected, cut, copied, pasted, duplicated, deleted and created
// here. The window works on its own copy of the package; the list entry gets
// the package's stored form when the window commits (on deactivation, Save,
// Save As Text and closing).
//
//   InstallPackageWindowHooks();        // once, at start
//   OpenPackageWindow(entry);           // opens or brings to the front
#pragma once

#include "packager/document/PackageDocument.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Windows.h"

namespace packager {

enum PackageList : uint8_t { kSectionList = 0, kConnectionList = 1 };

struct PackageWindowState;

// Hands the document what it asks of the package windows (commit, close,
// changes) and the shell the freeing of the section clipboard.
void InstallPackageWindowHooks();
WindowRef OpenPackageWindow(PackageListEntry* entry);
// False when the close was refused (a question answered Cancel).
bool ClosePackageWindow(PackageListEntry* entry, bool ask);
void CommitPackageWindow(PackageListEntry* entry, bool deleteWhenInvalid);
bool PackageWindowHasChanges(PackageListEntry* entry);
// A row window committed changes to the package's rows: the package window
// counts as modified and shows its rows again (none for a window that is not
// a package window).
void PackageRowsChanged(WindowRef packageWindow);

// What tests and scripts read of a window: its working package, the list
// shown, the form's text of an entry.
Handle PackageWindowPackage(WindowRef window);
PackageList PackageWindowList(WindowRef window);
std::string PackageWindowFieldText(WindowRef window, int16_t entry);
int16_t PackageWindowRowHeight();  // of the list rows, measured when the first window opened

// Keys typed into the form: Return becomes TAB; Backspace, TAB and the
// horizontal arrows pass; the comma, Ctrl keys, other control characters and
// DEL are refused, as is a printable key past the field's length limit, and a
// full stop in the designator prefix.
bool FormKeyAccepted(int16_t field, int16_t key, bool control, int32_t length, int32_t selected);
// The parameter captions of a shape ("HDIP": "Pin Count", "Row Space", "").
int ShapeIndex(const std::string& shape);
std::string ShapeCaption(int shapeIndex, int k);

}  // namespace packager
