// Saving the footprint editor's footprint into the current channel's library:
// naming a new footprint, saving it again into its entry, the refusals that
// leave the library file as it was, and the save question of a close.
#include "board/footprints/editor/FootprintSave.h"

#include "board/editing/validation/DesignValidation.h"
#include "board/footprints/editor/FootprintCheck.h"
#include "board/footprints/editor/FootprintEditorRecord.h"
#include "board/footprints/hooks/FootprintHooks.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/dialogs/NamingDialogs.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "platform/testing/Testing.h"
#include "tests/board/footprints/editor/EditorInfoSupport.h"

namespace {

using namespace editor_info_test;

class FootprintSave : public BareEditorTest {
 protected:
  void SetUp() override {
    BareEditorTest::SetUp();
    gFootprintHooks.saveSymbolToLibrary = SaveSymbolToLibrary;
    path_ = scratch_.Path() + "/Parts.PLB";
    library_test::WriteNumberedLibrary(path_, 2);
    ASSERT_TRUE(OpenOn(kChannelExternal1, path_));
    // A footprint of two pads 100 apart and a text, its datum on the first pad.
    editor_->rulerOrigin = Pt(1000, 1000);
    Add(Element(1, Pt(1000, 1000), 60, 35, 0, 0, 1, 2));
    Add(Element(1, Pt(1000, 1100), 60, 35, 0, 0, 2, 2));
    AddText("R?", kTextFreeDrawing, 1, Rect{1050, 1000, 1062, 1030});
    SetEditorModified(editor_, true);
  }
  std::string Bytes() { return testing_platform::ReadWholeFile(path_); }
  void AnswerName(const std::string& name) {
    presenter_.ExpectDialog(kFootprintSaveNameDialogId).ExpectText(4, "Save Symbol As:").Paste(3, name).Hit(1);
  }
  // The entry named so, read back from the library file opened anew.
  std::string ReadBack(const std::string& name, LoadedSymbol* symbol) {
    UseChannel(kChannelExternal2);
    if (!OpenOn(kChannelExternal2, path_)) return "not opened";
    for (PlbEntry* e = Channel()->directoryHead; e; e = e->next)
      if (library_test::Name(e->stored.name) == name) return LoadLibrarySymbol(e, symbol) ? "" : "not loaded";
    return "no entry";
  }
  std::string path_;
};

TEST_F(FootprintSave, ANewFootprintIsNamedAppendedAndReadsBackRelativeToItsDatum) {
  AnswerName("SOT23");
  EXPECT_TRUE(SaveEditorToLibrary(false));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"FP1", "FP2", "SOT23"}));
  EXPECT_FALSE(IsEditorModified(editor_));
  EXPECT_FALSE(BitTst(editor_->editorFlags, kEditorNameUnassignedBit));
  EXPECT_EQ(PStrToString(editor_->footprintName), "SOT23");
  ASSERT_NE(editor_->libraryEntry, nullptr);
  EXPECT_EQ(editor_->libraryEntry->ordinal, 3);
  LoadedSymbol symbol{};
  ASSERT_EQ(ReadBack("SOT23", &symbol), "");
  ASSERT_EQ(symbol.elementCount, 2);
  const DesignElement* e = HandleAs<DesignElement>(symbol.elements);
  EXPECT_EQ(e[1].point.h, 100);
  EXPECT_EQ(e[1].point.v, 0);
  EXPECT_EQ(e[1].pinIndex, 2);
  ASSERT_NE(symbol.textHead, nullptr);
  Str255 s;
  GetTextString(symbol.textHead, symbol.stringPool, s);
  EXPECT_EQ(PStrToString(s), "R?");
  EXPECT_EQ(symbol.textHead->stored.bounds.top, 50);
  FreeLoadedSymbol(&symbol, true);
}

TEST_F(FootprintSave, ASecondSaveWritesTheSameEntryWithoutAskingAndSaveAsAsks) {
  AnswerName("SOT23");
  ASSERT_TRUE(SaveEditorToLibrary(false));
  Add(Element(1, Pt(1000, 1200), 60, 35, 0, 0, 3, 2));
  EXPECT_TRUE(SaveEditorToLibrary(false));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(DirectoryNames().size(), 3u);
  AnswerName("SOT23-5");
  EXPECT_TRUE(SaveEditorToLibrary(true));
  EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"FP1", "FP2", "SOT23", "SOT23-5"}));
  LoadedSymbol symbol{};
  ASSERT_EQ(ReadBack("SOT23", &symbol), "");
  EXPECT_EQ(symbol.elementCount, 3);
  FreeLoadedSymbol(&symbol, true);
}

TEST_F(FootprintSave, RefusedSavesLeaveTheLibraryFileAsItWas) {
  const std::string before = Bytes();
  // The name question cancelled.
  presenter_.ExpectDialog(kFootprintSaveNameDialogId).Hit(2);
  EXPECT_FALSE(SaveEditorToLibrary(false));
  EXPECT_TRUE(IsEditorModified(editor_));
  // No room on the disk.
  {
    testing_platform::FixedFreeBytes full(100);
    AnswerName("BIG");
    EXPECT_FALSE(SaveEditorToLibrary(false));
    EXPECT_TRUE(WasShown("There is not enough room on the disk to save the symbol!"));
  }
  // A footprint without elements is refused before any name is asked.
  Object().elementCount = 0;
  EXPECT_FALSE(SaveEditorToLibrary(false));
  EXPECT_TRUE(WasShown("There should be at least one graphic element in the symbol!"));
  Object().elementCount = 2;
  // The internal channel has no library to save into.
  UseChannel(kChannelInternal);
  EXPECT_FALSE(SaveEditorToLibrary(false));
  EXPECT_TRUE(WasShown("can only be saved to a Library which is open on either EXT1 or EXT2."));
  UseChannel(kChannelExternal1);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(Bytes(), before);
  EXPECT_EQ(DirectoryNames().size(), 2u);
  EXPECT_TRUE(IsEditorModified(editor_));
}

TEST_F(FootprintSave, TheCheckBeforeSavingRunsFirstAndTheSaveGoesOnWhenNoTextWasPurged) {
  const std::string before = Bytes();
  std::memset(gDesignDefaults->validateOptions, 0, 4);
  BitSet(gDesignDefaults->validateOptions, kValidatePurgeRecords);
  Add(Element(0, Pt(1000, 1300), 60, 35));  // a degenerate element
  SetCheckBeforeSave(editor_);
  // General Verify removes it, but only a purge of surplus texts counts as
  // mended: the save goes on with the element gone.
  AnswerName("CHECKED");
  EXPECT_TRUE(SaveEditorToLibrary(false));
  EXPECT_FALSE(NeedsCheckBeforeSave(editor_));
  EXPECT_EQ(Object().elementCount, 2);
  EXPECT_FALSE(WasShown(kAutoCheckFixedMessage));
  EXPECT_NE(Bytes(), before);
}

}  // namespace

namespace {

using namespace editor_info_test;

class FootprintClose : public FootprintSave {};

TEST_F(FootprintClose, TheSaveQuestionDecidesWhetherTheCloseGoesOnAndWhatIsWritten) {
  const std::string before = Bytes();
  struct Case {
    const char* what;
    bool modified;
    int16_t button;    // of the question; 0: none asked
    const char* name;  // answered to the name question; nullptr: cancelled
    bool proceed;
    bool written;
  } cases[] = {
      {"unmodified: nothing is asked", false, 0, "", true, false},
      {"Cancel keeps the editor", true, 3, "", false, false},
      {"Don't save closes without writing", true, 2, "", true, false},
      {"a save whose name is cancelled keeps the editor", true, 1, nullptr, false, false},
      {"Save writes and closes", true, 1, "CLOSED", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetEditorModified(editor_, c.modified);
    if (c.button) presenter_.ExpectDialog(kSaveBeforeCloseDialogId).Hit(c.button);
    if (c.button == 1) {
      if (c.name)
        AnswerName(c.name);
      else
        presenter_.ExpectDialog(kFootprintSaveNameDialogId).Hit(2);
    }
    EXPECT_EQ(AskAndSaveBeforeClose(editor_), c.proceed);
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    EXPECT_EQ(Bytes() != before, c.written);
    EXPECT_EQ(IsEditorModified(editor_), c.modified && !c.written);
  }
  EXPECT_EQ(gFootprintEditor, editor_);
}

// With several editors open (a quit asks about each in turn) the question
// names the footprint it is about, in quotes above its words.
TEST_F(FootprintClose, TheSaveQuestionNamesTheFootprint) {
  CToPStr("QPAD2", editor_->footprintName);
  SetEditorModified(editor_, true);
  presenter_.ExpectDialog(kSaveBeforeCloseDialogId).ExpectText(104, "\"QPAD2\"\nSave changes before closing?").Hit(3);
  EXPECT_FALSE(AskAndSaveBeforeClose(editor_));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

}  // namespace
