// The schematic editor's preferences: the defaults of a first start, values
// out of range put back to their defaults, an older shorter record, only the
// dirty records rewritten (others the editor does not own kept), and the
// remembered folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kit/DataStream.h"
#include "platform/core/Memory.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/reports/ReportFormat.h"
#include "schematic/editor/settings/SchematicPrefs.h"
#include "tests/schematic/editor/EditorTestSupport.h"
#include "tests/support/RecordFileChecks.h"

namespace {

using record_file_checks::RecordIds;

// Checks what the schematic preferences hold after they have gone through their record file. A
// case changes the globals or puts a record into the file with StoreRecord, lets
// LoadSchematicPreferences read it back, and then looks at gSchematicPrefs, gSheetPlotterSettings,
// gReportFormat or the ids in the file. A change made straight in the globals needs
// MarkPreferencesDirty before the save. The range checks also run directly on copies of the
// default records, and the folder counts on a block in memory, without any file.
std::string Prefix(const uint8_t* prefix) { return std::string(prefix + 1, prefix + 1 + prefix[0]); }

// The records of a new file: the editor's own, then the 19 built-in net symbols.
std::vector<uint8_t> NewFileRecords() {
  // The order matters, because the cases compare the ids as a sequence. These 6 and the 19 symbols
  // make 25 records.
  std::vector<uint8_t> ids{1, 9, 2, 3, 5, 8};
  ids.insert(ids.end(), 19, kPrefsNetSymbolRecordId);
  return ids;
}

// Starts from a file written by the test: the preferences are loaded again.
class SchematicPrefsTest : public EditorTest {
 protected:
  void TearDown() override {
    // The file the case wrote goes with it: a later case of any fixture starts
    // from the defaults (with the built-in net symbols), whatever ran before.
    const std::string path = FSSpecPath(PrefsSpec());
    EditorTest::TearDown();
    // Removed only after the base class is done, so a save made during its TearDown could not
    // bring the file back.
    std::remove(path.c_str());
  }
  FSSpec PrefsSpec() const {
    FSSpec spec{};
    GetPrefsFileSpec(&spec);
    return spec;
  }
  // The result is ignored, so it does no harm if there is no file yet.
  void DeleteFile() { std::remove(FSSpecPath(PrefsSpec()).c_str()); }
  // The file with record id replaced by the bytes, written now.
  void StoreRecord(uint8_t id, const void* bytes, int32_t size) {
    ReplacePreferenceRecord(&gSchematicPrefsFile, id, bytes, size);
    // The new record reaches the file here. The case must still call LoadSchematicPreferences to
    // see it in the globals.
    ASSERT_EQ(WritePreferencesImage(&gSchematicPrefsFile), noErr);
  }
  // A save followed by a load stands in for quitting and starting again. Changes not marked dirty
  // are not part of the save.
  void Restart() {
    SaveSchematicPreferences();
    LoadSchematicPreferences();
  }
};

TEST_F(SchematicPrefsTest, AFirstStartMakesTheFileWithTheDefaults) {
  // With an existing file the load would give the stored values instead of the defaults.
  DeleteFile();
  LoadSchematicPreferences();
  const SchematicPrefsRecord& p = *gSchematicPrefs;
  EXPECT_EQ(p.drawingOptions, kColorDrawing);
  EXPECT_EQ(p.namingOptions, kAutoNetNames | kAutoRefDes | kUniquePastedRefDes);
  EXPECT_EQ(p.textHideScale, 50);
  EXPECT_EQ(p.tabSize, 4);
  EXPECT_EQ(Prefix(p.documentSettings.netNamePrefix), "N:");
  EXPECT_EQ(Prefix(p.documentSettings.refDesPrefix), "#");
  EXPECT_EQ(p.mainWindowMaximized, 1);
  EXPECT_EQ(p.paletteTools[1], 11);
  EXPECT_EQ(p.pinNumberOffsets[0].y, -14);
  EXPECT_EQ(p.colors[6], 0x09808080u);
  EXPECT_EQ(gSheetPlotterSettings.scale, 93);
  // Only in the user's configuration folder, and with every record the
  // editor writes.
  EXPECT_NE(FSSpecPath(PrefsSpec()).find("/.config/"), std::string::npos);
  EXPECT_EQ(RecordIds(PrefsSpec()), NewFileRecords());
}

TEST_F(SchematicPrefsTest, ADamagedFileIsPutAsideAndTheDefaultsWrittenAnew) {
  const std::string path = FSSpecPath(PrefsSpec());
  SaveSchematicPreferences();
  // A copy left by an earlier run would hide a load that puts nothing aside.
  std::remove((path + ".damaged").c_str());
  const std::string junk = "these are not the preferences";
  testing_platform::WriteWholeFile(path, junk);
  LoadSchematicPreferences();
  // The unreadable file is kept byte for byte under the other name, while a complete new one takes
  // its place.
  EXPECT_EQ(testing_platform::ReadWholeFile(path + ".damaged"), junk);
  EXPECT_EQ(RecordIds(PrefsSpec()), NewFileRecords());
  EXPECT_EQ(gSchematicPrefs->tabSize, 4);
  // The person must be told about the reset; the wording is left open.
  EXPECT_FALSE(presenter_.Messages().empty());
  std::remove((path + ".damaged").c_str());
}

TEST_F(SchematicPrefsTest, EveryCutOfTheFileReadsAsItsRecordsOrTheDefaults) {
  const std::string path = FSSpecPath(PrefsSpec());
  // 12 differs from the default of 4, so the value read later tells whether it came from the
  // record or from the defaults.
  gSchematicPrefs->tabSize = 12;
  MarkPreferencesDirty(kPrefsEveryBit);
  SaveSchematicPreferences();
  const std::string whole = testing_platform::ReadWholeFile(path);
  // Cuts spread over the file (the fuzz target tries every one).
  for (size_t cut = 0; cut < whole.size(); cut += 53) {
    SCOPED_TRACE(cut);
    // The first round writes an empty file, the next ones the first 53, 106, 159 bytes and so on.
    testing_platform::WriteWholeFile(path, whole.substr(0, cut));
    LoadSchematicPreferences();
    // The check corrects the record it is given, so it works on a copy and leaves the loaded
    // values as they are for the next line.
    SchematicPrefsRecord record = *gSchematicPrefs;
    EXPECT_FALSE(ValidatePrefsRecord(&record));
    // Either the record was read whole or it was not used. Another number would mean a value taken
    // from a half-read record.
    EXPECT_TRUE(gSchematicPrefs->tabSize == 4 || gSchematicPrefs->tabSize == 12);
    // A copy put aside in this round must not be left for the next one.
    std::remove((path + ".damaged").c_str());
  }
}

// One value to spoil. spoil changes a single field of a default record, and sameAsDefault compares
// that field alone, so a failure points at one range check.
struct RecordCase {
  const char* name;
  std::function<void(SchematicPrefsRecord&)> spoil;
  std::function<bool(const SchematicPrefsRecord&, const SchematicPrefsRecord&)> sameAsDefault;
};

TEST_F(SchematicPrefsTest, ValuesOfTheRecordOutsideTheirRangeTakeTheirDefaults) {
  // Most of these values lie just outside a limit, and the next test takes the last good value:
  // tab size 33 is refused and 32 kept, tool 54 refused and 53 kept on page 4, offsets of 64
  // refused and 63 kept. Palette tools have a range for each page, so 38 is wrong on page 2
  // although it is a number of another page.
  const RecordCase cases[] = {
      {"palette tool of page 0", [](auto& r) { r.paletteTools[0] = 9; },
       [](auto& r, auto& d) { return r.paletteTools[0] == d.paletteTools[0]; }},
      {"palette tool of page 2 from page 3", [](auto& r) { r.paletteTools[2] = 38; },
       [](auto& r, auto& d) { return r.paletteTools[2] == d.paletteTools[2]; }},
      {"palette tool of page 4 past the last", [](auto& r) { r.paletteTools[4] = 54; },
       [](auto& r, auto& d) { return r.paletteTools[4] == d.paletteTools[4]; }},
      {"negative palette tool", [](auto& r) { r.paletteTools[1] = -1; },
       [](auto& r, auto& d) { return r.paletteTools[1] == d.paletteTools[1]; }},
      {"tab size 0", [](auto& r) { r.tabSize = 0; }, [](auto& r, auto& d) { return r.tabSize == d.tabSize; }},
      {"tab size 33", [](auto& r) { r.tabSize = 33; }, [](auto& r, auto& d) { return r.tabSize == d.tabSize; }},
      {"text-hide scale 101", [](auto& r) { r.textHideScale = 101; },
       [](auto& r, auto& d) { return r.textHideScale == d.textHideScale; }},
      {"text-hide scale -1", [](auto& r) { r.textHideScale = -1; },
       [](auto& r, auto& d) { return r.textHideScale == d.textHideScale; }},
      {"net-name prefix of 8", [](auto& r) { r.documentSettings.netNamePrefix[0] = 8; },
       [](auto& r, auto& d) {
         // The field is compared over 8 bytes, the length byte and room for 7 characters. That is
         // why a length of 8 is the first one refused.
         return std::memcmp(r.documentSettings.netNamePrefix, d.documentSettings.netNamePrefix, 8) == 0;
       }},
      {"designator prefix of 255", [](auto& r) { r.documentSettings.refDesPrefix[0] = 255; },
       [](auto& r, auto& d) {
         // 255 is the largest length byte. Read as a signed number it would be -1 and pass a check
         // that looks only at the upper limit.
         return std::memcmp(r.documentSettings.refDesPrefix, d.documentSettings.refDesPrefix, 8) == 0;
       }},
      {"pin number offset x 64", [](auto& r) { r.pinNumberOffsets[1].x = 64; },
       [](auto& r, auto& d) { return r.pinNumberOffsets[1].x == d.pinNumberOffsets[1].x; }},
      {"pin label offset y -64", [](auto& r) { r.pinLabelOffsets[3].y = -64; },
       [](auto& r, auto& d) { return r.pinLabelOffsets[3].y == d.pinLabelOffsets[3].y; }},
      {"report output scale 5", [](auto& r) { r.reportOutputScale = 5; },
       [](auto& r, auto& d) { return r.reportOutputScale == d.reportOutputScale; }},
      {"maximised byte 2", [](auto& r) { r.mainWindowMaximized = 2; },
       [](auto& r, auto& d) { return r.mainWindowMaximized == d.mainWindowMaximized; }},
  };
  SchematicPrefsRecord defaults;
  DefaultPrefsRecord(&defaults);
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh copy, so a value spoiled by one case cannot make the next one
    // pass.
    SchematicPrefsRecord record = defaults;
    c.spoil(record);
    // True means that something had to be corrected; a record that was already in order gives
    // false.
    EXPECT_TRUE(ValidatePrefsRecord(&record));
    EXPECT_TRUE(c.sameAsDefault(record, defaults));
  }
}

TEST_F(SchematicPrefsTest, ValuesAtTheEdgesOfTheirRangesStay) {
  SchematicPrefsRecord record;
  DefaultPrefsRecord(&record);
  record.paletteTools[0] = 13;
  record.paletteTools[1] = 2;
  record.paletteTools[4] = 53;
  record.tabSize = 32;
  record.textHideScale = 0;
  // Only the length byte changes. The characters behind it stay those of the default.
  record.documentSettings.netNamePrefix[0] = 7;
  record.pinNumberOffsets[0] = {-63, 63};
  // 5 is refused in the test above although it lies between the default of 0 and this 1000, so the
  // accepted values are not one unbroken run.
  record.reportOutputScale = 1000;
  const SchematicPrefsRecord before = record;
  EXPECT_FALSE(ValidatePrefsRecord(&record));
  // The whole record is compared, so a field changed without being reported by the return value
  // would show as well.
  EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
}

// The same scheme as RecordCase, for the plotter settings, which have a record and a check of
// their own.
struct PlotterCase {
  const char* name;
  std::function<void(SheetPlotterSettings&)> spoil;
  std::function<bool(const SheetPlotterSettings&, const SheetPlotterSettings&)> sameAsDefault;
};

TEST_F(SchematicPrefsTest, PlotterValuesOutsideTheirRangeTakeTheirDefaults) {
  // The limits show in pairs with the edge values below: model 4 is refused and 3 kept, paper 5
  // refused and 4 kept, pen 9 refused and 8 kept.
  const PlotterCase cases[] = {
      {"scale 0", [](auto& s) { s.scale = 0; }, [](auto& s, auto& d) { return s.scale == d.scale; }},
      {"scale 101", [](auto& s) { s.scale = 101; }, [](auto& s, auto& d) { return s.scale == d.scale; }},
      {"model 4", [](auto& s) { s.model = 4; }, [](auto& s, auto& d) { return s.model == d.model; }},
      {"model -1", [](auto& s) { s.model = -1; }, [](auto& s, auto& d) { return s.model == d.model; }},
      {"paper 5", [](auto& s) { s.paper = 5; }, [](auto& s, auto& d) { return s.paper == d.paper; }},
      {"scale mode 2", [](auto& s) { s.scaleMode = 2; }, [](auto& s, auto& d) { return s.scaleMode == d.scaleMode; }},
      {"speed 4", [](auto& s) { s.speed = 4; }, [](auto& s, auto& d) { return s.speed == d.speed; }},
      {"Y margin", [](auto& s) { s.yMargin = 1000000; }, [](auto& s, auto& d) { return s.yMargin == d.yMargin; }},
      {"pen 9", [](auto& s) { s.pens[2] = 9; }, [](auto& s, auto& d) { return s.pens[2] == d.pens[2]; }},
      {"pen changes 2", [](auto& s) { s.penChanges = 2; },
       [](auto& s, auto& d) { return s.penChanges == d.penChanges; }},
  };
  SheetPlotterSettings defaults;
  DefaultPlotterSettings(&defaults);
  for (const PlotterCase& c : cases) {
    SCOPED_TRACE(c.name);
    SheetPlotterSettings settings = defaults;
    c.spoil(settings);
    EXPECT_TRUE(ValidatePlotterSettings(&settings));
    EXPECT_TRUE(c.sameAsDefault(settings, defaults));
  }
  // All edge values go into one copy, so a single false answers for them together. Pen 0 is among
  // the accepted values.
  SheetPlotterSettings edge = defaults;
  edge.scale = 25;
  edge.pens[0] = 0;
  edge.pens[1] = 8;
  edge.model = 3;
  edge.paper = 4;
  EXPECT_FALSE(ValidatePlotterSettings(&edge));
}

TEST_F(SchematicPrefsTest, BadValuesInTheFileAreReadAsTheirDefaults) {
  SchematicPrefsRecord record = *gSchematicPrefs;
  // A bad value next to a good one: 99 must fall back to 4 while the 7 below is kept. This shows
  // that the reset is made field by field and does not throw away the whole record.
  record.tabSize = 99;
  record.textHideScale = 7;
  StoreRecord(kPrefsRecordId, &record, sizeof record);
  SheetPlotterSettings plotter = gSheetPlotterSettings;
  plotter.scale = 0;
  // Speed plays the same part here: it must stay 2 while the scale of 0 becomes 93.
  plotter.speed = 2;
  StoreRecord(kPrefsPlotterRecordId, &plotter, sizeof plotter);
  LoadSchematicPreferences();
  EXPECT_EQ(gSchematicPrefs->tabSize, 4);
  EXPECT_EQ(gSchematicPrefs->textHideScale, 7);
  EXPECT_EQ(gSheetPlotterSettings.scale, 93);
  EXPECT_EQ(gSheetPlotterSettings.speed, 2);
}

// New preferences make pasted designators unique; a file that stores the
// option off keeps it off (and one storing it on, on).
TEST_F(SchematicPrefsTest, TheStoredUniquePastedDesignatorsOptionOutlivesItsDefault) {
  // Both values leave out kAutoRefDes, which the defaults include, so neither can be mistaken for
  // the default options.
  for (uint16_t naming : {uint16_t(kAutoNetNames), uint16_t(kAutoNetNames | kUniquePastedRefDes)}) {
    SCOPED_TRACE(naming);
    SchematicPrefsRecord record = *gSchematicPrefs;
    record.namingOptions = naming;
    StoreRecord(kPrefsRecordId, &record, sizeof record);
    LoadSchematicPreferences();
    EXPECT_EQ(gSchematicPrefs->namingOptions, naming);
    // Nothing has been marked as changed, so the stored option must come through this save and
    // second load as it was.
    Restart();
    EXPECT_EQ(gSchematicPrefs->namingOptions, naming);
  }
}

TEST_F(SchematicPrefsTest, AShorterStoredRecordLeavesTheRestAtTheDefaults) {
  SchematicPrefsRecord record = *gSchematicPrefs;
  record.tabSize = 8;
  record.mainWindowMaximized = 0;  // beyond the first 350 bytes: not stored
  // This field also lies beyond the stored part, so its default of 0 is expected back and not 200.
  record.reportOutputScale = 200;
  // The size passed here cuts the record. tabSize lies within the 350 bytes and is read back as 8.
  StoreRecord(kPrefsRecordId, &record, 350);
  LoadSchematicPreferences();
  EXPECT_EQ(gSchematicPrefs->tabSize, 8);
  EXPECT_EQ(gSchematicPrefs->mainWindowMaximized, 1);
  EXPECT_EQ(gSchematicPrefs->reportOutputScale, 0);
}

TEST_F(SchematicPrefsTest, ChangingOnlyAFolderRewritesOnlyTheFoldersRecord) {
  DeleteFile();
  LoadSchematicPreferences();
  const std::vector<uint8_t> before = RecordIds(PrefsSpec());
  // No call to MarkPreferencesDirty follows, so setting a folder has to mark the folders' record
  // by itself.
  SetDialogFolder(kSchematicFilesFolder, scratch_.Path(), 2);
  SaveSchematicPreferences();
  // A rewritten record is written anew at the end before the old one is freed.
  std::vector<uint8_t> expected;
  // Builds the expected order by taking the folders' id out and adding it at the end. If 9 were
  // the rewritten one, 1, 9, 2 would become 1, 2, 9.
  for (uint8_t id : before)
    if (id != kPrefsFoldersRecordId) expected.push_back(id);
  expected.push_back(kPrefsFoldersRecordId);
  // Comparing the order also covers the other records: one rewritten without need would have moved
  // to the end too.
  EXPECT_EQ(RecordIds(PrefsSpec()), expected);
  // And the next start remembers the folder.
  SetDialogFolder(kSchematicFilesFolder, "", 1);
  // Loaded without a save in between, so the folder can only come back from the file and not from
  // memory.
  LoadSchematicPreferences();
  std::string folder;
  GetDialogFolder(kSchematicFilesFolder, &folder, nullptr);
  EXPECT_EQ(folder, scratch_.Path());
  // Nothing changed: nothing is written.
  const std::string bytes = testing_platform::ReadWholeFile(FSSpecPath(PrefsSpec()));
  SaveSchematicPreferences();
  EXPECT_EQ(testing_platform::ReadWholeFile(FSSpecPath(PrefsSpec())), bytes);
}

TEST_F(SchematicPrefsTest, RecordsTheEditorDoesNotWriteOutliveASave) {
  const char format[] = "a compiled report format";
  // Neither record stored here has real contents. The case asks only whether their ids are still
  // in the file after a save with every bit marked.
  StoreRecord(kPrefsReportFormatRecordId, format, sizeof format);
  StoreRecord(kPrefsNetSymbolRecordId, format, 4);
  LoadSchematicPreferences();
  gSchematicPrefs->tabSize = 6;
  MarkPreferencesDirty(kPrefsEveryBit);
  SaveSchematicPreferences();
  const std::vector<uint8_t> ids = RecordIds(PrefsSpec());
  EXPECT_NE(std::find(ids.begin(), ids.end(), kPrefsReportFormatRecordId), ids.end());
  EXPECT_NE(std::find(ids.begin(), ids.end(), kPrefsNetSymbolRecordId), ids.end());
  LoadSchematicPreferences();
  // The same save must also have carried the editor's own change.
  EXPECT_EQ(gSchematicPrefs->tabSize, 6);
}

// The folders' record as stored: a count, then per slot a byte count and
// that many bytes.
Handle FoldersRecord(int16_t count, const std::vector<int32_t>& sizes, int32_t bytesGiven) {
  // The block starts empty and is filled through the stream. The caller has to dispose of it.
  Handle block = NewHandle(0);
  StreamRef stream = nullptr;
  EXPECT_EQ(OpenStream(kStreamBlock, int32_t(block), &stream), noErr);
  WriteStreamWord(stream, count);
  for (int32_t size : sizes) {
    WriteStreamLong(stream, size);
    // The announced size and the bytes that follow may differ on purpose. A size of 5000 with 3
    // bytes given writes 5000 and then only 3 bytes; a size of -7 writes no bytes, as the lower
    // limit of 0 keeps the string length valid.
    const std::string bytes(size_t(std::max(0, std::min(size, bytesGiven))), 'x');
    WriteStream(stream, bytes.data(), int32_t(bytes.size()));
  }
  CloseStream(stream);
  return block;
}

TEST_F(SchematicPrefsTest, AFoldersRecordWithBadCountsLeavesTheSlotsWithoutFolders) {
  struct Case {
    const char* name;
    int16_t count;
    std::vector<int32_t> sizes;
    int32_t bytesGiven;
  };
  // The first case announces 9 slots and has an entry for each. The others announce 4 but supply
  // one entry or none, so a reader that trusts the count would run past the end of the record.
  const Case cases[] = {
      {"more slots than four", 9, {-1, -1, -1, -1, -1, -1, -1, -1, -1}, 0},
      {"a byte count past the record", 4, {5000}, 3},
      {"a negative byte count", 4, {-7}, 0},
      {"a count without slots", 4, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Handle record = FoldersRecord(c.count, c.sizes, c.bytesGiven);
    LoadDialogFolders(record);
    // The loader does not take over the block, so it is disposed of here.
    DisposeHandle(record);
    // Every slot is checked, not only the one with the bad entry, because one bad count must leave
    // none of them with a folder.
    for (int16_t slot = 0; slot < kDialogFolderSlots; ++slot) {
      std::string folder;
      GetDialogFolder(slot, &folder, nullptr);
      EXPECT_EQ(folder, "") << slot;
    }
  }
}

}  // namespace

namespace {

// Copies the block into a string that stays valid after the handle is disposed of. The length
// comes from the handle, so zero bytes are kept, and a null handle gives an empty string.
std::string StoredBytes(Handle h) { return h ? std::string(HandleData(h), size_t(GetHandleSize(h))) : std::string(); }

TEST_F(SchematicPrefsTest, TheCompiledReportFormatOutlivesARestartAndADamagedOneIsDropped) {
  DeleteFile();
  LoadSchematicPreferences();
  testing_platform::WriteWholeFile(scratch_.File("Parts.FRM"), "_PARTLIST\n_PART\n{REFDES}^TB{VALUE}^CR\n");
  FSSpec spec;
  ASSERT_EQ(FSMakeFSSpecFromPath(scratch_.File("Parts.FRM"), &spec), noErr);
  ReportFormat compiled{};
  ASSERT_EQ(LoadReportFormat(&spec, &compiled), noErr);
  ASSERT_NE(compiled.sections, 0u);
  DisposeReportFormat(&gReportFormat);
  // The assignment passes on the handles inside, so compiled must not be disposed of as well. The
  // old format was released first because its handles are overwritten here.
  gReportFormat = compiled;
  // The saved form serves as the reference: the restart builds new blocks, so the handles
  // themselves cannot be compared.
  Handle before = SaveReportFormatToPrefs(gReportFormat);
  MarkPreferencesDirty(kPrefsReportFormatBit);
  Restart();
  ASSERT_NE(gReportFormat.sections, 0u);
  Handle after = SaveReportFormatToPrefs(gReportFormat);
  EXPECT_EQ(StoredBytes(after), StoredBytes(before));
  EXPECT_EQ(gReportFormat.offered[kPartsListReport], 1);
  DisposeHandle(after);

  // The same record with a count that would index past the section block.
  std::string damaged = StoredBytes(before);
  // 64 + 4 + 2 is byte 70. It is the only byte changed and the size stays the same, so nothing but
  // this count can be the reason for dropping the record.
  damaged[64 + 4 + 2] = 4;
  // damaged holds its own copy of the bytes, so the block can go before they are stored.
  DisposeHandle(before);
  StoreRecord(kPrefsReportFormatRecordId, damaged.data(), int32_t(damaged.size()));
  LoadSchematicPreferences();
  // The good format from the restart must be gone too: a record that fails its check leaves no
  // format instead of the previous one.
  EXPECT_EQ(gReportFormat.sections, 0u);
  EXPECT_EQ(gReportFormat.customReports, 0u);
}

}  // namespace
