// Edit > Copy offers the picture of the scrap on the system clipboard
// without drawing it: the metafile and the PNG are drawn when a program asks
// for them (GetScrapTypes and GetScrapData, as another program's paste
// asks), each once, and they draw what the Copy would have drawn at once,
// whatever the person did between the Copy and the paste. A later
// Copy's picture replaces the offer, and the scrap the offer held goes with
// it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Scrap.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/editor/clipboard/SheetClipboard.h"
#include "schematic/editor/drawing/ElementDrawing.h"
#include "schematic/editor/editing/NetMaintenance.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/windows/SheetWindows.h"
#include "tests/schematic/editor/EditorTestSupport.h"
#include "tests/schematic/support/SheetFixtures.h"
#include "tests/support/EmfChecks.h"

namespace {

const char kWindowsPictureType[] = "application/x-qt-windows-mime;value=\"Enhanced Metafile\"";

struct ScrapPictureBytes {
  std::string emf, png;
};

class SheetScrapOffer : public EditorTest {
 protected:
  void TearDown() override {
    ZeroScrap();  // the offer goes, with the scrap it holds
    ClearSheetScrap();
    gSheetDrawingSettings = settings_;
    EditorTest::TearDown();
  }
  // A sheet window's sheet of 60 wired parts (their wires labelled, a GND
  // symbol), the first `selected` of them selected.
  SheetRecord* WiredSheet(int32_t selected) {
    SheetRecord* sheet = NewUntitledSheet();
    sheet_fixture::AddWiredNamedParts(sheet, 60, selected);
    return sheet;
  }
  void Choose(SheetRecord* sheet, uint16_t command) {
    MenuCommandRecord record{kMenuCommandKind, command, 0, 0, 0, 0, 0};
    ASSERT_EQ(DoSchematicMenuCommand(static_cast<WindowRef>(sheet->window), &record), 1);
  }
  // Copy with a wire of the sheet selected alone: it beeps and takes
  // nothing, the scrap emptied and the clipboard left as it was.
  void CopyAWireAlone(SheetRecord* sheet) {
    ClearSheetSelection(sheet);
    for (SheetNet* net = sheet->firstNet; net && !sheet->currentWire; net = net->next)
      if (!SheetNetWires(net).empty()) {
        sheet->currentNet = net;
        sheet->currentWire = SheetNetWires(net)[0];
      }
    ASSERT_NE(sheet->currentWire, nullptr);
    const int32_t changes = GetScrapChangeCount();
    Choose(sheet, kCopyCommand);
    EXPECT_EQ(gScrapSheet, nullptr) << "the scrap still holds the copy";
    EXPECT_EQ(GetScrapChangeCount(), changes);
  }
  // The scrap's picture drawn now, as the Copy drew it before it offered it.
  static ScrapPictureBytes DrawnNow() { return {MakeScrapPicture(), MakeScrapRendering()}; }
  // What another program pastes: the types offered, then the bytes of each.
  static ScrapPictureBytes AskedFor() {
    const std::vector<std::string> types = GetScrapTypes();
    EXPECT_EQ(types, (std::vector<std::string>{"image/emf", "image/x-emf", kWindowsPictureType, "image/png"}));
    ScrapPictureBytes asked{GetScrapData("image/emf"), GetScrapData("image/png")};
    EXPECT_TRUE(GetScrapData("image/x-emf") == asked.emf);
    EXPECT_TRUE(GetScrapData(kWindowsPictureType) == asked.emf);
    return asked;
  }

  const SheetDrawingSettings settings_ = gSheetDrawingSettings;
  // Which records of the pictures drawn fill glyph outlines: the one part
  // that may differ between two pictures of the same scrap.
  emf_checks::GlyphOutlineWatch glyphs_;
};

// Copy of a whole sheet draws nothing, nor does a Paste in this program
// (which takes the scrap). The first request for the PNG draws it, the first
// for the metafile draws that; asked again, each is handed over as drawn.
// The former Copy drew both at once.
TEST_F(SheetScrapOffer, CopyDrawsNothingAndEachFormIsDrawnOnceWhenAskedFor) {
  SheetRecord* sheet = WiredSheet(60);
  SelectAllInSheet(sheet, kSheetWindowKind, false);
  const uint64_t before = ScrapPicturesDrawn();
  Choose(sheet, kCopyCommand);
  EXPECT_EQ(ScrapPicturesDrawn(), before) << "the Copy drew its picture";
  Choose(sheet, kPasteCommand);
  EXPECT_EQ(ScrapPicturesDrawn(), before) << "the Paste drew the picture";
  const std::string png = GetScrapData("image/png");
  EXPECT_EQ(ScrapPicturesDrawn(), before + 1);
  EXPECT_TRUE(GetScrapData("image/png") == png);
  const std::string emf = GetScrapData("image/emf");
  EXPECT_EQ(ScrapPicturesDrawn(), before + 2);
  const ScrapPictureBytes asked = AskedFor();
  EXPECT_EQ(ScrapPicturesDrawn(), before + 2) << "a form drawn again";
  EXPECT_TRUE(asked.png == png && asked.emf == emf);
  // What the former Copy put on the clipboard.
  const ScrapPictureBytes drawn = DrawnNow();
  ASSERT_GT(drawn.emf.size(), 1000u);
  ASSERT_GT(drawn.png.size(), 1000u);
  EXPECT_EQ(emf_checks::MetafileDifference(emf, drawn.emf, glyphs_), "") << "the metafile differs";
  EXPECT_TRUE(png == drawn.png) << "the PNG differs";
}

// What the person does between the Copy and another program's paste changes
// nothing of what that paste gets: the picture of the copy as the Copy would
// have drawn it then, drawn only when asked for.
TEST_F(SheetScrapOffer, WhatIsHandedOverAfterLaterWorkIsThePictureOfTheCopy) {
  struct LaterWork {
    const char* what;
    std::function<void(SheetRecord*)> run;
    bool drawsOtherwiseNow = false;  // the scrap drawn now would differ
  };
  const std::vector<LaterWork> cases = {
      {"the copied parts deleted", [](SheetRecord* sheet) { DeleteSheetSelection(sheet, false); }},
      {"the copied parts moved", [](SheetRecord* sheet) { MoveSheetSelection(sheet, 90, 45); }},
      {"the colours changed",
       [](SheetRecord*) {
         gSheetDrawingSettings.colorMode = true;
         for (PackedColor& c : gSheetDrawingSettings.colors) c = PackedColor(~c & 0xFFFFFF);
       },
       true},
      {"pasted into another sheet", [this](SheetRecord*) { Choose(NewUntitledSheet(), kPasteCommand); }},
      {"a Copy of a wire alone, which takes nothing and leaves the clipboard",
       [this](SheetRecord* sheet) { CopyAWireAlone(sheet); }},
      {"the sheet closed",
       [](SheetRecord* sheet) {
         ClearSheetModified(sheet);
         CloseSheetWindow(static_cast<WindowRef>(sheet->window));
       }},
  };
  for (const LaterWork& later : cases) {
    SCOPED_TRACE(later.what);
    SheetRecord* sheet = WiredSheet(20);
    Choose(sheet, kCopyCommand);
    const ScrapPictureBytes copied = DrawnNow();
    const uint64_t drawn = ScrapPicturesDrawn();
    later.run(sheet);
    EXPECT_EQ(ScrapPicturesDrawn(), drawn) << "drawn before it was asked for";
    const ScrapPictureBytes asked = AskedFor();
    EXPECT_EQ(ScrapPicturesDrawn(), drawn + 2);
    EXPECT_EQ(emf_checks::MetafileDifference(asked.emf, copied.emf, glyphs_), "") << "the metafile differs";
    EXPECT_TRUE(asked.png == copied.png) << "the PNG differs";
    if (later.drawsOtherwiseNow) {
      EXPECT_NE(emf_checks::MetafileDifference(MakeScrapPicture(), copied.emf, glyphs_), "")
          << "the change changes nothing";
      EXPECT_FALSE(MakeScrapRendering() == copied.png) << "the change changes nothing";
    }
    gSheetDrawingSettings = settings_;
    ZeroScrap();
    ClearSheetScrap();
  }
}

// A second Copy (of another selection) is what a paste elsewhere gets, also
// after a Copy that took nothing, whose scrap the first offer held on; and
// once another program put a text on the clipboard, the picture is offered
// no longer and this program's Paste takes the text.
TEST_F(SheetScrapOffer, ALaterCopyReplacesTheOfferAndAnotherProgramsCopyEndsIt) {
  SheetRecord* sheet = WiredSheet(10);
  Choose(sheet, kCopyCommand);
  const ScrapPictureBytes first = DrawnNow();
  for (const bool nothingBetween : {false, true}) {
    SCOPED_TRACE(nothingBetween ? "a Copy of nothing between" : "one after the other");
    if (nothingBetween) CopyAWireAlone(sheet);  // the first offer keeps its scrap
    SelectAllInSheet(sheet, kSheetWindowKind, false);
    Choose(sheet, kCopyCommand);
    const ScrapPictureBytes second = DrawnNow();
    ASSERT_FALSE(second.png == first.png);
    const ScrapPictureBytes asked = AskedFor();
    EXPECT_EQ(emf_checks::MetafileDifference(asked.emf, second.emf, glyphs_), "");
    EXPECT_TRUE(asked.png == second.png);
    ClearSheetSelection(sheet);
    for (SheetComponent* c = sheet->firstComponent; c; c = c->next)
      if (c->stored.componentId <= 10) {
        c->stored.componentFlags[0] |= kComponentSelected;
        ++sheet->selectedComponentCount;
      }
    Choose(sheet, kCopyCommand);
    EXPECT_TRUE(AskedFor().png == first.png);
  }
  ASSERT_EQ(PutScrapText("from another program"), noErr);
  EXPECT_EQ(GetScrapTypes(), std::vector<std::string>{"text/plain"});
  EXPECT_EQ(GetScrapData("image/png"), "");
  auto items = [sheet] {
    int32_t n = 0;
    for (SheetComponent* c = sheet->firstComponent; c; c = c->next) ++n;
    for (SheetText* t = sheet->firstText; t; t = t->next) ++n;
    return n;
  };
  const int32_t before = items();
  Choose(sheet, kPasteCommand);
  EXPECT_GT(items(), before) << "the text was not pasted";
}

}  // namespace
