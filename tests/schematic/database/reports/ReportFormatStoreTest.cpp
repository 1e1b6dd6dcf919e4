/*
 * Compiles a small report format from text, turns it into the byte form kept in the preferences
 * and checks what the reader makes of it, good or damaged. The fixture holds the compiled format,
 * its stored handle and a copy of the bytes, from which the damaged variants are built. Walk finds
 * where the length-prefixed blocks start, and Replace and Reblock then change one place. Refusal
 * must be total: after an error the target has neither sections nor custom reports.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Memory.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "schematic/database/reports/ReportFormat.h"

namespace {

std::string Bytes(Handle h) { return std::string(HandleData(h), size_t(GetHandleSize(h))); }

Handle HandleOf(const std::string& bytes) {
  Handle h = NewHandle(Size(bytes.size()));
  std::memcpy(HandleData(h), bytes.data(), bytes.size());
  return h;
}

// A compiled format with sections in several kinds and two custom reports.
class ReportFormatStoreTest : public ::testing::Test {
 protected:
  // The first custom report has two members and the second has none, so both a filled and an
  // absent member block get stored.
  void SetUp() override {
    testing_platform::WriteWholeFile(
        scratch_.File("Store.FRM"),
        "_NETLIST\n_HEADER\nNETS [{NETNAM}_20_L_.]\n_PINS\n {REFDES}.{PINNUM}\n"
        "_PARTLIST\n_PART\n[{VALUE}][x_{USER1}_U]^00\n"
        "_COMBO\nBoth\n_NETLIST\n{INCLUDE2}\n_PARTLIST\nparts.txt\n_SUFFIX\nBTH\n_ENDCOMBO\n"
        "_COMBO\nNo members\n_SUFFIX\nTXT\n_ENDCOMBO\n");
    FSSpec spec;
    ASSERT_EQ(FSMakeFSSpecFromPath(scratch_.File("Store.FRM"), &spec), noErr);
    ASSERT_EQ(LoadReportFormat(&spec, &format_), noErr);
    ASSERT_NE(format_.sections, 0u);
    stored_ = SaveReportFormatToPrefs(format_);
    ASSERT_NE(stored_, 0u);
    bytes_ = Bytes(stored_);
  }
  void TearDown() override {
    DisposeReportFormat(&format_);
    DisposeHandle(stored_);
  }

  // The temporary handle is disposed whatever the result. A format that loads belongs to the
  // caller, who disposes it.
  OSErr LoadBytes(const std::string& bytes, ReportFormat* into) {
    Handle h = HandleOf(bytes);
    OSErr err = LoadReportFormatFromPrefs(h, into);
    DisposeHandle(h);
    return err;
  }

  // Offsets in the stored form.
  static constexpr size_t kCounts = 64 + 4 + 2;
  // 64 bytes of name, 4 offered flags, 2 reserved bytes and two count words put the first block at
  // 74.
  static constexpr size_t kFirstBlock = kCounts + 4;

  testing_platform::ScratchFolder scratch_;
  testing_platform::ScriptedPresenter presenter_;
  ReportFormat format_{};
  Handle stored_ = 0;
  std::string bytes_;
};

TEST_F(ReportFormatStoreTest, TheStoredFormReadsBackToTheSameFormat) {
  // Laid out as the preferences keep it: name, offered, reserved, the counts,
  // then kind 3 section 12 first.
  EXPECT_EQ(bytes_.substr(0, 6), std::string("\x05Store", 6));
  // The explicit length 6 matters: without it the literal would end at its first zero byte.
  EXPECT_EQ(bytes_.substr(64, 6), std::string("\x01\x01\x00\x00\x00\x00", 6));
  int16_t counts[2];
  std::memcpy(counts, bytes_.data() + kCounts, 4);
  // Both words are the highest index and not the number of entries: 3 stands for kinds 0 to 3 and
  // 12 for sections 0 to 12.
  EXPECT_EQ(counts[0], 3);
  EXPECT_EQ(counts[1], 12);
  // A length of -1 marks a section that is absent; no data bytes follow it.
  EXPECT_EQ(bytes_.substr(kFirstBlock, 4), std::string("\xFF\xFF\xFF\xFF"));
  // A word of -1 ends the list of custom reports, where a 0 would announce another one.
  EXPECT_EQ(bytes_.substr(bytes_.size() - 2), std::string("\xFF\xFF"));

  ReportFormat back{};
  ASSERT_EQ(LoadReportFormatFromPrefs(stored_, &back), noErr);
  EXPECT_EQ(std::memcmp(back.name, format_.name, sizeof back.name), 0);
  EXPECT_EQ(std::memcmp(back.offered, format_.offered, sizeof back.offered), 0);
  for (int kind = 0; kind < kReportKindCount; ++kind)
    for (int section = 0; section < kReportSectionCount; ++section) {
      Handle a = ReportSection(format_, kind, section), b = ReportSection(back, kind, section);
      ASSERT_EQ(a == 0, b == 0) << kind << " " << section;
      if (a) {
        EXPECT_EQ(Bytes(a), Bytes(b)) << kind << " " << section;
      }
    }
  Handle a = format_.customReports, b = back.customReports;
  int reports = 0;
  // Both lists are walked in step and the loop stops when either runs out, so the two zero checks
  // after it prove that they are equally long.
  for (; a && b; a = HandleAs<CustomReport>(a)->next, b = HandleAs<CustomReport>(b)->next, ++reports) {
    const CustomReport* x = HandleAs<CustomReport>(a);
    const CustomReport* y = HandleAs<CustomReport>(b);
    EXPECT_EQ(std::memcmp(x->name, y->name, 64), 0);
    EXPECT_EQ(std::memcmp(x->suffix, y->suffix, 64), 0);
    EXPECT_EQ(x->includeMask, y->includeMask);
    ASSERT_EQ(x->members == 0, y->members == 0);
    if (x->members) {
      EXPECT_EQ(Bytes(x->members), Bytes(y->members));
    }
  }
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 0u);
  EXPECT_EQ(reports, 2);
  // Storing the reread format again has to give the same bytes, which also covers anything the
  // comparisons above pass over.
  Handle again = SaveReportFormatToPrefs(back);
  ASSERT_NE(again, 0u);
  EXPECT_EQ(Bytes(again), bytes_);
  DisposeHandle(again);
  DisposeReportFormat(&back);
  EXPECT_EQ(back.sections, 0u);

  ReportFormat none{};
  EXPECT_EQ(SaveReportFormatToPrefs(none), 0u);
}

TEST_F(ReportFormatStoreTest, EveryShortenedStoredFormIsRefused) {
  // Lengths from 0 up to one byte short of the whole are tried, so the cut falls inside counts,
  // length words, data and end marker in turn.
  for (size_t length = 0; length < bytes_.size(); ++length) {
    ReportFormat back{};
    EXPECT_NE(LoadBytes(bytes_.substr(0, length), &back), noErr) << length;
    EXPECT_EQ(back.sections, 0u);
    EXPECT_EQ(back.customReports, 0u);
  }
  ReportFormat back{};
  EXPECT_NE(LoadBytes(bytes_ + "x", &back), noErr);
  EXPECT_NE(LoadReportFormatFromPrefs(0, &back), noErr);
}

// Where in the stored form a custom report block and the blocks of sections
// start, found by walking it.
struct Layout {
  std::vector<size_t> sectionBlocks;  // kinds 3..0, sections 12..0
  std::vector<size_t> reportBlocks;
  std::vector<size_t> memberBlocks;
};

Layout Walk(const std::string& bytes) {
  Layout layout;
  size_t at = 64 + 4 + 2 + 4;
  // Returns the offset of the length word and moves past the block. A block of 138 bytes moves the
  // position by 142, an absent one, with length -1, by 4.
  auto block = [&] {
    size_t start = at;
    int32_t length;
    std::memcpy(&length, bytes.data() + at, 4);
    at += 4 + (length == -1 ? 0 : size_t(length));
    return start;
  };
  for (int i = 0; i < kReportSectionHandles; ++i) layout.sectionBlocks.push_back(block());
  // A zero word stands before each custom report, so the walk ends at the -1 word. The bytes must
  // be a complete stored form, as the walk relies on that end.
  while (bytes[at] == 0 && bytes[at + 1] == 0) {
    at += 2;
    layout.reportBlocks.push_back(block());
    layout.memberBlocks.push_back(block());
  }
  return layout;
}

// Overwrites without changing the size, so offsets found by Walk stay valid.
std::string Replace(std::string bytes, size_t at, const std::string& with) {
  return bytes.replace(at, with.size(), with);
}

// Words and longs are in the machine's own byte order, as the memcpy readers here expect.
std::string Word(int16_t value) { return std::string(reinterpret_cast<const char*>(&value), 2); }
std::string Long(int32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); }

int32_t BlockLength(const std::string& bytes, size_t at) {
  int32_t length;
  std::memcpy(&length, bytes.data() + at, 4);
  return length;
}
std::string BlockData(const std::string& bytes, size_t at) {
  int32_t length = BlockLength(bytes, at);
  return length < 0 ? std::string() : bytes.substr(at + 4, size_t(length));
}
// The stored form with the handle block at `at` holding other data (or none).
std::string Reblock(const std::string& bytes, size_t at, const std::string& data, bool none = false) {
  // The length word is rewritten to fit the new data, so a refusal comes from the content and not
  // from a block that runs past its end. What follows the block moves along.
  int32_t length = BlockLength(bytes, at);
  size_t end = at + 4 + (length < 0 ? 0 : size_t(length));
  return bytes.substr(0, at) + (none ? Long(-1) : Long(int32_t(data.size())) + data) + bytes.substr(end);
}

TEST_F(ReportFormatStoreTest, DamagedStoredFormsAreRefusedWhole) {
  Layout layout = Walk(bytes_);
  ASSERT_EQ(layout.reportBlocks.size(), 2u);
  // Kind 0 section 0 (the net list's header) is the last section block.
  size_t header = layout.sectionBlocks.back();
  auto withHeader = [&](const std::vector<int16_t>& codes) {
    std::string data;
    for (int16_t code : codes) data += Word(code);
    return Reblock(bytes_, header, data);
  };
  size_t report = layout.reportBlocks[0];
  // Skips the length word. Within the data the name starts at 4 and the suffix at 68.
  size_t firstReport = report + 4;
  size_t firstMembers = layout.memberBlocks[0];
  std::string reportData = BlockData(bytes_, report);
  std::string memberData = BlockData(bytes_, firstMembers);
  ASSERT_EQ(reportData.size(), 138u);
  // Two members of 66 bytes: a kind word and then a 64-byte name.
  ASSERT_EQ(memberData.size(), 2 * 66u);

  // In the bracket cases -2000 opens, -2001 closes and three words follow the close: target, mode
  // and pad. In -2000, 'A', -2001, 501, 0, 32 just the target is out of range, as 500 is the
  // highest width taken.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"name longer than 63", Replace(bytes_, 0, "\x40")},
      {"offered byte not 0 or 1", Replace(bytes_, 64, "\x02")},
      {"four kinds counted", Replace(bytes_, kCounts, Word(4))},
      {"thirteen sections counted", Replace(bytes_, kCounts + 2, Word(13))},
      {"negative count", Replace(bytes_, kCounts, Word(-1))},
      {"fewer kinds counted", Replace(bytes_, kCounts, Word(2))},
      {"section of an odd size", Reblock(bytes_, header, "A")},
      {"empty section block", withHeader({})},
      {"unknown code word", withHeader({'A', 300})},
      {"code word zero", withHeader({0})},
      {"field code no keyword gives", withHeader({-1031})},
      {"field code beyond the table", withHeader({-1055})},
      {"bracket never closed", withHeader({-2000, 'A'})},
      {"bracket closed without being opened", withHeader({'A', -2001, 4, 0, 32})},
      {"close without its parameters", withHeader({-2000, 'A', -2001, 4, 0})},
      {"width above 500", withHeader({-2000, 'A', -2001, 501, 0, 32})},
      {"target 0", withHeader({-2000, 'A', -2001, 0, 0, 32})},
      {"mode out of range", withHeader({-2000, 'A', -2001, 4, 2, 32})},
      {"mode -2", withHeader({-2000, 'A', -2001, -1002, -2, 32})},
      {"pad 0", withHeader({-2000, 'A', -2001, 4, 0, 0})},
      {"custom report block of 137 bytes", Reblock(bytes_, report, reportData.substr(0, 137))},
      {"custom report block of 139 bytes", Reblock(bytes_, report, reportData + "x")},
      {"custom report that is no block", Reblock(bytes_, report, "", true)},
      {"custom report name longer than 63", Replace(bytes_, firstReport + 4, "\x40")},
      {"custom report suffix longer than 63", Replace(bytes_, firstReport + 68, "\xFF")},
      {"member block not a multiple of 66", Reblock(bytes_, firstMembers, memberData.substr(0, 65))},
      {"empty member block", Reblock(bytes_, firstMembers, "")},
      {"member of an unknown kind", Replace(bytes_, firstMembers + 4, Word(104))},
      {"member name longer than 63", Replace(bytes_, firstMembers + 6, "\x40")},
      {"custom report marker not 0", Replace(bytes_, layout.reportBlocks[0] - 2, Word(1))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Guards against a variant that happens to equal the good form and so would test nothing.
    ASSERT_NE(c.bytes, bytes_);
    ReportFormat back{};
    EXPECT_EQ(LoadBytes(c.bytes, &back), kErrReportFormatDamaged);
    EXPECT_EQ(back.sections, 0u);
    EXPECT_EQ(back.customReports, 0u);
  }
  // The header block replaced by its own codes reads back: the cases above
  // differ from a good form only where they say.
  ReportFormat back{};
  EXPECT_EQ(withHeader({}).size() + BlockData(bytes_, header).size(), bytes_.size());
  EXPECT_EQ(Reblock(bytes_, header, BlockData(bytes_, header)), bytes_);
  EXPECT_EQ(LoadBytes(Reblock(bytes_, report, reportData), &back), noErr);
  DisposeReportFormat(&back);
}

// Codes are judged by nesting and range. In the third case two brackets open, the inner closes
// with -1002, 0, 32 and the outer with 500, -1, 256, so the depth returns to 0. The last case
// closes a second time at depth 0 and fails.
TEST(ReportCodesCheck, AcceptsRunnableCodesOnly) {
  const struct {
    std::vector<int16_t> codes;
    bool runnable;
  } cases[] = {
      {{}, true},
      {{1, 255, 256, -1000, -1054}, true},
      {{-2000, -2000, 'a', -2001, -1002, 0, 32, -2001, 500, -1, 256}, true},
      {{-2000, 'a', -2001, -1008, -1, 32}, true},
      {{257}, false},
      {{-999}, false},
      {{-2002}, false},
      {{-2001}, false},
      {{-2000, -2001, 4, 0}, false},
      {{-2000, -2001, -1002, 0, 32, -2001, -1002, 0, 32}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CheckReportCodes(c.codes.data(), int32_t(c.codes.size())), c.runnable)
        << ::testing::PrintToString(c.codes);
}

}  // namespace
