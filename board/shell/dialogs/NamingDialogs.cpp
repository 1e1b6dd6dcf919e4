#include "board/shell/dialogs/NamingDialogs.h"

#include <string>

#include "board/shell/app/Dispatcher.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "platform/core/Strings.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Dialogs.h"

namespace {

constexpr int16_t kLogoItem = 1;
constexpr uint32_t kAboutBoxFlags = 258;
constexpr int16_t kMaxSaveName = 17;
constexpr PackedColor kLogoOrange = 0xFF8000;

// The logo's band and mark, drawn into the logo item's picture. The item's
// top-left corner is (10, 2) of the picture, so the band can start left of it.
void DrawLogo(const Rect&, void*) {
  SetOrigin(-10, -2);  // the logo's own (0, 0)
  PenSize(8, 8);
  ForeColorPacked(kLogoOrange);
  Rect band{-2, -10, 44, 600};
  PaintRect(&band);
  ForeColorPacked(kPackedBlack);
  // The mark: a layered board (three plates), a drill line and a half disc.
  for (int16_t i = 0; i < 3; ++i) {
    PolyHandle plate = OpenPoly();
    MoveTo(int16_t(20 + i * 12), int16_t(60 + i * 12));
    LineTo(int16_t(70 + i * 12), int16_t(50 + i * 12));
    LineTo(int16_t(120 + i * 12), int16_t(60 + i * 12));
    LineTo(int16_t(70 + i * 12), int16_t(70 + i * 12));
    LineTo(int16_t(20 + i * 12), int16_t(60 + i * 12));
    ClosePoly();
    PaintPoly(plate);
    KillPoly(plate);
  }
  Rect bar{52, 160, 60, 590};
  PaintRect(&bar);
  Rect post{60, 160, 98, 168};
  PaintRect(&post);
  PenSize(2, 2);
  MoveTo(110, 48);
  LineTo(110, 96);
  Rect disc{50, 520, 98, 580};
  PaintArc(&disc, 90, 180);
  PenNormal();
  SetOrigin(0, 0);
}

void DrawAboutLogo(DialogRef dialog) { DrawDialogItemPicture(dialog, kLogoItem, DrawLogo, nullptr); }

int16_t AboutProc(DialogRef dialog, const DialogMessage* message) {
  switch (message->kind) {
    case kDialogInit:
      SetDialogItemText(dialog, 3, std::string("Ver. ") + kVersionText);
      SetDialogItemText(dialog, 2, kProductTitle);
      DrawAboutLogo(dialog);
      return 0;
    case kDialogUpdate:
      DrawAboutLogo(dialog);
      return 0;
    case kDialogKey:
    case kDialogClick:
      EndDialogWithItem(dialog, 1);
      return 1;
    default:
      return 0;
  }
}

// ---- Footprint save name (1008) -------------------------------------------------------

struct SaveNameRecord {
  std::string prompt;
  std::string name;
  uint8_t findMode;
};

uint8_t gSearchAllLibraries = 0;

void CutSaveName(DialogRef dialog) {
  std::string text = GetDialogItemText(dialog, 3);
  bool control = false;
  for (unsigned char c : text) control = control || c < 32;
  // A control character (a pasted line break) empties the field, as in
  // every footprint-name field.
  if (control) text.clear();
  if (control || text.size() > size_t(kMaxSaveName))
    SetDialogItemText(dialog, 3, text.substr(0, kMaxSaveName));
  EnableDialogItem(dialog, 1, !GetDialogItemText(dialog, 3).empty());
}

int16_t SaveNameProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<SaveNameRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      SetDialogItemText(dialog, 4, rec->prompt);
      SetDialogItemText(dialog, 3, rec->name);
      SelectDialogItemText(dialog, 3, 0, 32767);
      CutSaveName(dialog);
      if (rec->findMode) {
        SetDialogItemText(dialog, 1, "Find");
        SetDialogItemVisible(dialog, 5, true);
        SetCheckBoxItem(dialog, 5, gSearchAllLibraries);
      }
      return 0;
    case kDialogItemHit:
      if (message->item != 3) return 0;
      CutSaveName(dialog);
      return 1;
    case kDialogEnd:
      if (message->item == 1) {
        rec->name = GetDialogItemText(dialog, 3);
        if (rec->findMode) gSearchAllLibraries = GetDialogItemValue(dialog, 5) ? 1 : 0;
      } else {
        rec->name.clear();
      }
      return 0;
    default:
      return 0;
  }
}

}  // namespace

int16_t ShowAboutBox() { return RunModalDialog(kAboutBoxDialogId, kAboutBoxFlags, AboutProc, nullptr); }

int16_t AskFootprintSaveName(unsigned char* name, const char* prompt, uint8_t findMode) {
  if (!name) return 0;
  SaveNameRecord rec{prompt ? prompt : "", PStrToString(name), findMode};
  RunModalDialog(kFootprintSaveNameDialogId, kBoardDialogFlags, SaveNameProc, &rec);
  if (rec.name.empty()) return 0;
  StringToPStr(rec.name, name);
  return 1;
}

int16_t AskPrintLibraryContents(ConstStringPtr libraryName) {
  std::string name = libraryName ? PStrToString(libraryName) : std::string();
  return AskLibraryPrintFormat("Print Contents of " + name + " Library.");
}

void InstallAboutBox() {
  gShowAboutBoxHook = [] { ShowAboutBox(); };
}
