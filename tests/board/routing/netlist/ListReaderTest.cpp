// The line and field reader of the parts and net lists, on bytes in memory.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "board/routing/netlist/ImportLines.h"
#include "platform/core/Strings.h"

namespace {

// Every line the reader gives until it stops, with the line count it kept.
std::vector<std::string> Lines(const std::string& bytes, int32_t* count = nullptr) {
  ImportFile file;
  // The length is passed beside the pointer, so the end of the input doesn't depend on a
  // terminating zero. `bytes` outlives every read, because `file` is used only inside this
  // function.
  OpenImportMemory(reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()), &file);
  ImportLine line;
  std::vector<std::string> out;
  // The first false return ends the loop, whether the data ran out or an empty line came. Text
  // after an empty line therefore never reaches `out`, and the result alone doesn't tell the two
  // endings apart. `line` is reused on each pass, so its bytes are copied out before the next
  // read.
  while (ReadImportLine(&line, &file, kImportLineEnd))
    out.emplace_back(reinterpret_cast<const char*>(line.bytes), size_t(line.length));
  if (count) *count = file.lineNumber;
  return out;
}

// One input and the lines expected from it; `shows` is printed on a mismatch to tell which row
// failed.
struct LineCase {
  const char* shows;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST(ListReader, LinesEndAtCarriageReturnsLineFeedsOrBoth) {
  const std::vector<LineCase> cases = {
      {"CR", "A\rB\rC\r", {"A", "B", "C"}},
      {"LF", "A\nB\nC\n", {"A", "B", "C"}},
      {"CR LF", "A\r\nB\r\nC\r\n", {"A", "B", "C"}},
      {"the last line without an end still counts", "A\r\nB", {"A", "B"}},
      {"an empty line ends the list (CR)", "A\r\rB\r", {"A"}},
      {"an empty line ends the list (LF)", "A\n\nB\n", {"A"}},
      {"an empty line ends the list (CR LF)", "A\r\n\r\nB\r\n", {"A"}},
      {"a line feed split from its return by a buffer end is still its own",
       std::string("A\r") + "\nB\r\n",
       {"A", "B"}},
      {"nothing", "", {}},
  };
  for (const LineCase& c : cases) EXPECT_EQ(Lines(c.bytes), c.lines) << c.shows;
}

// 300 bytes come back as 256 and then 44. The remainder ends at the original CR LF, so "Y" is the
// third line and no bytes are lost.
TEST(ListReader, AnOverLongLineIsCutAndItsRestReadAsTheNextLine) {
  const std::string longLine(300, 'x');
  const std::vector<std::string> lines = Lines(longLine + "\r\nY\r\n");
  // This must stop the test on a mismatch, since the checks below index three elements.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], std::string(256, 'x'));
  EXPECT_EQ(lines[1], std::string(44, 'x'));
  EXPECT_EQ(lines[2], "Y");
  // Exactly 256 bytes and its end: one line.
  EXPECT_EQ(Lines(std::string(256, 'z') + "\r\nY").size(), 2u);
}

TEST(ListReader, FieldsAreTrimmedAndSkipped) {
  ImportLine line;
  const std::string text = "  net 1 \tU1\t\t x \tVDIP\t14\t-7\t12abc";
  line.length = int32_t(text.size());
  std::memcpy(line.bytes, text.data(), text.size());
  // `at` is the cursor shared by all the calls below: each one resumes where the last stopped, so
  // their order must follow the order of fields in `text`.
  int32_t at = 0;
  Str255 f;
  NextImportField(line, &at, 1, f);
  EXPECT_EQ(PStrToString(f), "net 1");
  NextImportField(line, &at, 1, f);
  EXPECT_EQ(PStrToString(f), "U1");
  // Field 3 is empty but still counts: from there a step of 3 passes "" and "x" and lands on
  // "VDIP".
  NextImportField(line, &at, 3, f);  // steps over fields 3 and 4
  EXPECT_EQ(PStrToString(f), "VDIP");
  NextImportField(line, &at, 1, f);
  EXPECT_EQ(ImportFieldNumber(f), 14);
  NextImportField(line, &at, 1, f);
  EXPECT_EQ(ImportFieldNumber(f), -7);
  NextImportField(line, &at, 1, f);
  EXPECT_EQ(ImportFieldNumber(f), 12);
  NextImportField(line, &at, 1, f);
  // Byte 0 of a `Str255` is its length, so zero means an empty field.
  EXPECT_EQ(f[0], 0) << "past the last field";
  CToPStr("99999999999", f);
  EXPECT_EQ(ImportFieldNumber(f), 1000000) << "numbers stop at a bound";
  CToPStr("abc", f);
  EXPECT_EQ(ImportFieldNumber(f), 0);
}

// An empty name gives -2 and an unmatched one -3. "\F.VDIP" shows that merely containing a keyword
// is not a match.
TEST(ListReader, ShapeKeywordsNameTheirGenerators) {
  const std::vector<std::pair<const char*, int16_t>> table = {
      {"PADS", 1},    {"VDIP", 9},  {"HDIP", 10},  {"VDBS", 13}, {"HDBS", 14},  {"TOS", 15},      {"VSMDIP", 21},
      {"HSMDIP", 22}, {"VSOT", 23}, {"HSOT", 24},  {"CCP", 25},  {"FLTPK", 26}, {"HEDGCON", 30},  {"VEDGCON", 31},
      {"ARRY", 32},   {"EURO", 35}, {"PADPR", 36}, {"", -2},     {"DIP14", -3}, {"\\F.VDIP", -3},
  };
  for (auto [name, kind] : table) {
    Str255 k;
    CToPStr(name, k);
    EXPECT_EQ(ShapeKindByName(k), kind) << name;
  }
}

TEST(ListReader, EveryPrefixOfAListReadsCleanly) {
  const std::string list = "PART LIST\tDEMO\t1\t2\r\n74HC00\tU1\t\t\tVDIP\t14\r\nR\tR1\t\t\tPADPR\t60\t30\t400\r\n";
  // The cuts fall inside fields, between CR and LF, and at both extremes, 0 and the full size. The
  // whole list has three lines, so no prefix may yield more.
  for (size_t n = 0; n <= list.size(); ++n) {
    int32_t count = 0;
    const std::vector<std::string> lines = Lines(list.substr(0, n), &count);
    EXPECT_LE(lines.size(), 3u);
    for (const std::string& l : lines) EXPECT_LE(l.size(), 256u);
  }
}

}  // namespace
