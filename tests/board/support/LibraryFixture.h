// What the tests of footprint libraries share: footprints built in code,
// libraries written from them into a scratch folder, the same library in the
// other byte order (every record converted through its template), the older
// library layouts built byte by byte, and a test base that keeps the library
// channels, menus and folders clean between tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "board/database/files/DocumentHandlers.h"
#include "board/database/files/OlderDesignFile.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/DesignRecords.h"
#include "board/footprints/hooks/FootprintHooks.h"
#include "board/footprints/library/FootprintChannels.h"
#include "board/footprints/library/LibraryCommands.h"
#include "board/footprints/library/LibraryFile.h"
#include "board/footprints/library/LibraryFolders.h"
#include "board/footprints/library/OldLibrary.h"
#include "board/footprints/library/PlacementBuffer.h"
#include "board/shell/app/AppStartup.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/designs/DesignWindows.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/menus/FileMenu.h"
#include "kit/ByteOrder.h"
#include "kit/NodeList.h"
#include "platform/testing/ScriptedFiles.h"
#include "platform/ui/Menus.h"
#include "tests/board/support/EditingTestSupport.h"

namespace library_test {

using editing_test::Element;
using editing_test::Pt;

// A footprint made in code: pads in a row (kind 1 on layer 2, pins 1..n),
// and free texts "T1".."Tn" on layer 1 in a style of 12 points.
class TestFootprint {
 public:
  explicit TestFootprint(int elements = 4, int texts = 2, int32_t classId = 7, const std::string& textPrefix = "T") {
    f_.classId = classId;
    f_.objectFlags[0] = 0x20;  // a bit of the first byte only: bytes keep their order
    f_.gridStep = 25;
    f_.drawStyle = 3;
    f_.elements = NewHandle(elements * kElementSize);
    auto* e = reinterpret_cast<DesignElement*>(HandleData(f_.elements));
    for (int i = 0; i < elements; ++i) e[i] = Element(1, Pt(1000, 1000 + 100 * i), 60, 0, 0, 0, int16_t(i + 1), 2);
    f_.elementCount = elements;
    f_.origin = Pt(1000, 1000);
    f_.styles = NewTextStyleList(gApplicationZone);
    f_.defaultStyle = NewTextStyle(gApplicationZone, nullptr);
    TextStyle scratch{};
    CopyTextStyleParts(f_.defaultStyle, &scratch, 1 | 2 | 4);
    SetTextStyleSize(&scratch, 12);
    TextStyle* style = InternTextStyle(&scratch, f_.styles);
    f_.pool = NewStringPool(gApplicationZone, 64);
    TextRecord* tail = nullptr;
    for (int i = 0; i < texts; ++i) {
      TextRecord* t = NewTextRecord(&f_.texts, &tail);
      t->style = style;
      Str255 s;
      CToPStr((textPrefix + std::to_string(i + 1)).c_str(), s);
      InternTextString(s, t, f_.pool);
      t->stored.bounds = Rect{int16_t(1200 + 20 * i), 1000, int16_t(1212 + 20 * i), 1040};
      t->stored.pinNode = kTextFreeDrawing;
      t->stored.objectIndex = 1;
      t->stored.layer = 1;
    }
  }
  ~TestFootprint() {
    if (f_.elements) DisposeHandle(f_.elements);
    FreeTextList(f_.texts);
    if (f_.defaultStyle) DisposeTextStyle(f_.defaultStyle);
    if (f_.styles) DisposeTextStyleList(f_.styles);
    if (f_.pool) DisposeStringPool(f_.pool);
  }
  TestFootprint(const TestFootprint&) = delete;
  TestFootprint& operator=(const TestFootprint&) = delete;

  LibraryFootprint& Get() { return f_; }
  // Pads the string pool to this many bytes (the text count stays).
  void GrowPool(int32_t size) {
    GrowStringPool(f_.pool, size);
    PoolHeader(f_.pool)->capacity = GetHandleSize(f_.pool);
  }

 private:
  LibraryFootprint f_;
};

// The entry fields a footprint editor gives a saved footprint.
inline StoredPlbEntry ViewEntry() {
  StoredPlbEntry e{};
  e.layerSet[0] = 0x60;  // layers 2 and 3
  e.gridStep = 25;
  e.storedViewWords[0] = 0x01020304;
  e.zoomLevel = 10;
  e.windowFrame = Rect{40, 60, 240, 360};
  e.visibleLayers[0] = 0xF0;
  e.lineWidth = 10;
  e.options[0] = 1;
  e.traceGridStep = 25;
  e.gridStep2 = 25;
  for (int i = 0; i < 32; ++i) e.layerTable[i] = int16_t(i + 1);
  return e;
}

inline std::string Name(const unsigned char* p) { return PStrToString(p); }

inline FSSpec SpecOf(const std::string& path) {
  FSSpec spec{};
  FSMakeFSSpecFromPath(path, &spec);
  return spec;
}

// A library written with the writer: one block per footprint, in order.
inline void WriteLibrary(const std::string& path,
                         const std::vector<std::pair<std::string, LibraryFootprint*>>& footprints) {
  FSSpec spec = SpecOf(path);
  PlbHeader header{};
  header.creationTime = 0x7A000000;
  LibraryWriter w;
  ASSERT_EQ(BeginLibraryWrite(&spec, header, nullptr, 0, &w), noErr);
  std::vector<StoredPlbEntry> entries;
  for (const auto& [name, footprint] : footprints) {
    Handle block = 0;
    ASSERT_EQ(BuildFootprintBlock(*footprint, &block), noErr);
    StoredPlbEntry entry = ViewEntry();
    Str255 n;
    CToPStr(name.c_str(), n);
    SetEntryName(&entry, n);
    entry.classId = footprint->classId;
    BitSet(entry.flags, kEntryLittleEndian);
    int32_t offset = 0;
    ASSERT_EQ(AppendLibraryBlock(&w, HandleData(block), GetHandleSize(block), &offset), noErr);
    entry.blockOffset = offset;
    DisposeHandle(block);
    entries.push_back(entry);
  }
  ASSERT_EQ(FinishLibraryWrite(&w, entries), noErr);
}

// n footprints named "<prefix>1".."<prefix>n" of `elements` pads each.
inline void WriteNumberedLibrary(const std::string& path, int n, const std::string& prefix = "FP", int elements = 4) {
  std::vector<std::unique_ptr<TestFootprint>> made;
  std::vector<std::pair<std::string, LibraryFootprint*>> list;
  for (int i = 0; i < n; ++i) {
    made.push_back(std::make_unique<TestFootprint>(elements, 2, 7 + i));
    list.push_back({prefix + std::to_string(i + 1), &made.back()->Get()});
  }
  WriteLibrary(path, list);
}

template <typename T>
T Get(const std::string& bytes, size_t at) {
  T v{};
  std::memcpy(&v, bytes.data() + at, sizeof v);
  return v;
}

// Converts one record of the string in place through a template.
inline void SwapAt(std::string& bytes, size_t at, const char* templ) { SwapByTemplate(bytes.data() + at, templ); }

// The same library in big-endian order, as a big-endian machine writes it:
// the header, every entry (its flags kept, the block order bit cleared) and
// every block (header, elements, the style list's entries, texts and the
// pool's header) converted through their templates.
inline std::string ToBigEndian(std::string bytes) {
  PlbHeader header = Get<PlbHeader>(bytes, 0);
  SwapAt(bytes, 0, kPlbHeaderTemplate);
  for (int i = 0; i < header.symbolCount; ++i) {
    size_t at = size_t(kPlbDirectoryOffset + i * kPlbEntrySize);
    StoredPlbEntry entry = Get<StoredPlbEntry>(bytes, at);
    BitClr(reinterpret_cast<uint8_t*>(bytes.data()) + at + offsetof(StoredPlbEntry, flags), kEntryLittleEndian);
    SwapAt(bytes, at, kPlbEntryTemplate);
    size_t b = size_t(entry.blockOffset);
    FootprintBlockHeader block = Get<FootprintBlockHeader>(bytes, b);
    SwapAt(bytes, b, kSymbolBlockHeaderTemplate);
    size_t p = b + kSymbolBlockHeaderSize;
    for (int e = 0; e < block.elementCount; ++e, p += kElementSize) SwapBoardElement(bytes.data() + p, kElementSize);
    // The style list: its head is big-endian in both orders; its entries are not.
    int32_t styles = int32_t(FromBigEndian32(Get<uint32_t>(bytes, p + 8)));
    p += sizeof(StoredNodeListHead);
    for (int s = 0; s < styles; ++s, p += sizeof(StoredTextStyle)) SwapAt(bytes, p, kStoredTextStyleTemplate);
    for (int s = 0; s < styles; ++s) p += size_t(uint8_t(bytes[p])) + 1;  // font names
    for (int t = 0; t < block.textCount; ++t, p += kStoredTextSize) SwapTextRecord(bytes.data() + p, kStoredTextSize);
    if (block.poolSize > 0) SwapStringPoolHeader(bytes.data() + p, kStringPoolHeaderSize);
  }
  return bytes;
}

// ---- Older libraries ------------------------------------------------------------------------

struct OldText {
  std::string text;
  int16_t type = kTextFreeDrawing;
  uint8_t flags0 = 0;
  Rect bounds{100, 100, 110, 140};
};
struct OldFootprint {
  std::string name;
  int elements = 3;
  std::vector<OldText> texts;
  int16_t top = 40, left = 60, height = 200, width = 300;
};

inline void PutBig16(std::string& b, size_t at, uint16_t v) {
  b[at] = char(v >> 8);
  b[at + 1] = char(v);
}
inline void PutBig32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char(v >> (24 - 8 * i));
}

// An older library of the version, written big-endian from its layout:
// entries of 64 bytes from 1024 + 64 x i (32 bytes at 32 x i before 770),
// blocks of 14-byte headers, 28-byte elements, 30-byte texts (28 before 770)
// and the strings.
inline std::string OldLibraryImage(uint16_t version, const std::vector<OldFootprint>& footprints,
                                   int declaredCount = -1) {
  const bool wide = version >= 770;
  std::string b(size_t(wide ? 9216 : 4096), '\0');
  int count = declaredCount >= 0 ? declaredCount : int(footprints.size());
  PutBig16(b, 0, version);
  PutBig16(b, 2, uint16_t(count));
  b[20] = char(0xC0);  // visible layers 1 and 2
  PutBig16(b, 28, 0x1234);
  for (int layer = 0; layer < 32; ++layer)  // layer n's lowest bit is n
    b[size_t(100 + 6 * layer + (layer + 1) / 8)] |= char(0x80 >> ((layer + 1) % 8));
  for (size_t i = 0; i < footprints.size(); ++i) {
    const OldFootprint& f = footprints[i];
    size_t blockAt = b.size();
    std::string strings;
    std::string block(14, '\0');
    PutBig16(block, 4, uint16_t(f.elements));
    PutBig16(block, 6, uint16_t(f.texts.size()));
    for (int e = 0; e < f.elements; ++e) {
      DesignElement el = Element(1, Pt(100, 100 + 100 * e), 60, 0, 0, 0, int16_t(e + 1), 2);
      SwapBoardElement(&el, kElementSize);
      block.append(reinterpret_cast<const char*>(&el), kLegacyElementSize);
    }
    for (const OldText& t : f.texts) {
      LegacyText old{};
      old.labelOffset = uint32_t(strings.size());
      old.objectNumber = 0;
      old.flags[0] = t.flags0;
      old.type = t.type;
      old.lengthWord = uint16_t(t.text.size());
      old.fontNumber = 0;
      old.size = 10;
      old.bounds = t.bounds;
      old.layer = 1;
      strings += t.text;
      SwapByTemplate(&old, kLegacyTextTemplate);
      const char* raw = reinterpret_cast<const char*>(&old);
      if (wide)
        block.append(raw, kOldTextSize);
      else
        block.append(raw + 2, kOldEarlyTextSize);  // the first word is not stored
    }
    PutBig16(block, 8, uint16_t(strings.size()));
    block += strings;
    b += block;
    std::string entry(size_t(wide ? 64 : 32), '\0');
    entry[0] = char(f.name.size());
    std::memcpy(entry.data() + 1, f.name.data(), f.name.size());
    size_t rest = wide ? 26 : 18;  // where the class ID begins in the stored entry
    PutBig16(entry, rest, uint16_t(30 + i));
    PutBig32(entry, rest + 4, uint32_t(blockAt));
    entry[rest + 8] = char(0x40);  // layer 2
    if (wide) {
      PutBig32(entry, 38, 50);
      PutBig16(entry, 54, 10);
      PutBig16(entry, 56, uint16_t(f.top));
      PutBig16(entry, 58, uint16_t(f.left));
      PutBig16(entry, 60, uint16_t(f.height));
      PutBig16(entry, 62, uint16_t(f.width));
    }
    size_t at = wide ? size_t(1024 + 64 * (i + 1)) : size_t(32 * (i + 1));
    std::memcpy(b.data() + at, entry.data(), entry.size());
  }
  PutBig32(b, 4, uint32_t(b.size()));
  return b;
}

// ---- The test base ---------------------------------------------------------------------------

// Library channels, menus and folders clean before and after; a scripted
// presenter and file dialogs; a scratch folder for the libraries.
class LibraryTest : public editing_test::EditingTest {
 protected:
  void SetUp() override {
    EditingTest::SetUp();
    ResetMenus();
    ResetLibraryFolders();
    ClearChannels();
    gMenuFlags = 0;
    RegisterBoardFileTypes();
  }
  void TearDown() override {
    ClearChannels();
    FreePlacementBuffer();
    ResetLibraryFolders();
    ResetMenus();
    gMenuFlags = 0;
    gFootprintHooks.saveSymbolToLibrary = FootprintHooks{}.saveSymbolToLibrary;
    // What InstallFootprintLibraries put in place in the shell.
    gBoardShellHooks.selectChannelFootprint = nullptr;
    gBoardShellHooks.closeLibraryChannel = nullptr;
    gBoardShellHooks.closeLibraryCommand = nullptr;
    gBoardShellHooks.deleteLibraryFootprint = nullptr;
    gBoardShellHooks.rebuildFootprintMenu = nullptr;
    gBoardShellHooks.libraryMaintenance = nullptr;
    gDatabaseHooks.documents.openFootprintLibrary = nullptr;
    EditingTest::TearDown();
  }

  // Every channel closed and fresh, INT current.
  void ClearChannels() {
    if (gLibraryChannel) SaveLibraryChannelBuffer();
    for (int16_t n : {kChannelExternal1, kChannelExternal2}) {
      gLibraryChannelIndex = n;
      LoadLibraryChannelBuffer();
      CloseLibraryChannel();
    }
    for (Handle& h : gLibraryChannelSlots)
      if (h) DisposeHandle(h);
    if (gLibraryChannel) DisposeHandle(gLibraryChannel);
    gLibraryChannel = 0;
    for (Handle& h : gLibraryChannelSlots) h = 0;
    InitLibraryChannels();
    gLibraryChannelIndex = kChannelInternal;
  }

  // Makes channel n current (the working buffer kept in its slot first).
  static void UseChannel(int16_t n) {
    SaveLibraryChannelBuffer();
    gLibraryChannelIndex = n;
    LoadLibraryChannelBuffer();
  }
  static LibraryChannel* Channel() { return WorkingLibraryChannel(); }
  // The names of the current channel's directory, in order.
  static std::vector<std::string> DirectoryNames() {
    std::vector<std::string> names;
    for (PlbEntry* e = Channel()->directoryHead; e; e = e->next) names.push_back(Name(e->stored.name));
    return names;
  }
  // The footprint menu's item texts.
  static std::vector<std::string> MenuItems() {
    std::vector<std::string> items;
    MenuRef menu = (gMenuFlags & kFootprintMenuFlag) ? GetMenuHandle(kFootprintMenuId) : nullptr;
    for (int16_t i = 1; menu && i <= CountMenuItems(menu); ++i) items.push_back(GetMenuItemText(menu, i));
    return items;
  }
  // The messages shown so far.
  std::vector<std::string> Shown() const {
    std::vector<std::string> texts;
    for (const auto& m : presenter_.Messages()) texts.push_back(m.request.text);
    return texts;
  }
  bool WasShown(const std::string& text) const {
    for (const std::string& s : Shown())
      if (s.find(text) != std::string::npos) return true;
    return false;
  }
  // Answers the next question (dialog 303) with its first or second button,
  // checking its text.
  void Answer(const std::string& question, bool first) {
    presenter_.ExpectDialog(kConfirmDialogId).ExpectText(3, question).Hit(first ? 1 : 2);
  }
  // Opens a library on channel n (answers queued before by the test).
  bool OpenOn(int16_t n, const std::string& path) {
    UseChannel(n);
    FSSpec spec = SpecOf(path);
    bool open = OpenFootprintLibrary(&spec);
    SaveLibraryChannelBuffer();
    return open;
  }

  testing_platform::ScratchFolder scratch_;
  testing_platform::ScriptedPresenter presenter_;
  testing_platform::ScriptedFiles files_{&presenter_};
};

}  // namespace library_test
