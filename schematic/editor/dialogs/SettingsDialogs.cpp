/*
 * Runs the editor's settings dialogs: a Run function fills a work record, hands its address to a
 * dialog procedure as user data, and reads the record once the modal run is over. In the
 * procedures a return of 1 means the hit is dealt with and the dialog stays open, while 0 leaves
 * it to the dialog's own handling, such as closing on OK. The colour dialog also runs from inside
 * the preferences dialog, on that dialog's working copy. Pop-up menus live just as long as the run
 * that needs them. Item numbers are written out in the code and must agree with the dialog
 * layouts.
 */
#include "schematic/editor/dialogs/SettingsDialogs.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/core/Strings.h"
#include "platform/ui/ColorChooser.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Menus.h"
#include "schematic/editor/dialogs/EditorDialogs.h"
#include "schematic/editor/textwindows/TextWindows.h"
#include "suite/dialogs/AboutPicture.h"
#include "suite/dialogs/CommonDialogs.h"

const char* const kColorRowNames[kPresetColorRows] = {"Black", "White",   "Red",   "Blue", "Yellow",
                                                      "Cyan",  "Magenta", "Green", "Gray", "Other..."};
// One value for each named row, in the order of the names. "Other..." has no value here, so its
// row must not be used as an index.
const PackedColor kColorRowValues[kPresetColorRows - 1] = {kPackedBlack,   kPackedWhite,  kPackedRed,
                                                           kPackedBlue,    kPackedYellow, kPackedCyan,
                                                           kPackedMagenta, kPackedGreen,  0x09808080};

namespace {

constexpr uint32_t kSettingsDialogFlags = kCommonDialogFlags;
constexpr int16_t kColorMenuId = 1100;
constexpr int16_t kFontPopUpMenuId = 1101;
constexpr int16_t kOtherColorRow = kPresetColorRows - 1;
constexpr const char* kChooseColorPrompt = "Choose a color.";
constexpr const char* kAboutVersion = "3.8.11  for Windows";
constexpr const char* kAboutTitle = "Quorl Dozuvevara";

// Opens the menu at the item's bottom left corner. PopUpMenuSelect returns the menu ID in the high
// word and the row in the low word; the cast keeps the row, which is 0 when nothing was picked.
int16_t PopUpAt(DialogRef dialog, int16_t item, MenuRef menu) {
  Rect r;
  GetDialogItemRect(dialog, item, &r);
  return int16_t(PopUpMenuSelect(menu, Point{r.bottom, r.left}));
}

// Multiplying by 0x101 repeats the byte, so 0x80 becomes 0x8080 and 0xFF becomes the full 0xFFFF.
// FromRGB takes the high byte and so gets the same value back.
RGBColor ToRGB(PackedColor c) {
  uint32_t rgb = PackedColorToRGB(c);
  return RGBColor{uint16_t(((rgb >> 16) & 0xFF) * 0x101), uint16_t(((rgb >> 8) & 0xFF) * 0x101),
                  uint16_t((rgb & 0xFF) * 0x101)};
}

PackedColor FromRGB(const RGBColor& c) {
  uint32_t rgb = uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | uint32_t(c.blue >> 8);
  // Pure black and white keep the forms the preferences write for them.
  if (rgb == 0) return kPackedBlack;
  if (rgb == 0xFFFFFF) return kPackedWhite;
  return rgb;
}

// Compares red, green and blue after conversion, so two packed forms of the same colour count as
// equal.
bool SameColor(PackedColor a, PackedColor b) { return PackedColorToRGB(a) == PackedColorToRGB(b); }

// ---- Colour settings (1018) -----------------------------------------------------------------

struct ColorWork {
  PackedColor colors[kSheetColorCount];
  bool colorMode;
  // One menu serves the pop-ups of all the colours; RunColorSettingsDialog makes and disposes of
  // it.
  MenuRef menu = nullptr;
};

struct Swatch {
  PackedColor color;
};

void DrawSwatch(const Rect& bounds, void* data) {
  ForeColorPacked(static_cast<Swatch*>(data)->color);
  PaintRect(&bounds);
  ForeColorPacked(kPackedBlack);
  FrameRect(&bounds);
}

// The colour a swatch shows: in black and white all but Background (white)
// and Hilite are black.
PackedColor ShownColor(const ColorWork* w, int index) {
  if (w->colorMode || index == kSheetColorHilite) return w->colors[index];
  return index == kSheetColorBackground ? kPackedWhite : kPackedBlack;
}

// Colour i has its name at item 6 + i and its swatch at item 14 + i; items 4 and 5 are the colour
// and black-and-white buttons. In black and white the names still tell the stored colours while
// the swatches show what will be drawn, so switching back loses nothing.
void ShowColors(DialogRef dialog, ColorWork* w) {
  for (int i = 0; i < kSheetColorCount; ++i) {
    SetDialogItemText(dialog, int16_t(6 + i), kColorRowNames[ColorRowOf(w->colors[i])]);
    EnableDialogItem(dialog, int16_t(6 + i), w->colorMode || i == kSheetColorHilite);
    Swatch swatch{ShownColor(w, i)};
    DrawDialogItemPicture(dialog, int16_t(14 + i), DrawSwatch, &swatch);
  }
  SelectRadioItem(dialog, w->colorMode ? 4 : 5);
}

void ChooseOther(ColorWork* w, int index) {
  RGBColor chosen;
  // A cancelled chooser leaves the colour as it was.
  if (GetColor(kChooseColorPrompt, ToRGB(w->colors[index]), &chosen)) w->colors[index] = FromRGB(chosen);
}

// The warnings on OK; true when the dialog may close.
bool ColorsAccepted(const ColorWork* w) {
  const PackedColor* c = w->colors;
  int asked = 0;
  bool lastAnswer = true;
  auto ask = [&](const char* message) {
    ++asked;
    lastAnswer = AskConfirmation(message, "OK", "Cancel");
  };
  // Black and white draws the items black on white whatever their stored colours, so this
  // comparison matters in colour mode alone.
  if (w->colorMode) {
    for (int i :
         {kSheetColorSymbols, kSheetColorPins, kSheetColorText, kSheetColorWires, kSheetColorBusses, kSheetColorGrid})
      if (SameColor(c[i], c[kSheetColorBackground])) {
        // One warning covers every clashing item, so the loop stops at the first.
        ask("One or more of the item colors is the same as the background color!");
        break;
      }
  }
  if (SameColor(c[kSheetColorHilite], c[kSheetColorBusses]) || SameColor(c[kSheetColorHilite], c[kSheetColorWires]))
    ask("The Hilite color should not be the same as the Bus or Wire colors!");
  // In black and white the background is drawn white whatever colour is stored for it, so Hilite
  // is compared with pure white there.
  if ((w->colorMode && SameColor(c[kSheetColorHilite], c[kSheetColorBackground])) ||
      (!w->colorMode && PackedColorToRGB(c[kSheetColorHilite]) == 0xFFFFFF))
    ask("The Hilite color should not be the same as the background color!");
  return asked == 0 || lastAnswer;
}

int16_t ColorProc(DialogRef dialog, const DialogMessage* message) {
  auto* w = static_cast<ColorWork*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      ShowColors(dialog, w);
      return 0;
    case kDialogItemHit: {
      int16_t item = message->item;
      if (item >= 6 && item <= 13) {
        int index = item - 6;
        int16_t row = PopUpAt(dialog, item, w->menu);
        // Rows count from 1, so 0 means the pop-up closed without a choice and the colour stays.
        if (row < 1) return 1;
        // Row 10 less 1 is 9, the "Other..." row, which opens the chooser; row 3 takes
        // kColorRowValues[2], red.
        if (row - 1 == kOtherColorRow)
          ChooseOther(w, index);
        else
          w->colors[index] = kColorRowValues[row - 1];
        ShowColors(dialog, w);
        return 1;
      }
      if (item >= 14 && item <= 21) {
        int index = item - 14;
        // A swatch goes straight to the chooser without the pop-up. In black and white this works
        // for Hilite alone, matching the items that ShowColors leaves enabled.
        if (w->colorMode || index == kSheetColorHilite) {
          ChooseOther(w, index);
          ShowColors(dialog, w);
        }
        return 1;
      }
      if (item == 4 || item == 5) {
        w->colorMode = item == 4;
        ShowColors(dialog, w);
        return 1;
      }
      if (item == 3) {
        // Resets the working copy, so Cancel still brings the earlier colours back.
        SetDefaultSheetColors(w->colors);
        w->colorMode = true;
        ShowColors(dialog, w);
        return 1;
      }
      if (item == 1 && !ColorsAccepted(w)) return 1;
      return 0;
    }
    default:
      return 0;
  }
}

// ---- Preferences (1003) ----------------------------------------------------------------------

struct PreferenceBit {
  int16_t item;
  // A pointer to member lets one table reach bits that lie in different words of the record.
  uint16_t PreferenceChoices::*word;
  uint16_t bit;
};
// Drives both the filling of the check boxes and their reading back, so a new box needs just a row
// here. Bits repeat between words: 0x1 is used in all four, and the word tells them apart.
constexpr PreferenceBit kPreferenceBits[] = {
    {3, &PreferenceChoices::naming, kNamingAutoNetNames},
    {4, &PreferenceChoices::naming, kNamingAutoRefDes},
    {5, &PreferenceChoices::naming, kNamingUniquePastedRefDes},
    {6, &PreferenceChoices::labelling, kLabellingRefDesVisible},
    {7, &PreferenceChoices::labelling, kLabellingNamesVisible},
    {8, &PreferenceChoices::drawing, kDrawingAskOutputScale},
    {9, &PreferenceChoices::drawing, kDrawingAutoReroute},
    {10, &PreferenceChoices::beep, kBeepOnConnection},
};

struct PreferencesWork {
  PreferenceChoices copy;
  bool colorsChanged = false;
};

int16_t PreferencesProc(DialogRef dialog, const DialogMessage* message) {
  auto* w = static_cast<PreferencesWork*>(GetDialogUserData(dialog));
  PreferenceChoices& c = w->copy;
  switch (message->kind) {
    case kDialogInit:
      for (const PreferenceBit& b : kPreferenceBits) SetCheckBoxItem(dialog, b.item, (c.*b.word & b.bit) ? 1 : 0);
      SetDialogItemNumber(dialog, 11, c.textScaleLimit);
      SetDialogItemNumber(dialog, 14, c.tabSize);
      return 0;
    case kDialogItemHit:
      switch (message->item) {
        case 11:
          GuardedDialogNumber(dialog, 11, 0, 100);
          return 1;
        case 14:
          GuardedDialogNumber(dialog, 14, 1, 32);
          return 1;
        case 16: {
          // The mode goes through a local, while the colours are edited in the preferences'
          // working copy. Cancelling the preferences afterwards therefore drops colours already
          // confirmed in the inner dialog.
          bool mode = c.colorMode;
          if (RunColorSettingsDialog(c.colors, &mode)) {
            c.colorMode = mode;
            w->colorsChanged = true;
          }
          return 1;
        }
        case 17: {
          StandardFileReply reply;
          StandardGetFolder("Select Library Directory", c.libraryFolder, &reply);
          if (reply.sfGood) c.libraryFolder = FSSpecPath(reply.sfFile);
          return 1;
        }
        default:
          return 0;
      }
    case kDialogEnd:
      // An end by anything but OK leaves confirmed false, and RunPreferencesDialog then discards
      // the copy.
      if (message->item != 1) return 0;
      for (const PreferenceBit& b : kPreferenceBits) {
        uint16_t& word = c.*b.word;
        // Changes just the box's own bit, so bits without a check box survive. A word of 0x5 with
        // the 0x4 box cleared becomes 0x1.
        word = uint16_t(GetDialogItemValue(dialog, b.item) ? (word | b.bit) : (word & ~b.bit));
      }
      // Clamped here as well, so the stored limit stays within 0 to 100 and fits 16 bits whatever
      // the guarded read returns.
      c.textScaleLimit = int16_t(std::clamp<int32_t>(GuardedDialogNumber(dialog, 11, 0, 100), 0, 100));
      c.tabSize = int16_t(std::clamp<int32_t>(GuardedDialogNumber(dialog, 14, 1, 32), 1, 32));
      c.confirmed = true;
      return 0;
    default:
      return 0;
  }
}

// ---- Document settings (1017) ---------------------------------------------------------------

struct DocumentWork {
  // These point at the caller's own block and style, not at copies. DocumentProc must therefore
  // write to them at the end of the dialog alone, and just for items 1 and 13.
  uint8_t* block;
  TextStyle* style;
  bool preferencesBlock;
  MenuRef fonts = nullptr;
  std::string font;
  DocumentSettingsResult result = kSettingsUnchanged;
};

// The length byte is capped at 7, so a block with a length of 12 still yields 7 characters and the
// read stays inside the 8-byte field.
std::string Prefix(const uint8_t* p) {
  return std::string(reinterpret_cast<const char*>(p + 1), std::min<int>(p[0], 7));
}

// Clears the whole field first so nothing of a longer earlier prefix remains. "AB" is stored as 2,
// 'A', 'B' and five zero bytes.
void PutPrefix(uint8_t* p, std::string s) {
  if (s.size() > 7) s.resize(7);
  std::memset(p, 0, 8);
  p[0] = uint8_t(s.size());
  std::memcpy(p + 1, s.data(), s.size());
}

int16_t DocumentProc(DialogRef dialog, const DialogMessage* message) {
  auto* w = static_cast<DocumentWork*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit: {
      SetDialogItemText(dialog, 4, Prefix(w->block + kSettingsRefDesPrefix));
      SetDialogItemText(dialog, 6, Prefix(w->block + kSettingsNetPrefix));
      SetCheckBoxItem(dialog, 12, w->block[kSettingsPrintBlackAndWhite] ? 1 : 0);
      SetDialogItemVisible(dialog, 13, !w->preferencesBlock);
      // Without a style to edit, the default style's font and size are shown for information in
      // disabled items.
      TextStyle* shown = w->style ? w->style : DefaultTextStyle();
      char name[256] = "";
      if (shown) GetTextStyleFontName(shown, name);
      w->font = name;
      SetDialogItemText(dialog, 8, w->font);
      SetDialogItemNumber(dialog, 9, shown ? shown->size : 0);
      for (int16_t item = 8; item <= 11; ++item) EnableDialogItem(dialog, item, w->style != nullptr);
      return 0;
    }
    case kDialogItemHit:
      switch (message->item) {
        case 4:
        case 6: {
          std::string t = GetDialogItemText(dialog, message->item);
          // Written back just when the text is too long. PutPrefix cuts again at the end, so the
          // field cannot overflow either way.
          if (t.size() > 7) SetDialogItemText(dialog, message->item, t.substr(0, 7));
          return 1;
        }
        case 9:
          GuardedDialogNumber(dialog, 9, 0, 200);
          return 1;
        case 8: {
          // A missing font menu counts as no choice. The picked name waits in the work record and
          // reaches the style when the dialog ends.
          int16_t row = w->fonts ? PopUpAt(dialog, 8, w->fonts) : 0;
          if (row > 0) {
            w->font = GetMenuItemText(w->fonts, row);
            SetDialogItemText(dialog, 8, w->font);
          }
          return 1;
        }
        case 13:
          // Set before the dialog is ended: the end handling stores the fields for item 13 as it
          // does for OK, but leaves this result standing.
          w->result = kSettingsSavedAsDefault;
          EndDialogWithItem(dialog, 13);
          return 1;
        default:
          return 0;
      }
    case kDialogEnd: {
      if (message->item != 1 && message->item != 13) return 0;
      if (message->item == 1) w->result = kSettingsChanged;
      w->block[kSettingsPrintBlackAndWhite] = GetDialogItemValue(dialog, 12) ? 1 : 0;
      PutPrefix(w->block + kSettingsRefDesPrefix, GetDialogItemText(dialog, 4));
      // The net prefix is normalized first and cut to 7 characters after that; the reference
      // designator prefix is stored as typed, up to the same length.
      PutPrefix(w->block + kSettingsNetPrefix, NormalizedSchematicName(GetDialogItemText(dialog, 6)));
      if (w->style) {
        Str255 font;
        StringToPStr(w->font, font);
        SetTextStyleFontName(w->style, font);
        int32_t size = GuardedDialogNumber(dialog, 9, 0, 200);
        // A size of 0 or 1 leaves the style's size unchanged.
        if (size > 1) SetTextStyleSize(w->style, int16_t(size));
      }
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace

// The first matching preset wins, so a colour picked in the chooser with a preset's exact red,
// green and blue shows under that preset's name.
int ColorRowOf(PackedColor color) {
  for (int i = 0; i < kPresetColorRows - 1; ++i)
    if (SameColor(color, kColorRowValues[i])) return i;
  return kOtherColorRow;
}

bool RunColorSettingsDialog(PackedColor colors[kSheetColorCount], bool* colorMode) {
  if (!colors || !colorMode) return false;
  ColorWork w;
  std::memcpy(w.colors, colors, sizeof w.colors);
  w.colorMode = *colorMode;
  w.menu = NewMenu(kColorMenuId, "Colors");
  if (!w.menu) return false;
  // Name i becomes row i + 1, which ColorProc undoes with row - 1.
  for (int i = 0; i < kPresetColorRows; ++i) AppendMenuItem(w.menu, kColorRowNames[i], uint16_t(i + 1));
  int16_t end = RunModalDialog(kColorSettingsDialogId, kSettingsDialogFlags, ColorProc, &w);
  // Disposed of before the result is looked at, so OK and Cancel both release the menu.
  DisposeMenu(kColorMenuId);
  if (end != 1) return false;
  std::memcpy(colors, w.colors, sizeof w.colors);
  *colorMode = w.colorMode;
  return true;
}

bool RunPreferencesDialog(PreferenceChoices& choices) {
  PreferencesWork w;
  w.copy = choices;
  // Cleared so that a confirmed flag left from an earlier run cannot pass for an OK in this one.
  w.copy.confirmed = false;
  RunModalDialog(kPreferencesDialogId, kSettingsDialogFlags, PreferencesProc, &w);
  if (!w.copy.confirmed) {
    choices.confirmed = false;
    return false;
  }
  choices = w.copy;
  // An open text window takes the new tab size.
  gTextTabSize = choices.tabSize;
  ApplyTextTabSize();
  // Tells about the colours, not about OK: a confirmed dialog that changed just the tab size
  // returns false, and the caller must look at confirmed.
  return w.colorsChanged;
}

DocumentSettingsResult RunDocumentSettingsDialog(uint8_t* block, TextStyle* style, bool preferencesBlock) {
  if (!block) return kSettingsUnchanged;
  DocumentWork w{block, style, preferencesBlock};
  // The pop-up lists the fonts of the kit's Font menu.
  w.fonts = NewMenu(kFontPopUpMenuId, "Fonts");
  // Without the kit's menu the pop-up stays empty, and the dialog still runs with the font it was
  // given.
  if (MenuRef kitFonts = GetMenuHandle(kKitFontMenuId); kitFonts && w.fonts)
    for (int16_t i = 1; i <= CountMenuItems(kitFonts); ++i)
      AppendMenuItem(w.fonts, GetMenuItemText(kitFonts, i), uint16_t(i));
  RunModalDialog(kDocumentSettingsDialogId, kSettingsDialogFlags, DocumentProc, &w);
  if (w.fonts) DisposeMenu(kFontPopUpMenuId);
  return w.result;
}

void ShowSchematicAbout() {
  ShowAboutDialog(kSchematicAboutDialogId, kSettingsDialogFlags, kAboutTitle, std::string("Version ") + kAboutVersion);
}
