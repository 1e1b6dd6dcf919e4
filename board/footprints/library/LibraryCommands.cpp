/*
 * Carries out the library commands of the board editor on the current library channel. Menus, the
 * status bar and the preview reach this code through the hook tables that
 * InstallFootprintLibraries fills. Commands work on the channel's working buffer, so one that
 * changes the channel and must keep the change ends with SaveLibraryChannelBuffer, and one that
 * moves to another channel saves the old buffer before loading the new one. Commands that alter
 * what the lists show then mark the library list changed or rebuild the footprint menu.
 */
#include "board/footprints/library/LibraryCommands.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "board/database/files/DocumentHandlers.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/editing/drawing/ElementDrawing.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/footprints/library/FootprintChannels.h"
#include "board/footprints/library/LibraryFolders.h"
#include "board/footprints/library/LibraryRepair.h"
#include "board/footprints/library/PlacementBuffer.h"
#include "board/shell/app/AppStartup.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/designs/DesignWindows.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/menus/FileMenu.h"
#include "platform/core/Strings.h"
#include "platform/ui/Menus.h"

uint8_t gFindPartialMatch = 0;

namespace {

// A library a person makes on an external channel is one to work on: the
// channel goes into library mode, so that File > New makes a footprint for
// it (a new library has none to open). A library opened, listed or handed
// over to place from, and a channel's cell, leave the design's File menu and
// imports as they are: library mode otherwise comes only with a library
// footprint opened to edit (the palette's preview).
void EnterLibraryMode() {
  if (gLibraryChannelIndex != kChannelExternal1 && gLibraryChannelIndex != kChannelExternal2) return;
  LibraryChannel* channel = WorkingLibraryChannel();
  if (!ChannelHasLibrary(channel)) return;
  // The flag is set in the working buffer, so the save must follow it for the channel's slot to
  // hold it too.
  channel->editingLibrary = 1;
  SaveLibraryChannelBuffer();
}

// Opens a file chosen or listed into the current channel; the working
// buffer is kept in its slot afterwards.
bool OpenIntoChannel(const FSSpec* spec) {
  if (!OpenFootprintLibrary(spec)) return false;
  SaveLibraryChannelBuffer();
  return true;
}

// Library mode is entered only when the new file also opened, and giving up in CreateLibraryFile
// leaves the channel as it was.
void NewLibraryCommand() {
  FSSpec spec{};
  StringToPStr("New PCB Library", spec.name);
  if (!CreateLibraryFile(&spec)) return;
  NewLibraryFile(&spec);
  if (OpenIntoChannel(&spec)) EnterLibraryMode();
}

void FindLibraryCommand() {
  LibraryChannel* channel = WorkingLibraryChannel();
  if (!channel) return;
  ResetReportOrLog();
  Str255 name;
  PStrCopy(name, channel->searchName);
  if (FindFootprintDialog("Find Library Symbol", name, 17, "Find", &gFindPartialMatch)) {
    // The search gets its own copy, so that the text typed is still whole in name when it is
    // remembered below.
    Str255 wanted;
    PStrCopy(wanted, name);
    int16_t folder = 0, item = 0;
    uint16_t ordinal = 0;
    FindFootprintInFolders(wanted, 0, true, gFindPartialMatch != 0, &folder, &item, &ordinal);
    // Item 0 is the answer for no match. The folder and ordinal found are not needed here.
    if (item == 0)
      ShowErrorAlert("Footprint does not exist in known Library Folders!");
    else
      MarkLibraryListChanged();
    channel = WorkingLibraryChannel();
    // The typed name is remembered whether or not it was found. The length is cut to leave room
    // for the length byte: a field of 32 bytes would keep 31 characters, and the copy takes length
    // + 1 bytes.
    name[0] = uint8_t(std::min<int>(name[0], sizeof channel->searchName - 1));
    std::memcpy(channel->searchName, name, size_t(name[0]) + 1);
  }
  ResetReportOrLog();
}

void SelectFootprintFromMenu(int16_t n) {
  SelectChannelFootprint(n, true);
  MarkLibraryListChanged();
}

void CloseOneChannel() { CloseLibraryChannel(); }

void PreviewNames(unsigned char* fileName, unsigned char* footprintName) {
  // Both names are emptied first, so a channel without a library gives two empty strings and one
  // without a selection gives the file name alone.
  fileName[0] = footprintName[0] = 0;
  LibraryChannel* channel = WorkingLibraryChannel();
  if (!ChannelHasLibrary(channel)) return;
  PStrCopy(fileName, channel->fileSpec.name);
  if (channel->selectedEntry) PStrCopy(footprintName, channel->selectedEntry->stored.name);
}

void DrawPreviewElements(DesignRecord* design, const Rect*) {
  LibraryChannel* channel = WorkingLibraryChannel();
  if (!ChannelHasLibrary(channel) || !channel->selectedEntry || !channel->loadedSymbol) return;
  const LoadedSymbol* symbol = channel->loadedSymbol;
  if (!symbol->elements) return;
  for (int32_t i = 0; i < symbol->elementCount; ++i) {
    // The element is copied and the handle's data looked up again on each pass, so no pointer into
    // the handle is held while drawing.
    DesignElement e = reinterpret_cast<const DesignElement*>(HandleData(symbol->elements))[i];
    DrawBoardElement(design ? design->diagonalSpokes : 0, &e, 0, 0, 0, 0,
                     design ? &design->layerDisplayTable : nullptr);
  }
}

}  // namespace

uint8_t DoLibraryCommand(uint16_t command) {
  if (command == 6601) {
    NewLibraryCommand();
  } else if (command == 6602) {
    FSSpec spec{};
    if (SelectLibraryFile(&spec)) OpenIntoChannel(&spec);
  } else if (command == 6603) {
    FindLibraryCommand();
  } else if (command >= 6604 && command <= 6699) {
    FSSpec spec{};
    // The menu item is the command less 6600, so 6604 is item 4; folders below count from 6700, so
    // 6701 is folder 1. 6700 itself belongs to neither range and returns 0.
    if (FolderLibraryPath(&gFootprintFolders, int16_t(command - 6600), &spec)) OpenIntoChannel(&spec);
  } else if (command >= 6701 && command <= 6799) {
    SelectFolderLibrary(&gFootprintFolders, int16_t(command - 6700));
  } else {
    return 0;
  }
  // A known command counts as handled even when its dialog was cancelled or its file did not open.
  return 1;
}

void ShowLibraryPopUp(Point where) {
  MenuRef libs = GetMenuHandle(kLibsMenuId);
  if (!libs) return;
  // A choice of 0 means that nothing was picked.
  if (uint16_t command = PopUpMenuSelect(libs, where)) DoLibraryCommand(command);
}

void OpenHandedLibrary(const FSSpec* spec) {
  // The order matters: the channel being left is saved before the index moves, and EXT1 is loaded
  // before its library is closed. Otherwise the close would act on the wrong channel.
  SaveLibraryChannelBuffer();
  gLibraryChannelIndex = kChannelExternal1;
  LoadLibraryChannelBuffer();
  CloseLibraryChannel();
  OpenFootprintLibrary(spec);
  // Saved whether or not the file opened, so that after a failure the slot still records that the
  // old library was closed.
  SaveLibraryChannelBuffer();
  MarkLibraryListChanged();
}

void CloseLibraryCommand() {
  CloseLibraryChannel();
  RebuildFootprintMenu();
  // The mode ends in the buffer after the close, and the save below carries both changes into the
  // slot.
  if (LibraryChannel* channel = WorkingLibraryChannel()) channel->editingLibrary = 0;
  SaveLibraryChannelBuffer();
  MarkLibraryListChanged();
}

void DeleteLibraryFootprintCommand() {
  LibraryChannel* channel = WorkingLibraryChannel();
  if (!channel) return;
  // The name is copied into a string of its own for the question; without a selection a fixed text
  // takes its place.
  std::string name =
      channel->selectedEntry ? PStrToString(channel->selectedEntry->stored.name) : std::string("Missing Lib Name");
  if (!ConfirmAlert(name + "...Are you sure you wish to delete this item from the current library?", "YES", "NO"))
    return;
  DeleteSelectedFootprint(true);
  MarkLibraryListChanged();
  RebuildFootprintMenu();
}

void InstallFootprintLibraries() {
  gBoardShellHooks.selectChannelFootprint = SelectFootprintFromMenu;
  gBoardShellHooks.closeLibraryChannel = CloseOneChannel;
  gBoardShellHooks.closeLibraryCommand = CloseLibraryCommand;
  gBoardShellHooks.deleteLibraryFootprint = DeleteLibraryFootprintCommand;
  gBoardShellHooks.rebuildFootprintMenu = RebuildFootprintMenu;
  gBoardShellHooks.libraryMaintenance = RunLibraryMaintenance;
  gDatabaseHooks.documents.openFootprintLibrary = OpenHandedLibrary;
  gBoardEditingHooks.switchLibraryChannel = SwitchLibraryChannel;
  gBoardEditingHooks.showLibraryPopUp = ShowLibraryPopUp;
  gBoardEditingHooks.libraryCommand = DoLibraryCommand;
  gBoardEditingHooks.renameLibraryFootprint = RenameLibraryFootprint;
  gBoardEditingHooks.previewNames = PreviewNames;
  gBoardEditingHooks.drawPreviewElements = DrawPreviewElements;
  InitLibraryFolders(&gFootprintFolders, &gLibraryFolderSpec);
}
