// The messages of the schematic side's writers and readers name the file
// they are about, with what went wrong: the ASCII error dialogs of the
// schematic import and the symbol utility's conversion, the ASCII export and
// the PDF print on a full disk, the errors appended to a format file (which
// was changed), a report member refused as a link (its own file, not the
// report chosen), the catalogue of a damaged library and the library whose
// current symbol cannot be read.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Resources.h"
#include "platform/ui/Printing.h"
#include "schematic/database/library/SymbolLibrary.h"
#include "schematic/database/reports/ReportFormat.h"
#include "schematic/editor/editing/CurrentLibrarySymbol.h"
#include "schematic/editor/menus/ReportCommands.h"
#include "schematic/editor/outputs/LibraryCatalogue.h"
#include "schematic/editor/outputs/SheetPrinting.h"
#include "schematic/editor/utilities/AsciiCommands.h"
#include "symbolutility/ascii/AsciiLibraryReader.h"
#include "tests/schematic/editor/EditorTestSupport.h"
#include "tests/schematic/support/DesignSheets.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace {

constexpr int32_t kAsciiFileErrorDialog = 1022;
constexpr int32_t kAsciiOpenQuestionDialog = 1043;

class NamedFileMessages : public EditorTest {
 protected:
  void TearDown() override {
    CloseSymbolLibrary();
    DisposeReportFormat(&gReportFormat);
    if (sheet_.sheet) sheet_.Dispose();
    EditorTest::TearDown();
  }
  // The last message box's text.
  std::string LastMessage() const {
    return presenter_.Messages().empty() ? std::string() : presenter_.Messages().back().request.text;
  }
  // Item 3 of the last ASCII error dialog.
  std::string LastAsciiError() const {
    const testing_platform::ShownDialog* shown = presenter_.LastDialog(kAsciiFileErrorDialog);
    return shown ? shown->Text(3) : std::string();
  }
  // A sheet of two resistors on a net, current, with a file beside the others.
  SheetRecord* CurrentSheet() {
    SheetComponent* r1 = sheet_.Part("R1", "RES", {1, 2});
    SheetComponent* r2 = sheet_.Part("R2", "RES", {1, 2});
    sheet_.Net("A", {{r1, 1}, {r2, 2}});
    EXPECT_EQ(FSMakeFSSpec(scratch_.Path(), "design.SCM", &sheet_.sheet->fileSpec), noErr);
    SetSheetPrintRecord(sheet_.sheet, NewPrintRecord(), 100);
    gCurrentSheet = sheet_.sheet;
    return sheet_.sheet;
  }
  void PrintTo(const std::string& pdf) {
    PrintChoice choice;
    choice.pdfPath = pdf;
    files_.ConfirmPrint(choice);
  }

  // A library of the symbols whose first symbol's block is damaged in the
  // file; the library, which holds the bytes it was opened with, is opened
  // again on them.
  void OpenLibraryWithItsFirstSymbolDamaged(const std::string& name, const std::vector<std::string>& symbols) {
    EXPECT_TRUE(sheet_fixture::WriteTestLibrary(scratch_.File(name), symbols));
    const FSSpec spec = SpecOf(name);
    EXPECT_EQ(OpenSymbolLibrary(&spec), noErr);
    std::string bytes = testing_platform::ReadWholeFile(scratch_.File(name));
    const size_t block = size_t(gOpenSymbolLibrary.entries.at(0).stored.blockOffset);
    for (size_t i = block; i < block + 16 && i < bytes.size(); ++i) bytes[i] = char(0xFF);
    testing_platform::WriteWholeFile(scratch_.File(name), bytes);
    CloseSymbolLibrary();
    EXPECT_EQ(OpenSymbolLibrary(&spec), noErr);
  }

  design_test::DesignSheet sheet_;
};

TEST_F(NamedFileMessages, EachWriterAndReaderNamesItsFileAndWhatWentWrong) {
  struct Row {
    const char* what;
    std::string file;                  // as the message names it
    std::string cause;                 // a part of the message after the name
    std::function<std::string()> run;  // what it shows
  } rows[] = {
      {"the schematic import's error dialog", "\"" + scratch_.File("bad.ASC") + "\" could not be imported.",
       "Value specified for UNITS is not allowed.",
       [&] {
         testing_platform::WriteWholeFile(scratch_.File("bad.ASC"),
                                          "*QUORL_VODEVAVORE\r\n*VERSION 03.60\r\n*UNITS 0\r\n*END\r\n");
         const FSSpec spec = SpecOf("bad.ASC");
         presenter_.ExpectDialog(kAsciiOpenQuestionDialog).Hit(1);
         presenter_.ExpectDialog(kAsciiFileErrorDialog).ExpectText(5, "Error encountered on or before line 3.").Hit(1);
         EXPECT_EQ(ImportAsciiDatabase(&spec), nullptr);
         return LastAsciiError();
       }},
      {"the symbol utility's conversion error dialog", "\"" + scratch_.File("lib.ASC") + "\" could not be converted.",
       "Unrecognized word.",
       [&] {
         testing_platform::WriteWholeFile(scratch_.File("lib.ASC"),
                                          "*QUORL_VODEVAVORE\r\n*LIBRARY\r\n*VERSION 03.60\r\n*BOGUS\r\n*END\r\n");
         const std::string program = ResourceProgram();
         SetResourceProgram("symbolutility");
         presenter_.ExpectDialog(kAsciiFileErrorDialog).Hit(1);
         const FSSpec spec = SpecOf("lib.ASC");
         ImportAsciiLibrary(&spec);
         SetResourceProgram(program);
         return LastAsciiError();
       }},
      {"the ASCII export on a full disk", "\"" + scratch_.File("out.ASC") + "\" could not be written.",
       "The disk is full.",
       [&] {
         const FSSpec spec = SpecOf("out.ASC");
         testing_platform::FailingWrites full(0, true);
         EXPECT_FALSE(ExportAsciiDatabase(CurrentSheet(), &spec));
         return LastMessage();
       }},
      {"the PDF print on a full disk", "\"" + scratch_.File("sheet.pdf") + "\" could not be written.",
       "The disk is full.",
       [&] {
         PrintTo(scratch_.File("sheet.pdf"));
         testing_platform::FailingWrites full(0, true);
         PrintSheet(CurrentSheet());
         return LastMessage();
       }},
      {"errors appended to a format file", "the format file \"Bad.FRM\".", "the file was changed",
       [&] {
         testing_platform::WriteWholeFile(scratch_.File("Bad.FRM"), "_PARTLIST\n_PART\n{NOPE}\n");
         files_.OpenFile(scratch_.File("Bad.FRM"));
         ChooseReportFormatFile();
         return LastMessage();
       }},
      {"a report member refused as a link", "\"" + scratch_.File("SECOND.NET") + "\" could not be written.", "",
       [&] {
         testing_platform::WriteWholeFile(scratch_.File("NETS.FRM"),
                                          "_NETLIST\n_FIRSTPIN\n{NETNAM}^CR\n_COMBO\nBoth\n_NETLIST\n{REPORTNAME}\n"
                                          "_NETLIST\nSECOND.NET\n_ENDCOMBO\n");
         const FSSpec format = SpecOf("NETS.FRM");
         EXPECT_EQ(LoadReportFormat(&format, &gReportFormat), noErr);
         EXPECT_EQ(::symlink(scratch_.File("elsewhere.NET").c_str(), scratch_.File("SECOND.NET").c_str()), 0);
         CurrentSheet();
         files_.SaveFile(scratch_.File("design.RPT"));
         GenerateReport(-1, false);
         return LastMessage();
       }},
      {"the catalogue of a damaged library", "\"" + scratch_.File("Parts.SLB") + "\" could not be read whole.",
       "The catalog leaves out 1 of its symbols.",
       [&] {
         OpenLibraryWithItsFirstSymbolDamaged("Parts.SLB", {"NAND", "NOR"});
         presenter_.ExpectDialog(kPrintLibraryDialogId).Hit(kCatalogueListItem);
         PrintTo(scratch_.File("catalogue.pdf"));
         PrintLibraryCatalog();
         return LastMessage();
       }},
      {"the library whose current symbol's block is damaged", "\"" + scratch_.File("Cur.SLB") + "\" could not be read.",
       "The library is damaged",
       [&] {
         OpenLibraryWithItsFirstSymbolDamaged("Cur.SLB", {"AND", "OR"});
         EXPECT_FALSE(SelectLibrarySymbol(1));
         return LastMessage();
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string shown = row.run();
    EXPECT_NE(shown.find(row.file), std::string::npos) << shown;
    EXPECT_NE(shown.find(row.cause), std::string::npos) << shown;
    EXPECT_EQ(shown.find("error code"), std::string::npos) << shown;
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    EXPECT_TRUE(files_.Clean()) << files_.Report();
  }
}

}  // namespace
