// The net symbols in the editor's preferences: a first start writes the 19
// built-in symbols as records of kind 7, each read back as the built-in
// table gives it; an edited symbol marked to be written replaces its record
// at the next save; and the built-in set drawn (written to
// QUORL_SCREENSHOT_DIR as net-symbols.png when set).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "platform/draw/QuickDraw.h"
#include "schematic/database/netsymbols/NetSymbols.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/editor/drawing/ElementDrawing.h"
#include "schematic/editor/settings/SchematicPrefs.h"
#include "tests/schematic/editor/EditorTestSupport.h"
#include "tests/support/RecordFileChecks.h"

namespace {

struct Builtin {
  int16_t number;
  const char* name;
  uint32_t elements;
  uint16_t flags;
};
// The built-in set: number, name, element count and flags of each.
const Builtin kBuiltins[] = {
    {7, "CONNECT", 2, 0x0004}, {30, "GND", 2, 0x0004},   {31, "EARTH", 5, 0x0004}, {32, "CHAS", 5, 0x0004},
    {38, "+5V", 2, 0x0005},    {39, "-5V", 2, 0x0005},   {40, "+12V", 2, 0x0005},  {41, "-12V", 2, 0x0005},
    {42, "+15V", 2, 0x0005},   {43, "-15V", 2, 0x0005},  {44, "+24V", 2, 0x0005},  {45, "-24V", 2, 0x0005},
    {46, "AC6", 4, 0x0005},    {47, "AC12", 4, 0x0005},  {48, "AC24", 4, 0x0005},  {49, "AC48", 4, 0x0005},
    {50, "AC120", 4, 0x0005},  {51, "AC240", 4, 0x0005}, {52, "AC480", 4, 0x0005},
};

class NetSymbolPrefs : public EditorTest {
 protected:
  FSSpec PrefsSpec() const {
    FSSpec spec{};
    GetPrefsFileSpec(&spec);
    return spec;
  }
  void FirstStart() {
    std::remove(FSSpecPath(PrefsSpec()).c_str());
    LoadSchematicPreferences();
  }
  static uint32_t Count(const NetSymbolEntry& e) {
    uint32_t n = 0;
    for (const SheetElement* el = e.firstElement; el; el = el->next) ++n;
    return n;
  }
};

TEST_F(NetSymbolPrefs, AFirstStartWritesTheBuiltInSymbols) {
  FirstStart();
  std::vector<uint8_t> ids = record_file_checks::RecordIds(PrefsSpec());
  EXPECT_EQ(std::count(ids.begin(), ids.end(), kNetSymbolRecordKind), 19);
  // Loaded again from the file, as the next start finds them.
  LoadSchematicPreferences();
  for (const Builtin& b : kBuiltins) {
    SCOPED_TRACE(b.name);
    NetSymbolEntry e{};
    ASSERT_TRUE(GetNetSymbol(b.number, &e, false));
    EXPECT_STREQ(e.name, b.name);
    EXPECT_EQ(e.version, 1);
    EXPECT_EQ(e.flags, b.flags);
    EXPECT_EQ(Count(e), b.elements);
    int pins = 0;
    for (const SheetElement* el = e.firstElement; el; el = el->next)
      if (el->head.kind == kElementNode) {
        ++pins;
        // The pin's connection point is the symbol's origin.
        EXPECT_EQ(el->head.points[0].v, 0);
        EXPECT_EQ(el->head.points[0].h, 0);
      }
    EXPECT_EQ(pins, 1);
    ASSERT_NE(e.image, 0u);
    EXPECT_EQ(GetHandleSize(e.image), kNetSymbolImageBytes);
  }
  // Numbers without a built-in symbol have nothing stored.
  for (int16_t number : {33, 37, 53}) {
    NetSymbolEntry e{};
    EXPECT_FALSE(GetNetSymbol(number, &e, false)) << number;
  }
}

TEST_F(NetSymbolPrefs, AnEditedSymbolReplacesItsRecordAtTheNextSave) {
  FirstStart();
  NetSymbolEntry& gnd = gNetSymbolTable[NetSymbolIndex(30)];
  NetSymbolEntry copy{};
  ASSERT_TRUE(GetNetSymbol(30, &copy, false));
  std::strcpy(gnd.name, "AGND");
  gnd.flags |= kNetSymbolToWrite;
  MarkPreferencesDirty(kPrefsNetSymbolsBit);
  SaveSchematicPreferences();
  LoadSchematicPreferences();
  unsigned char name[32];
  GetNetSymbolName(30, name);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "AGND");
  std::vector<uint8_t> ids = record_file_checks::RecordIds(PrefsSpec());
  EXPECT_EQ(std::count(ids.begin(), ids.end(), kNetSymbolRecordKind), 19);
}

// Each symbol drawn in a cell of its own with its pin's connection point at
// the cell's centre, and its palette image below it at twice its size: every
// symbol draws from that point.
TEST_F(NetSymbolPrefs, TheBuiltInSymbolsAreDrawn) {
  FirstStart();
  constexpr int16_t kCellWidth = 100, kCellHeight = 150, kColumns = 5;
  const int16_t rows = int16_t((std::size(kBuiltins) + kColumns - 1) / kColumns);
  test_canvas::Canvas canvas(kCellWidth * kColumns, int16_t(kCellHeight * rows));
  EraseRect(&canvas.port()->portRect);
  int index = 0;
  for (const Builtin& b : kBuiltins) {
    SCOPED_TRACE(b.name);
    NetSymbolEntry e{};
    ASSERT_TRUE(GetNetSymbol(b.number, &e, false));
    Point origin{int16_t((index / kColumns) * kCellHeight + 50), int16_t((index % kColumns) * kCellWidth + 50)};
    int before = canvas.CountInk();
    for (SheetElement* el = e.firstElement; el; el = el->next) {
      SheetElement* moved = CopySheetElement(el, nullptr, nullptr);
      ASSERT_NE(moved, nullptr);
      OffsetSheetElement(moved, origin);
      DrawSheetElement(moved, false, false);
      DisposeSheetElement(moved);
    }
    EXPECT_TRUE(canvas.Ink(origin.h, origin.v));
    EXPECT_GT(canvas.CountInk(), before + 20);
    ++index;
  }
  QImage picture = canvas.Copy();
  index = 0;
  for (const Builtin& b : kBuiltins) {
    const uint8_t* pixels = HandleAs<uint8_t>(GetNetSymbolImage(b.number));
    int left = (index % kColumns) * kCellWidth + 27, top = (index / kColumns) * kCellHeight + 104;
    int black = 0;
    for (int y = 0; y < kNetSymbolImageHeight; ++y)
      for (int x = 0; x < kNetSymbolImageWidth; ++x)
        if (!(pixels[y * kNetSymbolImageRowBytes + x / 8] & (0x80 >> (x % 8)))) {
          ++black;
          for (int d = 0; d < 4; ++d) picture.setPixel(left + 2 * x + d % 2, top + 2 * y + d / 2, 0xFF000000u);
        }
    EXPECT_GT(black, 10) << b.name;
    ++index;
  }
  if (const char* dir = std::getenv("QUORL_SCREENSHOT_DIR"); dir && *dir)
    picture.save(QString::fromUtf8(dir) + "/net-symbols.png");
}

}  // namespace
