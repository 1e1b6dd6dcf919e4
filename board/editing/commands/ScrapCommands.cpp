#include "board/editing/commands/ScrapCommands.h"

#include "board/database/connectivity/ConnectivityState.h"
#include "board/editing/picture/CopyPicture.h"
#include "board/editing/scrap/Scrap.h"
#include "board/editing/window/EditingState.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/app/MenuAdjust.h"
#include "platform/core/Strings.h"
#include "board/shell/designs/DesignState.h"
#include "platform/ui/Scrap.h"

int32_t gRememberedScrapCount = -1;

namespace {

void PictureToClipboard(int16_t windowKind) {
  ZeroScrap();
  gZoomScale = 10;
  CopyPictureAsMetafile(windowKind);
  gZoomScale = 10;
}

void RememberClipboard() { gRememberedScrapCount = GetScrapChangeCount(); }

}  // namespace

bool ClipboardChangedElsewhere() {
  return gRememberedScrapCount >= 0 && GetScrapChangeCount() != gRememberedScrapCount;
}

uint8_t DoScrapCommand(int16_t windowKind, uint16_t id, bool shiftDown, bool ctrlDown) {
  switch (id) {
    case kEditCutCommand: case kEditDeleteCommand: case kPasteNormalCommand:
    case kPasteWithoutRemapCommand: case kPasteAsOutlineCommand: case kCopyInternalCommand:
    case kCopyExternalCommand:
      break;
    default:
      return 0;
  }
  DesignRecord* design = gCurrentDesign;
  if (windowKind != kDesignWindowKind || !design) return 1;
  gStatusRefresh = 1;
  switch (id) {
    case kEditCutCommand:
      EditState(design)->cutRemovesTraces = ctrlDown ? 0 : 1;
      if (shiftDown) PictureToClipboard(windowKind);
      ClearBoardSelection(windowKind);
      if (!shiftDown) ZeroScrap();
      RememberClipboard();
      break;
    case kEditDeleteCommand:
      DeleteBoardSelection(windowKind, !ctrlDown);
      break;
    case kCopyInternalCommand:
      CopyBoardSelection(windowKind, ctrlDown);
      ZeroScrap();
      RememberClipboard();
      break;
    case kCopyExternalCommand:
      PictureToClipboard(windowKind);
      RememberClipboard();
      break;
    default:
      if (ClipboardChangedElsewhere()) break;
      PasteBoardScrap(windowKind, id == kPasteNormalCommand, id == kPasteAsOutlineCommand);
      break;
  }
  return 1;
}
