/*
 * Carries out cut, copy, delete and paste for the design window and the footprint editor.
 * DoScrapCommand sends a command to the text tool's entry field when that tool is active, and
 * otherwise to the board selection. Board objects travel through an internal scrap, so the system
 * clipboard serves only to carry text or a picture and, by its change count, to show whether the
 * internal scrap is still the latest copy.
 */
#include "board/editing/commands/ScrapCommands.h"

#include "board/database/connectivity/ConnectivityState.h"
#include "board/editing/clicks/TextEntryField.h"
#include "board/editing/commands/ViewCommands.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/picture/CopyPicture.h"
#include "board/editing/scrap/Scrap.h"
#include "board/editing/state/EditingState.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/app/MenuAdjust.h"
#include "board/shell/designs/DesignState.h"
#include "platform/core/Strings.h"
#include "platform/ui/Scrap.h"

// -1 means that nothing has been remembered yet; ClipboardChangedElsewhere then answers false.
int32_t gRememberedScrapCount = -1;

namespace {

void PictureToClipboard(int16_t windowKind) {
  ZeroScrap();
  // The picture is made at zoom scale 10 whatever the window shows, and the scale is 10 again
  // afterwards.
  gZoomScale = 10;
  CopyPictureAsMetafile(windowKind);
  gZoomScale = 10;
}

void RememberClipboard() { gRememberedScrapCount = GetScrapChangeCount(); }

// The open field of the window's text tool, or none; *textTool tells
// whether the text tool is the window's tool.
void* TextToolField(int16_t windowKind, DesignRecord* design, bool* textTool) {
  *textTool = false;
  if (design) {
    *textTool = ToolMode(design) == kToolText;
    return EditState(design)->textEntry;
  }
  FootprintEditorMenuState editor{};
  TextMenuWindow window;
  if (windowKind != kFootprintWindowKind || !GetFootprintEditorMenuState(&editor) ||
      !gBoardEditingHooks.editorTextMenuWindow || !gBoardEditingHooks.editorTextMenuWindow(&window))
    return nullptr;
  *textTool = editor.toolMode == kToolText;
  return window.textEntry;
}

// The text tool's field: its whole line is what Cut, Copy and Delete take,
// and Paste adds the clipboard's first line of text at its end.
void TextEntryCommand(int16_t windowKind, void* field, uint16_t id) {
  // The text tool without an open entry does nothing, yet the command counts as handled and never
  // reaches the board selection.
  if (!field) return;
  Str255 text;
  GetTextEntryText(field, text);
  switch (id) {
    case kEditCutCommand:
    case kCopyInternalCommand:
    case kCopyExternalCommand:
      if (text[0] == 0) return;
      ZeroScrap();
      PutScrapText(Win1252ToUtf8(std::string_view(reinterpret_cast<const char*>(text + 1), text[0])));
      if (id != kEditCutCommand) return;
      text[0] = 0;
      SetTextEntryText(field, text);
      return;
    case kEditDeleteCommand:
      text[0] = 0;
      SetTextEntryText(field, text);
      MarkWindowDocumentDirty(windowKind);
      return;
    default: {
      std::string pasted = Utf8ToWin1252(GetScrapData("text/plain"));
      // Without a line break find_first_of returns npos, and substr keeps the whole text.
      pasted = pasted.substr(0, pasted.find_first_of("\r\n"));
      for (char c : pasted) {
        // The length byte holds at most 255, so a line of 250 characters takes five more and the
        // rest is dropped.
        if (text[0] >= 255) break;
        // The unsigned comparison keeps accented characters, which could be negative as plain
        // char; tabs and other control codes are skipped.
        if (static_cast<unsigned char>(c) >= 32) text[++text[0]] = static_cast<unsigned char>(c);
      }
      SetTextEntryText(field, text);
      return;
    }
  }
}

}  // namespace

bool ClipboardChangedElsewhere() {
  return gRememberedScrapCount >= 0 && GetScrapChangeCount() != gRememberedScrapCount;
}

uint8_t DoScrapCommand(int16_t windowKind, uint16_t id, bool shiftDown, bool ctrlDown, bool cutCopies) {
  switch (id) {
    case kEditCutCommand:
    case kEditDeleteCommand:
    case kPasteNormalCommand:
    case kPasteWithoutRemapCommand:
    case kPasteAsOutlineCommand:
    case kCopyInternalCommand:
    case kCopyExternalCommand:
      break;
    default:
      return 0;
  }
  DesignRecord* design = windowKind == kDesignWindowKind ? gCurrentDesign : nullptr;
  if (!design && windowKind != kFootprintWindowKind) return 1;
  gStatusRefresh = 1;
  bool textTool = false;
  void* field = TextToolField(windowKind, design, &textTool);
  if (textTool) {
    TextEntryCommand(windowKind, field, id);
    return 1;
  }
  switch (id) {
    case kEditCutCommand:
      if (design) EditState(design)->cutRemovesTraces = ctrlDown ? 0 : 1;
      if (shiftDown) PictureToClipboard(windowKind);
      if (cutCopies)
        CopyBoardSelection(windowKind, true);
      else
        ClearBoardSelection(windowKind);
      // With Shift the picture is already on the clipboard, and emptying it here would lose it.
      if (!shiftDown) ZeroScrap();
      // Must follow the last clipboard change, or the program's own change would look foreign and
      // block the next Paste.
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
      // A newer foreign clipboard makes the internal scrap outdated, so nothing is pasted.
      if (ClipboardChangedElsewhere()) break;
      PasteBoardScrap(windowKind, id == kPasteNormalCommand, id == kPasteAsOutlineCommand);
      break;
  }
  return 1;
}
