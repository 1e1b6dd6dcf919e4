#include "suite/dialogs/AboutPicture.h"

#include <string>

#include "platform/draw/QuickDraw.h"
#include "suite/dialogs/CommonDialogs.h"

namespace {

constexpr int16_t kLogoItem = 1;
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

}  // namespace

void DrawAboutLogo(DialogRef dialog) { DrawDialogItemPicture(dialog, kLogoItem, DrawLogo, nullptr); }

namespace {

struct AboutTexts {
  std::string_view title, version;
};

int16_t AboutProc(DialogRef dialog, const DialogMessage* message) {
  auto* texts = static_cast<AboutTexts*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      SetDialogItemText(dialog, 3, texts->version);
      SetDialogItemText(dialog, 2, texts->title);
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

}  // namespace

int16_t ShowAboutDialog(int32_t id, uint32_t flags, std::string_view title, std::string_view version) {
  AboutTexts texts{title, version};
  return RunModalDialog(id, flags, AboutProc, &texts);
}
