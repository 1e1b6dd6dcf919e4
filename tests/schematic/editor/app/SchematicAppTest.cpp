// The schematic editor's start: handed-over documents opened by their type,
// the start without documents, printing requests (those it serves and those it
// cannot), texts measured again when their font was replaced, and the
// library folder of start-up.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/core/MemoryCushion.h"
#include "platform/core/Strings.h"
#include "platform/ui/Printing.h"
#include "schematic/database/library/SymbolLibrary.h"
#include "schematic/database/packages/Packaging.h"
#include "schematic/database/project/ProjectFile.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/editor/app/SchematicApp.h"
#include "schematic/editor/project/ProjectSheets.h"
#include "schematic/editor/project/ProjectWindow.h"
#include "tests/schematic/editor/EditorTestSupport.h"
#include "tests/support/PdfTools.h"

namespace {

class SchematicAppTest : public EditorTest {};

TEST_F(SchematicAppTest, AStartWithoutDocumentsOpensAnUntitledSheet) {
  const int32_t before = UntitledSheetCount();
  EXPECT_TRUE(HandleNextDocument());
  ASSERT_NE(FrontWindow(), nullptr);
  EXPECT_EQ(GetWTitle(FrontWindow()), "Untitled " + std::to_string(before + 1));
}

TEST_F(SchematicAppTest, HandedOverDocumentsOpenByType) {
  WriteSheetFile("Filter.SCM");
  FSSpec sheet = SpecOf("Filter.SCM");
  EXPECT_TRUE(ShellOpenDocument(&sheet));
  ASSERT_NE(FrontWindow(), nullptr);
  EXPECT_EQ(GetWTitle(FrontWindow()), "Filter");
  EXPECT_TRUE(MessageTexts().empty());
}

// A file handed over (or chosen) that cannot be opened is never refused
// silently nor with a bare code: one message names it and says what is wrong.
TEST_F(SchematicAppTest, AHandedOverFileThatCannotBeOpenedIsNamedWithWhatIsWrong) {
  const std::string sheet = testing_platform::ReadWholeFile(WriteSheetFile("Whole.SCM"));
  FSSpec library = SpecOf("Library.SLB");
  ASSERT_EQ(NewSymbolLibrary(&library), noErr);
  const std::string damagedLibrary = testing_platform::ReadWholeFile(FSSpecPath(library)) + std::string(40, '\0');
  ::mkdir(scratch_.File("Folder.SCM").c_str(), 0755);
  const struct {
    const char* name;
    const char* bytes;  // none: not written
    std::string content;
    const char* says;
  } cases[] = {
      {"junk.SCM", "not a sheet at all", "", "does not appear to be a Schematic Sheet"},
      {"missing.SCM", nullptr, "", "The file was not found."},
      {"cut.SCM", "", sheet.substr(0, 300), "could not be opened."},
      {"Folder.SCM", nullptr, "", "It is not a regular file"},
      {"board.QBD", "QBDA design", "", "It is not a schematic sheet, a project, a symbol library"},
      {"notes.txt", "a text", "", "It is not a schematic sheet, a project, a symbol library"},
      {"Parts.SLB", "xxxxxxxxxxxxxxxxxxxxxxxx", "", kNotSymbolLibraryMessage},
      {"Damaged.SLB", "", damagedLibrary, "The library is damaged and cannot be read (the header"},
      {"Plan.SPR", "not a project at all, not even close", "", kNotAProjectMessage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.bytes) testing_platform::WriteWholeFile(scratch_.File(c.name), c.content.empty() ? c.bytes : c.content);
    const size_t before = presenter_.Messages().size();
    FSSpec spec = SpecOf(c.name);
    EXPECT_TRUE(ShellOpenDocument(&spec));
    ASSERT_EQ(presenter_.Messages().size(), before + 1);
    const std::string& text = presenter_.Messages().back().request.text;
    EXPECT_EQ(text.rfind("\"" + FSSpecPath(spec) + "\" could not be opened. ", 0), 0u) << text;
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    EXPECT_EQ(text.find("error code"), std::string::npos) << text;
  }
  EXPECT_EQ(FrontWindow(), nullptr);
  // A package reference file chosen (Utilities > Select package reference) that is none.
  testing_platform::WriteWholeFile(scratch_.File("Bad.QPK"), "not a package reference file, not even close");
  FSSpec packages = SpecOf("Bad.QPK");
  EXPECT_FALSE(SelectPackageFileSpec(&packages));
  EXPECT_EQ(MessageTexts().back(),
            "\"" + FSSpecPath(packages) + "\" could not be opened. It is not a package reference file.");
}

TEST_F(SchematicAppTest, ADocumentThatCannotBePrintedIsNamed) {
  FSSpec library = SpecOf("Parts.SLB");
  EXPECT_TRUE(ShellPrintDocument(&library));
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"The document \"Parts.SLB\" cannot be printed."}));
}

// A sheet handed over to be printed: the page set-up, then the print; a
// sheet not open is loaded only for it (no window, closed again), an open
// one prints in its window and keeps the set-up to be saved. Page set-up
// cancelled prints nothing, without a message.
TEST_F(SchematicAppTest, AHandedOverSheetIsSetUpAndPrinted) {
  if (!pdf_tools::HaveAll()) GTEST_FAIL() << pdf_tools::kMissing;
  const FSSpec sheet = SpecOf("Filter.SCM");
  {
    sheet_fixture::SmallSheet small = sheet_fixture::BuildSmallSheet();
    sheet_fixture::AddText(small.sheet, kTextLoose, "PRINTED", 0);
    ASSERT_TRUE(SafeSaveSchematic(small.sheet, &sheet, false));
    DisposeSheetRecord(small.sheet);
  }
  PrintChoice choice;
  choice.pdfPath = scratch_.File("Filter.pdf");
  files_.ConfirmPageSetup();
  files_.ConfirmPrint(choice);
  EXPECT_TRUE(ShellPrintDocument(&sheet));
  EXPECT_EQ(pdf_tools::Pages(choice.pdfPath), 1);
  EXPECT_NE(pdf_tools::Text(choice.pdfPath).find("PRINTED"), std::string::npos) << pdf_tools::Text(choice.pdfPath);
  EXPECT_EQ(FrontWindow(), nullptr);
  EXPECT_TRUE(OpenSheets().empty()) << "loaded to print, closed again";
  // Open in a window: printed there, the window stays with the set-up kept.
  SheetRecord* open = OpenSheetDocumentInWindow(&sheet);
  ASSERT_NE(open, nullptr);
  std::remove(choice.pdfPath.c_str());
  files_.ConfirmPageSetup();
  files_.ConfirmPrint(choice);
  EXPECT_TRUE(ShellPrintDocument(&sheet));
  EXPECT_EQ(pdf_tools::Pages(choice.pdfPath), 1);
  EXPECT_EQ(FrontWindow(), open->window);
  EXPECT_NE(GetSheetPrintRecord(open, nullptr), Handle(0));
  EXPECT_NE(open->printBlock.flags & kPrintBlockMustWrite, 0);
  // Page set-up cancelled: nothing printed, nothing said.
  std::remove(choice.pdfPath.c_str());
  files_.CancelPageSetup();
  EXPECT_TRUE(ShellPrintDocument(&sheet));
  FSSpec pdf = SpecOf("Filter.pdf");
  EXPECT_FALSE(FSpExists(&pdf));
  EXPECT_TRUE(presenter_.Messages().empty()) << MessageTexts().front();
  EXPECT_TRUE(files_.Clean()) << files_.Report();
}

// A document the kit could not name (a path longer than the system allows,
// told by the kit) is passed on as none: nothing is opened or printed.
TEST_F(SchematicAppTest, HandedOverDocumentsWithoutAFileAreLeftAlone) {
  EXPECT_TRUE(ShellOpenDocument(nullptr));
  EXPECT_TRUE(ShellPrintDocument(nullptr));
  EXPECT_EQ(FrontWindow(), nullptr);
  EXPECT_TRUE(presenter_.Messages().empty());
}

// A text whose font is not on this machine is measured again in the font
// that stands in for it when its sheet opens, keeping its anchor.
TEST_F(SchematicAppTest, TextsWhoseFontWasReplacedAreMeasuredAgainWhenTheSheetOpens) {
  SheetRecord* written = NewSheetRecord();
  SheetText* t = AddSheetText(written, Point{100, 100}, "REPLACED");
  ASSERT_NE(t, nullptr);
  TextStyle* missing = NewTextStyle(gApplicationZone, t->style);
  Str255 name;
  CToPStr("No Such Font Anywhere", name);
  EXPECT_FALSE(SetTextStyleFontName(missing, name));
  t->style = InternTextStyle(missing, written->textStyles);
  DisposeTextStyle(missing);
  SetSheetTextKind(t, kTextLoose);
  t->stored.bounds = Rect{100, 100, 112, 700};  // as wide as the missing font made it
  FSSpec spec = SpecOf("Fonts.SCM");
  ASSERT_TRUE(SafeSaveSchematic(written, &spec, false));
  DisposeSheetRecord(written);
  SheetRecord* sheet = OpenSheetDocumentInWindow(&spec);
  ASSERT_NE(sheet, nullptr);
  ASSERT_NE(sheet->firstText, nullptr);
  const SheetText* read = sheet->firstText;
  EXPECT_EQ(TextFlagsWord(read) & kTextFlagFontReplaced, 0);
  const Rect measured = ComputeSheetTextBounds(read, sheet->namePool);
  EXPECT_EQ(read->stored.bounds.right - read->stored.bounds.left, measured.right);
  EXPECT_EQ(read->stored.bounds.bottom - read->stored.bounds.top, measured.bottom);
  EXPECT_EQ(read->stored.bounds.left, 100);
  EXPECT_LT(read->stored.bounds.right, 700);
}

TEST_F(SchematicAppTest, TheLibraryFolderIsTheRememberedOneAndItsLibrariesAreListed) {
  const std::string folder = scratch_.File("libs");
  ::mkdir(folder.c_str(), 0700);
  for (const char* name : {"Logic.SLB", "Analog.slb", "readme.txt"})
    testing_platform::WriteWholeFile(folder + "/" + name, "x");
  SetDialogFolder(kLibraryFolder, folder, 1);
  InitSymbolLibraries();
  MenuRef libs = GetMenuHandle(1300);
  ASSERT_NE(libs, nullptr);
  std::vector<std::string> items;
  for (int16_t i = 5; i <= CountMenuItems(libs); ++i) items.push_back(GetMenuItemText(libs, i));
  std::sort(items.begin(), items.end());
  EXPECT_EQ(items, (std::vector<std::string>{"Analog", "Logic"}));
}

TEST_F(SchematicAppTest, WithoutRoomForTheMemoryCushionTheEditorDoesNotStart) {
  // The cushion held is spent, and the system left without room to take it again.
  platform_testing_hooks::SetSystemMemoryShort(true);
  DisposePtr(NewPtr(1 << 20));
  platform_testing_hooks::SetSystemMemoryShort(true);
  ASSERT_FALSE(HoldsMemoryCushion());
  // A scripted start: no other running copy is asked to take the documents.
  const char* script = std::getenv("QUORL_SCRIPT");
  const std::string saved = script ? script : "";
  ::setenv("QUORL_SCRIPT", "none", 1);
  const int status = SchematicAppMain();
  platform_testing_hooks::SetSystemMemoryShort(false);
  if (script)
    ::setenv("QUORL_SCRIPT", saved.c_str(), 1);
  else
    ::unsetenv("QUORL_SCRIPT");
  EXPECT_EQ(status, 1);
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{kNoMemoryToRunMessage}));
  EXPECT_TRUE(RestoreMemoryCushion());
}

// Files dragged from the desktop onto the project window join the project:
// a file on disk by itself, one open in a sheet window with its window's
// sheet; the project file follows at once.
TEST_F(SchematicAppTest, FilesDroppedOnTheProjectWindowJoinTheProject) {
  MakeProject({"a.SCM"});
  WindowRef projectWindow = ProjectWindow();
  ASSERT_NE(projectWindow, nullptr);
  ASSERT_EQ(ProjectSheetCount(), 1);
  EXPECT_TRUE(AcceptsDroppedFiles(projectWindow));
  const std::string storedBefore = testing_platform::ReadWholeFile(scratch_.File("p.SPR"));
  const std::string b = WriteSheetFile("b.SCM");
  const std::string c = WriteSheetFile("c.SCM");
  FSSpec cSpec = SpecOf("c.SCM");
  ASSERT_TRUE(ShellOpenDocument(&cSpec));
  SheetRecord* open = gCurrentSheet;
  ASSERT_NE(open, nullptr);
  ASSERT_EQ(open->projectSheetNumber, 0);

  EXPECT_TRUE(UserDropFiles(projectWindow, {b, c}));
  for (int i = 0; i < 6; ++i) RunNullEvent();
  ASSERT_EQ(ProjectSheetCount(), 3);
  EXPECT_STREQ(gProject.sheets[2].name, "b.SCM");
  EXPECT_STREQ(gProject.sheets[3].name, "c.SCM");
  EXPECT_EQ(gProject.sheets[3].sheet, open) << "the open sheet joins with its window";
  EXPECT_EQ(open->projectSheetNumber, 3);
  EXPECT_NE(testing_platform::ReadWholeFile(scratch_.File("p.SPR")), storedBefore);
  EXPECT_TRUE(MessageTexts().empty());
}

// Only the project window takes dropped files, and only while a project is
// open: a sheet window refuses them, and the handler passes over files said
// to come from elsewhere.
TEST_F(SchematicAppTest, ADropAnywhereElseOrWithoutAProjectDoesNothing) {
  const std::string b = WriteSheetFile("b.SCM");
  FSSpec bSpec = SpecOf("b.SCM");
  // No project yet: nothing is a target, and the handler does nothing.
  EXPECT_FALSE(UserDropFiles(kMainFrameWindow, {b}));
  EXPECT_TRUE(ShellDropOnProject(&bSpec, kMainFrameWindow, 1, 1));
  EXPECT_FALSE(gProject.open);

  MakeProject({"a.SCM"});
  FSSpec aSpec = SpecOf("a.SCM");
  ASSERT_TRUE(ShellOpenDocument(&aSpec));
  WindowRef sheetWindow = FrontWindow();
  ASSERT_NE(sheetWindow, nullptr);
  ASSERT_NE(sheetWindow, ProjectWindow());
  EXPECT_FALSE(UserDropFiles(sheetWindow, {b}));
  EXPECT_FALSE(UserDropFiles(kMainFrameWindow, {b}));
  for (int i = 0; i < 4; ++i) RunNullEvent();
  EXPECT_TRUE(ShellDropOnProject(&bSpec, sheetWindow, 1, 1));
  EXPECT_TRUE(ShellDropOnProject(&bSpec, kMainFrameWindow, 1, 1));
  EXPECT_EQ(ProjectSheetCount(), 1);
  EXPECT_TRUE(MessageTexts().empty());
}

// A file that cannot join is told when it was dropped alone; among several,
// one message follows the last of them.
TEST_F(SchematicAppTest, ADroppedFileThatCannotJoinIsTold) {
  MakeProject({"a.SCM"});
  WindowRef projectWindow = ProjectWindow();
  ASSERT_NE(projectWindow, nullptr);
  testing_platform::WriteWholeFile(scratch_.File("junk.SCM"), "not a sheet at all");
  const std::string junk = scratch_.File("junk.SCM");
  const std::string b = WriteSheetFile("b.SCM");
  EXPECT_TRUE(UserDropFiles(projectWindow, {junk}));
  for (int i = 0; i < 4; ++i) RunNullEvent();
  const std::string notASheet =
      "\"" + junk + "\": Unable to add the file because it does not appear to be a Schematic Sheet.";
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{notASheet}));
  EXPECT_EQ(ProjectSheetCount(), 1);
  EXPECT_TRUE(UserDropFiles(projectWindow, {junk, b}));
  for (int i = 0; i < 4; ++i) RunNullEvent();
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{notASheet, kSomeFilesNotAddedMessage}));
  EXPECT_EQ(ProjectSheetCount(), 2);
}

}  // namespace
