// The schematic editor's start: handed-over documents by their type, the
// start without documents, printing requests it cannot serve, and the
// library folder of start-up.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/core/MemoryCushion.h"
#include "schematic/editor/app/SchematicApp.h"
#include "tests/schematic/editor/EditorTestSupport.h"

namespace {

class SchematicAppTest : public EditorTest {};

TEST_F(SchematicAppTest, HandedOverFilesAreTypedByTheirExtension) {
  struct Case {
    const char* name;
    OSType type;
  };
  const Case cases[] = {
      {"a.SCM", FourCC("QCED")}, {"b.scm", FourCC("QCED")}, {"c.Slb", FourCC("QCEL")},
      {"d.SPR", FourCC("QCEP")}, {"e.asc", FourCC("ASC ")}, {"f.text", FourCC("TEXT")},
      {"noextension", FourCC("    ")},
  };
  for (const Case& c : cases) {
    FSSpec spec = SpecOf(c.name);
    EXPECT_EQ(MapExtensionToFileType(&spec), c.type) << c.name;
  }
}

TEST_F(SchematicAppTest, AStartWithoutDocumentsOpensAnUntitledSheet) {
  const int32_t before = UntitledSheetCount();
  EXPECT_TRUE(HandleNextDocument());
  ASSERT_NE(FrontWindow(), nullptr);
  EXPECT_EQ(GetWTitle(FrontWindow()), "Untitled " + std::to_string(before + 1));
}

TEST_F(SchematicAppTest, HandedOverDocumentsOpenByTypeAndOthersBeep) {
  WriteSheetFile("Filter.SCM");
  FSSpec sheet = SpecOf("Filter.SCM");
  EXPECT_TRUE(ShellOpenDocument(&sheet));
  ASSERT_NE(FrontWindow(), nullptr);
  EXPECT_EQ(GetWTitle(FrontWindow()), "Filter");
  const int32_t beeps = presenter_.Beeps();
  FSSpec other = SpecOf("notes.txt");
  EXPECT_TRUE(ShellOpenDocument(&other));
  EXPECT_EQ(presenter_.Beeps(), beeps + 1);
  // A library that is not there says so.
  FSSpec library = SpecOf("Parts.SLB");
  ShellOpenDocument(&library);
  EXPECT_FALSE(presenter_.Messages().empty());
}

TEST_F(SchematicAppTest, ADocumentThatCannotBePrintedIsNamed) {
  FSSpec library = SpecOf("Parts.SLB");
  EXPECT_TRUE(ShellPrintDocument(&library));
  EXPECT_EQ(MessageTexts(),
            (std::vector<std::string>{"The document \"Parts.SLB\" cannot be printed."}));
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

}  // namespace
