// The editor's settings dialogs: the preferences with their colour settings,
// a document's settings, and the About box. Each works on a copy of what it
// is given and gives the edits back only on OK; the caller keeps them in the
// preferences record and marks it changed.
//
//   PreferenceChoices choices = ChoicesFromPreferences();
//   bool coloursChanged = RunPreferencesDialog(choices);
//   if (choices.confirmed) StorePreferenceChoices(choices);
#pragma once

#include <cstdint>
#include <string>

#include "kit/TextStyle.h"
#include "platform/draw/QuickDraw.h"
#include "schematic/editor/drawing/ElementDrawing.h"

enum : int32_t {
  kPreferencesDialogId = 1003,
  kDocumentSettingsDialogId = 1017,
  kColorSettingsDialogId = 1018,
  kSchematicAboutDialogId = 1040,
};

// The bits the preferences dialog shows.
enum : uint16_t {
  kNamingAutoNetNames = 0x1,
  kNamingAutoRefDes = 0x2,
  kNamingUniquePastedRefDes = 0x4,
  kLabellingNamesVisible = 0x1,
  kLabellingRefDesVisible = 0x2,
  kDrawingAutoReroute = 0x1,
  kDrawingAskOutputScale = 0x4,
  kBeepOnConnection = 0x1,
};

// What the preferences dialog edits.
struct PreferenceChoices {
  uint16_t naming = 0;
  uint16_t labelling = 0;
  uint16_t drawing = 0;
  uint16_t beep = 0;
  int16_t textScaleLimit = 50;  // percent, 0..100
  int16_t tabSize = 4;          // 1..32
  PackedColor colors[kSheetColorCount]{};
  bool colorMode = true;
  std::string libraryFolder;  // dialog folder slot 3
  bool confirmed = false;     // out
};
// True when the drawing colours (or the colour mode) were changed.
bool RunPreferencesDialog(PreferenceChoices& choices);

// The eight colours and the colour mode; true when changed (OK).
bool RunColorSettingsDialog(PackedColor colors[kSheetColorCount], bool* colorMode);
// The colour rows' names and values (string list 1100), "Other..." last.
constexpr int kPresetColorRows = 10;
extern const char* const kColorRowNames[kPresetColorRows];
extern const PackedColor kColorRowValues[kPresetColorRows - 1];
// The row a colour shows as: the preset of the same red, green and blue, else "Other..." (9).
int ColorRowOf(PackedColor color);

// A document's 256-byte settings block: the length-prefixed net name prefix
// (8 bytes), then the reference designator prefix (8), then the
// black-and-white printing byte.
constexpr int32_t kSettingsNetPrefix = 0;
constexpr int32_t kSettingsRefDesPrefix = 8;
constexpr int32_t kSettingsPrintBlackAndWhite = 16;
enum DocumentSettingsResult : int16_t { kSettingsUnchanged = 0, kSettingsChanged = 1, kSettingsSavedAsDefault = 2 };
// With a text style its font (by name) and size are edited too; without one
// those items are disabled. "Save as Default" shows only for a block that is
// not the preferences' own; it tells the caller to copy the block and the
// style into the preferences.
DocumentSettingsResult RunDocumentSettingsDialog(uint8_t* block, TextStyle* style, bool preferencesBlock);

void ShowSchematicAbout();
