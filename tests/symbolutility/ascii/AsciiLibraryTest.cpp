// The ASCII library format: files written by hand from the format are read
// into libraries that the schematic editor's library reader opens, and those
// libraries are written out again to the same text, for each target version;
// the writer's ACTION=, node attributes and model words come back; the 129th
// node of an item is refused; failing writes leave every file whole.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/Resources.h"
#include "platform/core/Testing.h"
#include "platform/testing/ScriptedFiles.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "schematic/database/ascii/SchematicAsciiImport.h"
#include "schematic/database/library/SymbolLibrary.h"
#include "symbolutility/ascii/AsciiLibraryReader.h"
#include "symbolutility/ascii/AsciiLibraryWriter.h"
#include "tests/schematic/support/SheetFixtures.h"
#include "tests/symbolutility/AsciiLibraryFixtures.h"

using testing_platform::ReadWholeFile;
using testing_platform::WriteWholeFile;

namespace {

using ascii_library_fixture::LibraryText;

class AsciiLibrary : public ::testing::Test {
 protected:
  // The dialogs' layouts are the utility's own.
  void SetUp() override {
    previous_ = ResourceProgram();
    SetResourceProgram("symbolutility");
  }
  void TearDown() override {
    SetResourceProgram(previous_);
    platform_testing_hooks::SetFailingWrite(-1, false);
    CloseSymbolLibrary();
    EXPECT_TRUE(files_.Clean()) << files_.Report();
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  }
  FSSpec Spec(const std::string& name) {
    FSSpec spec{};
    EXPECT_EQ(FSMakeFSSpecFromPath(scratch_.File(name), &spec), noErr);
    return spec;
  }
  // Reads the text as the file "in.ASC" would be read.
  AsciiLibraryImportResult Read(const std::string& text) {
    AsciiInput input;
    input.bytes = reinterpret_cast<const uint8_t*>(text.data());
    input.length = int32_t(text.size());
    FSSpec spec = Spec("in.ASC");
    AsciiLibraryImportResult result;
    ReadAsciiLibrary(input, &spec, &result);
    return result;
  }
  // The library written back as text, read with the editor's library code.
  std::string Written(const std::string& name, int32_t version) {
    FSSpec spec = Spec(name);
    EXPECT_EQ(OpenSymbolLibrary(&spec), noErr);
    std::string text;
    FormatAsciiLibrary(gOpenSymbolLibrary, {version, kAsciiModelsAsWords}, &text);
    CloseSymbolLibrary();
    return text;
  }

  testing_platform::ScratchFolder scratch_;
  testing_platform::ScriptedPresenter presenter_;
  testing_platform::ScriptedFiles files_{&presenter_};
  std::string previous_;
};

TEST_F(AsciiLibrary, VersionTextsAndOutputNames) {
  EXPECT_EQ(AsciiVersionText(816), "03.30");
  EXPECT_EQ(AsciiVersionText(832), "03.40");
  EXPECT_EQ(AsciiVersionText(864), "03.60");
  EXPECT_EQ(AsciiVersionText(900), "03.60");
  EXPECT_EQ(AsciiOutputName("Logic.3.slb"), "Logic.ASC");
  EXPECT_EQ(AsciiOutputName("Logic.SLB.9.2"), "Logic.SLB.ASC");  // the suffixes go in turn, .9 before .2 is gone
  EXPECT_EQ(AsciiLibraryBaseName("parts.ascii"), "parts");
  EXPECT_EQ(AsciiLibraryBaseName("parts.asc"), "parts");
}

// Each target's hand-written file reads into a library and writes back the
// same bytes; the editor's reader opens the library and finds what was written.
TEST_F(AsciiLibrary, EachTargetReadsIntoALibraryAndWritesBackTheSameText) {
  for (int32_t version : {kAsciiVersion33, kAsciiVersion34, kAsciiVersion36}) {
    SCOPED_TRACE(version);
    const std::string name = "out" + std::to_string(version) + ".SLB";
    files_.SaveFile(scratch_.File(name)).ExpectPrompt("Save library as:");
    const std::string golden = LibraryText(version, 1);
    AsciiLibraryImportResult result = Read(golden);
    ASSERT_EQ(result.errorCode, 0) << result.errorLine << ": " << result.errorLineText;
    ASSERT_EQ(result.libraries.size(), 1u);
    EXPECT_EQ(files_.FileDialogs().back().request.name, "in.1.SLB");

    PlbHeader header{};
    std::vector<SymbolLibraryEntry> entries;
    FSSpec spec = Spec(name);
    ASSERT_EQ(ReadSymbolLibraryFile(&spec, &header, &entries), noErr);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].stored.classId, 7u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(entries[0].stored.name + 1), entries[0].stored.name[0]),
              "NAND\"2");
    ASSERT_EQ(OpenSymbolLibrary(&spec), noErr);
    LibrarySymbolRecord symbol{};
    ASSERT_EQ(ReadLibrarySymbol(gOpenSymbolLibrary, 1, &symbol), noErr) << LibraryDamageReason();
    EXPECT_EQ(symbol.pinNumbering, 1);
    ASSERT_NE(symbol.modelText, 0u);
    EXPECT_EQ(std::string(HandleData(symbol.modelText), size_t(GetHandleSize(symbol.modelText))), "ABC");
    ASSERT_NE(symbol.modelCode, 0u);
    EXPECT_EQ(std::string(HandleData(symbol.modelCode), size_t(GetHandleSize(symbol.modelCode))),
              std::string("\x01\x02", 2));
    EXPECT_EQ(symbol.staticCount, 8);
    DisposeLibrarySymbol(&symbol);
    CloseSymbolLibrary();

    EXPECT_EQ(Written(name, version), golden);
  }
}

// Written for an older target, the newer forms drop out.
TEST_F(AsciiLibrary, AnOlderTargetLeavesOutPlatformDashesAndAttributes) {
  files_.SaveFile(scratch_.File("lib.SLB"));
  ASSERT_EQ(Read(LibraryText(kAsciiVersion36, 1)).errorCode, 0);
  EXPECT_EQ(Written("lib.SLB", kAsciiVersion33), LibraryText(kAsciiVersion33, 1));
}

TEST_F(AsciiLibrary, AnEmptyLibraryIsItsHeaderAndEnd) {
  FSSpec spec = Spec("empty.SLB");
  ASSERT_EQ(CreateSymbolLibraryFile(&spec, nullptr), noErr);
  EXPECT_EQ(Written("empty.SLB", kAsciiVersion36), LibraryText(kAsciiVersion36, 0));
}

// A library of one test symbol carrying a model, saved with the library code.
void SaveSymbolWithModel(const FSSpec& spec, const std::string& text, const std::string& code) {
  ASSERT_EQ(CreateSymbolLibraryFile(&spec, nullptr), noErr);
  ASSERT_EQ(OpenSymbolLibrary(&spec), noErr);
  LibrarySymbolRecord symbol = sheet_fixture::BuildTestSymbol("MODEL", 1, 9);
  symbol.modelText = NewHandle(int32_t(text.size()));
  std::memcpy(HandleData(symbol.modelText), text.data(), text.size());
  symbol.modelCode = NewHandle(int32_t(code.size()));
  std::memcpy(HandleData(symbol.modelCode), code.data(), code.size());
  SymbolSaveState state;
  EXPECT_EQ(SaveLibrarySymbol(&symbol, &state, nullptr), noErr);
  DisposeLibrarySymbol(&symbol);
  CloseSymbolLibrary();
}

// Words wrap once the column passes 75 (the comma stays behind); an odd
// block 1 is padded with a zero byte that reading takes off again.
TEST_F(AsciiLibrary, ModelWordsWrapPast75AndReadBackWhole) {
  FSSpec spec = Spec("model.SLB");
  SaveSymbolWithModel(spec, std::string(39, 'A'), "\x01\x02\x03");
  const std::string text = Written("model.SLB", kAsciiVersion36);
  std::string first = "          $4141";
  for (int i = 0; i < 10; ++i) first += ",$4141";
  std::string second = "          $4141";
  for (int i = 0; i < 7; ++i) second += ",$4141";
  const std::string expected = "       LOGIC\r\n" + first + ",\r\n" + second + ",$4100;\r\n          $0201\r\n";
  EXPECT_NE(text.find(expected), std::string::npos) << text;

  files_.SaveFile(scratch_.File("back.SLB"));
  ASSERT_EQ(Read(text).errorCode, 0);
  FSSpec back = Spec("back.SLB");
  ASSERT_EQ(OpenSymbolLibrary(&back), noErr);
  LibrarySymbolRecord symbol{};
  ASSERT_EQ(ReadLibrarySymbol(gOpenSymbolLibrary, 1, &symbol), noErr);
  EXPECT_EQ(std::string(HandleData(symbol.modelText), size_t(GetHandleSize(symbol.modelText))), std::string(39, 'A'));
  // Only the whole words of block 2 are written.
  EXPECT_EQ(std::string(HandleData(symbol.modelCode), size_t(GetHandleSize(symbol.modelCode))), "\x01\x02");
  DisposeLibrarySymbol(&symbol);
}

// "Editabe text only": the text as stored between LOGICTEXT: and its end
// word; read back it ends in one CR; "Don't save models" writes neither.
TEST_F(AsciiLibrary, ModelTextOnlyAndNoModels) {
  FSSpec spec = Spec("model.SLB");
  SaveSymbolWithModel(spec, "R1 1 2\r.END", "\x01\x02");
  ASSERT_EQ(OpenSymbolLibrary(&spec), noErr);
  std::string textOnly, none;
  FormatAsciiLibrary(gOpenSymbolLibrary, {kAsciiVersion36, kAsciiModelTextOnly}, &textOnly);
  FormatAsciiLibrary(gOpenSymbolLibrary, {kAsciiVersion36, kAsciiNoModels}, &none);
  CloseSymbolLibrary();
  EXPECT_NE(textOnly.find("       LOGICTEXT:R1 1 2\r.END\r\n_END_LOGIC_TEXT_\r\n"), std::string::npos) << textOnly;
  EXPECT_EQ(none.find("LOGIC"), std::string::npos);

  files_.SaveFile(scratch_.File("back.SLB"));
  ASSERT_EQ(Read(textOnly).errorCode, 0);
  FSSpec back = Spec("back.SLB");
  ASSERT_EQ(OpenSymbolLibrary(&back), noErr);
  LibrarySymbolRecord symbol{};
  ASSERT_EQ(ReadLibrarySymbol(gOpenSymbolLibrary, 1, &symbol), noErr);
  EXPECT_EQ(std::string(HandleData(symbol.modelText), size_t(GetHandleSize(symbol.modelText))), "R1 1 2\r.END\r");
  EXPECT_EQ(symbol.modelCode, 0u);
  DisposeLibrarySymbol(&symbol);
}

TEST_F(AsciiLibrary, The129thNodeOfAnItemIsRefused) {
  std::string text = "*QUORL_VODEVAVORE *LIBRARY *VERSION 03.60 *UNITS 72\r\n*ITEM \"MANY\"\r\n";
  for (int i = 0; i < 129; ++i) text += "NODE [0," + std::to_string(i) + "] [-9," + std::to_string(i) + "]\r\n";
  text += "*END\r\n";
  AsciiLibraryImportResult result = Read(text);
  EXPECT_EQ(result.errorCode, kAsciiImportTooManyPins);
  EXPECT_EQ(AsciiImportErrorText(result.errorCode), "This symbol already has 128 pins; no more pins can be added.");
  EXPECT_TRUE(result.libraries.empty());
}

TEST_F(AsciiLibrary, DamagedFilesStopWithTheirMessage) {
  struct Case {
    const char* what;
    std::string text;
    int32_t code;
  };
  const std::string head = "*QUORL_VODEVAVORE *LIBRARY *VERSION 03.60 ";
  const Case cases[] = {
      {"units of zero", head + "*UNITS 0 *END", kAsciiImportBadUnits},
      {"a schematic database", "*QUORL_VODEVAVORE *VERSION 03.60 *UNITS 72 *END", kAsciiImportWrongFileKind},
      {"the _DS header", "*QUORL_VODEVAVORE_DS *LIBRARY *VERSION 03.60 *UNITS 72 *END", kAsciiImportWrongFileKind},
      {"an undefined style",
       head + "*UNITS 72 *ITEM \"X\" STYLE (1) \"Arial\" RECT [0,0,9,9] TEXT [0,0] STYLE=3 \"t\" *END",
       kAsciiImportUndefinedStyle},
      {"a word not known", head + "*UNITS 72 *ITEM \"X\" BLOB *END", -3},
      {"no end", head + "*UNITS 72", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Read(c.text).errorCode, c.code);
  }
}

// Every prefix of a valid file stops cleanly and asks for no library.
TEST_F(AsciiLibrary, EveryTruncationIsRefusedCleanly) {
  const std::string text = LibraryText(kAsciiVersion36, 1);
  const size_t end = text.rfind("*END");
  for (size_t cut = 0; cut < end; cut += 7) {
    AsciiLibraryImportResult result = Read(text.substr(0, cut));
    EXPECT_NE(result.errorCode, 0) << cut;
  }
}

// 300 items make two libraries, 255 and 45, proposed as in.1.SLB and in.2.SLB.
TEST_F(AsciiLibrary, ItemsPast255GoToTheNextLibrary) {
  files_.SaveFile(scratch_.File("in.1.SLB"));
  files_.SaveFile(scratch_.File("in.2.SLB"));
  AsciiLibraryImportResult result = Read(LibraryText(kAsciiVersion36, 300));
  ASSERT_EQ(result.errorCode, 0);
  ASSERT_EQ(files_.FileDialogs().size(), 2u);
  EXPECT_EQ(files_.FileDialogs()[1].request.name, "in.2.SLB");
  // The progress dialog showed the file and, at the end, the last item built.
  const testing_platform::ShownDialog* progress = presenter_.LastDialog(kAsciiProgressDialogId);
  ASSERT_TRUE(progress);
  EXPECT_TRUE(progress->modeless);
  EXPECT_EQ(progress->passes, 300) << "one pass an item";
  EXPECT_EQ(progress->Text(3), "in.ASC");
  EXPECT_EQ(progress->Text(4).rfind("Processing:  ", 0), 0u) << progress->Text(4);
  for (auto [name, count] : {std::pair{"in.1.SLB", 255u}, std::pair{"in.2.SLB", 45u}}) {
    PlbHeader header{};
    std::vector<SymbolLibraryEntry> entries;
    FSSpec spec = Spec(name);
    ASSERT_EQ(ReadSymbolLibraryFile(&spec, &header, &entries), noErr);
    EXPECT_EQ(entries.size(), count) << name;
  }
}

// Read from a file, the progress dialog's bar follows the read position: it
// never goes back, moves on while the file is read and is full by its last
// item's pass of a file it has read to its end.
TEST_F(AsciiLibrary, TheProgressBarFollowsTheFileBeingRead) {
  const std::string text = LibraryText(kAsciiVersion36, 300);
  WriteWholeFile(scratch_.File("big.ASC"), text);
  files_.SaveFile(scratch_.File("big.1.SLB"));
  files_.SaveFile(scratch_.File("big.2.SLB"));
  std::vector<int> filled;  // the bar's filled pixels at each pass
  auto measure = [&filled](DialogRef d) {
    for (const DialogItem& item : GetDialogLayout(d).items) {
      if (item.number != 1) continue;
      ASSERT_TRUE(item.picture) << "the bar is drawn";
      const QImage& image = *item.picture;
      int count = 0;
      for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, image.height() / 2) != QColor(Qt::white)) ++count;
      filled.push_back(count);
    }
  };
  testing_platform::DialogScript& script = presenter_.ExpectDialog(kAsciiProgressDialogId).Inspect(measure);
  for (int pass = 1; pass < 300; ++pass) script.Wait().Inspect(measure);
  FSSpec input = Spec("big.ASC");
  ImportAsciiLibrary(&input);
  ASSERT_EQ(filled.size(), 300u);
  for (size_t i = 1; i < filled.size(); ++i) EXPECT_GE(filled[i], filled[i - 1]) << i;
  EXPECT_LT(filled.front(), filled.back()) << "the bar moved on";
  const testing_platform::ShownDialog* progress = presenter_.LastDialog(kAsciiProgressDialogId);
  ASSERT_TRUE(progress);
  EXPECT_EQ(progress->Text(3), "big.ASC");
}

TEST_F(AsciiLibrary, CancellingTheLibraryPromptEndsTheRunQuietly) {
  files_.CancelFileDialog();
  AsciiLibraryImportResult result = Read(LibraryText(kAsciiVersion36, 2));
  EXPECT_EQ(result.errorCode, 21);
  EXPECT_TRUE(result.libraries.empty());
}

// A write that fails at any point leaves the library that was there.
TEST_F(AsciiLibrary, AFailingWriteLeavesEveryFileWhole) {
  const std::string old = "the old contents";
  for (int32_t after = 0;; ++after) {
    SCOPED_TRACE(after);
    WriteWholeFile(scratch_.File("lib.SLB"), old);
    files_.SaveFile(scratch_.File("lib.SLB"));
    platform_testing_hooks::SetFailingWrite(after, false);
    AsciiLibraryImportResult result = Read(LibraryText(kAsciiVersion36, 3));
    platform_testing_hooks::SetFailingWrite(-1, false);
    if (result.errorCode == 0) {
      FSSpec spec = Spec("lib.SLB");
      PlbHeader header{};
      std::vector<SymbolLibraryEntry> entries;
      ASSERT_EQ(ReadSymbolLibraryFile(&spec, &header, &entries), noErr);
      EXPECT_EQ(entries.size(), 3u);
      break;
    }
    EXPECT_EQ(result.errorCode, 21);
    EXPECT_EQ(ReadWholeFile(scratch_.File("lib.SLB")), old);
    ASSERT_LT(after, 50);
  }
  // The ASCII output: a failed write leaves the old file.
  for (int32_t after = 0; after < 3; ++after) {
    WriteWholeFile(scratch_.File("out.ASC"), old);
    FSSpec lib = Spec("lib.SLB");
    ASSERT_EQ(OpenSymbolLibrary(&lib), noErr);
    platform_testing_hooks::SetFailingWrite(after, false);
    FSSpec out = Spec("out.ASC");
    OSErr err = WriteAsciiLibrary(&out, {});
    platform_testing_hooks::SetFailingWrite(-1, false);
    CloseSymbolLibrary();
    if (err == noErr) {
      EXPECT_EQ(ReadWholeFile(scratch_.File("out.ASC")), LibraryText(kAsciiVersion36, 3));
      break;
    }
    EXPECT_EQ(ReadWholeFile(scratch_.File("out.ASC")), old);
  }
}

}  // namespace
