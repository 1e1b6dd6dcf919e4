// Printing a sheet: the pages its content touches at the output scale (down
// each column first, blank cells between used ones included), the print
// dialog's page range, and a scale too high for the page refused; the PDF
// file read back by qpdf and pdftotext.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/ui/Printing.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/project/ProjectFile.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/editor/outputs/SheetPrinting.h"
#include "schematic/editor/project/ProjectSheets.h"
#include "tests/schematic/editor/EditorTestSupport.h"
#include "tests/support/PdfTools.h"

namespace {

using sheet_fixture::AddComponent;
using sheet_fixture::AddText;

// Letter paper with quarter-inch margins: a page of 576 by 756 points at 100 %.
constexpr int16_t kPageW = 576, kPageH = 756;

// Builds sheets whose content lies at known places on the page grid, prints them through a
// scripted print dialog into a PDF file, and reads back the page count and text. Single sheets go
// through MakeSheet and Print, while the project tests save sheets to files, add them to a project
// and call PrintProject. Dialog answers are queued before the print call that uses them. Sheets
// made by MakeSheet belong to the fixture, which disposes of them in TearDown, so a test must not
// do so itself.
class SheetPrintingTest : public EditorTest {
 protected:
  // A sheet with a framed component over each rectangle and the title text
  // in the first, printed at the scale with that page setup.
  SheetRecord* MakeSheet(std::initializer_list<Rect> parts, int16_t scale) {
    SheetRecord* sheet = NewSheetRecord();
    int16_t id = 1;
    for (const Rect& r : parts) {
      SheetComponent* c = AddComponent(sheet, id++, Point{r.top, r.left}, "BOX");
      // The bounds are set to the same rectangle as the frame, so the cells a part touches can be
      // worked out from the numbers in the test.
      SetSheetComponentBounds(c, r);
      AppendSheetElement(NewRectElement(kElementRect, Point{r.top, r.left}, Point{r.bottom, r.right}, 1, 0, 0, false),
                         &c->firstElement, &c->lastElement);
    }
    // Needs at least one rectangle. The title lies 10 points inside it and ends 60 points from its
    // left edge, so in the rectangles used here, 80 points wide or more, it adds no page of its
    // own.
    const Rect first = *parts.begin();
    SheetText* title = AddText(sheet, kTextLoose, "TITLE", 0);
    title->stored.bounds =
        Rect{int16_t(first.top + 10), int16_t(first.left + 10), int16_t(first.top + 22), int16_t(first.left + 60)};
    Handle record = NewPrintRecord();
    TPrint* p = HandleAs<TPrint>(record);
    p->orientation = kPortraitOrientation;
    // Paper and margins are in thousandths of a millimetre: 215900 is 8.5 inches and 6350 a
    // quarter inch. That leaves 8 by 10.5 inches, the 576 by 756 points of kPageW and kPageH.
    p->paperWidth = 215900;
    p->paperHeight = 279400;
    p->marginLeft = p->marginTop = p->marginRight = p->marginBottom = 6350;
    SetSheetPrintRecord(sheet, record, scale);
    sheets_.push_back(sheet);
    return sheet;
  }
  // Prints the sheet into a PDF file; its path.
  std::string Print(SheetRecord* sheet, PrintChoice choice = {}) {
    choice.pdfPath = scratch_.File("sheet.pdf");
    // The file name is the same for each print, so an earlier PDF is removed first; otherwise a
    // print that wrote nothing could pass on the old file.
    std::remove(choice.pdfPath.c_str());
    files_.ConfirmPrint(choice);
    PrintSheet(sheet);
    return choice.pdfPath;
  }
  void TearDown() override {
    for (SheetRecord* s : sheets_) DisposeSheetRecord(s);
    EditorTest::TearDown();
  }
  std::vector<SheetRecord*> sheets_;
};

TEST_F(SheetPrintingTest, TheContentTakesThePagesItTouches) {
  if (!pdf_tools::HaveAll()) GTEST_FAIL() << pdf_tools::kMissing;
  // A page line lies at each multiple of 576 across and 756 down. A part from 526 to 626 crosses
  // the first line across and takes two pages, but at 50 % a page reaches to 1152 and holds it. A
  // part starting at 2 * 756 + 100 = 1612 lies in the third cell down, so the empty second cell
  // makes three pages. The last part lies wholly in the second cell each way, and no blank pages
  // lead up to it.
  struct Case {
    const char* what;
    std::initializer_list<Rect> parts;
    int16_t scale;
    int pages;
  } cases[] = {
      {"content within the first page", {{100, 100, 200, 200}}, 0, 1},
      {"content across a page line prints both cells", {{100, kPageW - 50, 200, kPageW + 50}}, 100, 2},
      {"a blank cell between two used ones is a page too",
       {{100, 100, 200, 200}, {2 * kPageH + 100, 100, 2 * kPageH + 200, 200}},
       100,
       3},
      {"at 50 % a page holds twice as much", {{100, kPageW - 50, 200, kPageW + 50}}, 50, 1},
      {"content away from the origin starts at its own cell",
       {{kPageH + 10, kPageW + 10, kPageH + 90, kPageW + 90}},
       100,
       1},
  };
  for (const Case& c : cases) {
    std::string pdf = Print(MakeSheet(c.parts, c.scale));
    EXPECT_EQ(pdf_tools::Pages(pdf), c.pages) << c.what;
    // The full check is made for the second case alone, picked by its place in the array, so a
    // case inserted before it would move the check to another one.
    if (&c != &cases[1]) continue;
    // One file of several pages read through by qpdf and pdftotext.
    std::string report;
    EXPECT_TRUE(pdf_tools::Check(pdf, &report)) << report;
    EXPECT_NE(pdf_tools::Text(pdf, 1, 1).find("TITLE"), std::string::npos);
  }
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(SheetPrintingTest, ThePageRangeAndCopiesOfTheDialogAreKept) {
  if (!pdf_tools::HaveAll()) GTEST_FAIL() << pdf_tools::kMissing;
  SheetRecord* sheet = MakeSheet({{100, 100, 200, 200}, {2 * kPageH + 100, 100, 2 * kPageH + 200, 200}}, 100);
  PrintChoice choice;
  choice.firstPage = 2;
  choice.lastPage = 3;
  choice.copies = 2;
  std::string pdf = Print(sheet, choice);
  // The content takes three pages. Pages 2 and 3 are two of them, and two copies put four pages
  // into the file.
  EXPECT_EQ(pdf_tools::Pages(pdf), 4);
  EXPECT_EQ(pdf_tools::Text(pdf, 1, 2).find("TITLE"), std::string::npos) << "the title is on page 1";
}

TEST_F(SheetPrintingTest, AScaleTooHighForThePageIsRefused) {
  // The scale is a percentage, so at 1 a single page would span 57600 by 75600 points of the
  // sheet.
  SheetRecord* sheet = MakeSheet({{100, 100, 200, 200}}, 1);
  std::string pdf = Print(sheet);
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{kPrintScaleTooHighMessage}));
  EXPECT_EQ(pdf_tools::Text(pdf).find("TITLE"), std::string::npos) << "nothing is drawn";
}

TEST_F(SheetPrintingTest, TheProjectSheetRangeOfTheDialog) {
  // The count passed below is 5. A last sheet beyond it is lowered, so 0 to 9 becomes 1 to 5, but
  // a first sheet beyond it, as in 7 to 8, cancels. 5000 is first held to 999 by the field and
  // then lowered to 5. The end column is the item that closes the dialog: 1 for OK, 2 for Cancel.
  struct Case {
    const char* what;
    const char* from;  // none: "All"
    const char* to;
    int16_t end;
    int32_t first, last;  // 0, 0: cancelled
  } cases[] = {
      {"All prints every sheet", nullptr, nullptr, 1, 1, 5},
      {"From 2 To 3", "2", "3", 1, 2, 3},
      {"From 4 To 2 cancels", "4", "2", 1, 0, 0},
      {"a first sheet below 1 is 1 and the last is lowered to the count", "0", "9", 1, 1, 5},
      {"a first sheet above the count cancels", "7", "8", 1, 0, 0},
      {"a field holds at most 999", "1", "5000", 1, 1, 5},
      {"empty fields", "", "", 1, 0, 0},
      {"Cancel", "2", "3", 2, 0, 0},
  };
  for (const Case& c : cases) {
    auto& script = presenter_.ExpectDialog(kPrintProjectDialogId);
    // Without a from value both fields are left alone, which keeps the dialog on All.
    if (c.from) script.Erase(5).Type(5, c.from).Erase(6).Type(6, c.to);
    script.Hit(c.end);
    int32_t first = 0, last = 0;
    const OSErr err = PrintSheetRange(5, &first, &last);
    EXPECT_EQ(err, c.first ? 0 : kPrintCancelledCode) << c.what;
    // The two results are checked only when a range was accepted.
    if (c.first) {
      EXPECT_EQ(first, c.first) << c.what;
      EXPECT_EQ(last, c.last) << c.what;
    }
  }
  // Impossible ranges cancel silently, as Cancel does.
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(SheetPrintingTest, AProjectNumbersItsPagesOnFromSheetToSheet) {
  if (!pdf_tools::HaveAll()) GTEST_FAIL() << pdf_tools::kMissing;
  RegisterSheetFileTypes();
  FSSpec project = SpecOf("p.SPR");
  ASSERT_TRUE(CreateProject(&project));
  std::vector<FSSpec> files;
  for (int n = 1; n <= 3; ++n) {
    SheetRecord* sheet = sheet_fixture::BuildSmallSheet().sheet;
    sheet->stored.drawingNumber = uint32_t(n);
    // The text carries the sheet's number, so the text of the PDF tells which sheet was printed.
    SheetText* mark = AddText(sheet, kTextLoose, ("SHEET" + std::to_string(n)).c_str(), 0);
    mark->stored.bounds = Rect{200, 100, 212, 160};
    files.push_back(SpecOf("s" + std::to_string(n) + ".SCM"));
    ASSERT_TRUE(SafeSaveSchematic(sheet, &files.back(), false));
    DisposeSheetRecord(sheet);
  }
  AddSheetsFromFiles(files);
  ASSERT_EQ(ProjectSheetCount(), 3);
  SheetRecord* kept = nullptr;
  // Sheet 3 is loaded beforehand and sheet 2 is not, so that the checks after printing cover both
  // a sheet that was already open and one opened just for the job.
  ASSERT_EQ(LoadProjectSheet(3, &kept), 0);
  // Sheets 2 to 3: their pages are the job's pages 1 and 2; only page 2 prints.
  presenter_.ExpectDialog(kPrintProjectDialogId).Type(5, "2").Erase(6).Type(6, "3").Hit(1);
  PrintChoice choice;
  // The page range counts over the whole job, not within a sheet. Sheets 2 and 3 take one page
  // each, so page 2 of the job is sheet 3.
  choice.firstPage = 2;
  choice.lastPage = 2;
  choice.pdfPath = scratch_.File("project.pdf");
  files_.ConfirmPrint(choice);
  PrintProject();
  EXPECT_EQ(pdf_tools::Pages(choice.pdfPath), 1);
  const std::string text = pdf_tools::Text(choice.pdfPath);
  EXPECT_NE(text.find("SHEET3"), std::string::npos) << text;
  EXPECT_EQ(text.find("SHEET2"), std::string::npos) << text;
  EXPECT_EQ(GetProjectSheetRecord(2), nullptr) << "loaded only to print, unloaded again";
  EXPECT_EQ(GetProjectSheetRecord(3), kept) << "open before, open after";
  // The kept pointer is not used after this, as its sheet is closed here.
  CloseProjectSheets(0, kCloseDiscarding);
  CloseProjectState();
}

TEST_F(SheetPrintingTest, AProjectPrintsAtItsStoredPageSetup) {
  if (!pdf_tools::HaveAll()) GTEST_FAIL() << pdf_tools::kMissing;
  RegisterSheetFileTypes();
  FSSpec project = SpecOf("q.SPR");
  ASSERT_TRUE(CreateProject(&project));
  // Content across a page line at 100 %.
  SheetRecord* sheet = MakeSheet({{100, kPageW - 50, 200, kPageW + 50}}, 0);
  FSSpec file = SpecOf("wide.SCM");
  ASSERT_TRUE(SafeSaveSchematic(sheet, &file, false));
  AddSheetsFromFiles({file});
  ASSERT_EQ(ProjectSheetCount(), 1);
  struct Case {
    const char* what;
    int16_t scale;  // -1: no page setup stored
    int pages;
  } cases[] = {
      {"without a page setup the project prints at 100 %", -1, 2},
      {"the stored setup's 50 % puts it on one page", 50, 1},
      {"a stored scale of 0 is 100 %", 0, 2},
  };
  for (const Case& c : cases) {
    // Emptied on every pass, so the case without a setup really has none and the other cases do
    // not append to an older one.
    gProject.pageSetup.clear();
    if (c.scale >= 0) {
      // The block, the record's length, the record (letter paper as MakeSheet's).
      SheetPrintBlock block{};
      block.version = 1;
      block.length = sizeof block;
      block.marker = -1;
      block.outputScale = c.scale;
      Handle record = GetSheetPrintRecord(sheet, nullptr);
      // The length goes in front of the record as a 32-bit number, so it is taken from the handle
      // rather than assumed.
      const int32_t length = GetHandleSize(record);
      gProject.pageSetup.assign(reinterpret_cast<const char*>(&block), sizeof block);
      gProject.pageSetup.append(reinterpret_cast<const char*>(&length), sizeof length);
      gProject.pageSetup.append(HandleData(record), size_t(length));
    }
    presenter_.ExpectDialog(kPrintProjectDialogId).Hit(1);
    PrintChoice choice;
    choice.pdfPath = scratch_.File("project.pdf");
    files_.ConfirmPrint(choice);
    PrintProject();
    // The file name is reused without removing the old file, but the expected counts run 2, 1, 2,
    // so a file left by the previous case would not pass.
    EXPECT_EQ(pdf_tools::Pages(choice.pdfPath), c.pages) << c.what;
  }
  EXPECT_TRUE(MessageTexts().empty());
  CloseProjectSheets(0, kCloseDiscarding);
  CloseProjectState();
}

}  // namespace
