// The font table and the faces that text is measured and drawn with.
#include "platform/draw/Fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "platform/core/Strings.h"
#include "platform/draw/DrawInternal.h"

using namespace draw_internal;

namespace {

// Must name a row of kPinned: EntryOrApp falls back to this number and dereferences the result
// without a check.
constexpr int16_t kAppFontNumber = 24;    // Arial
constexpr int16_t kFixedFontNumber = 26;  // Courier New
constexpr int16_t kSysFontNumber = 24;    // Arial
constexpr int16_t kSysFontSize = 12;
constexpr int16_t kSysFontFace = 0;
// Families outside kPinned are numbered from here up, clear of the pinned numbers 20 to 29.
constexpr int16_t kFirstOtherNumber = 256;

struct PinnedFont {
  int16_t number;
  const char* name;
  const char* family;
};

// Several numbers may load one family: 21, 24 and 27 all load Liberation Sans, yet each keeps its
// own name and its own cached faces.
const PinnedFont kPinned[] = {
    {20, "Times", "Liberation Serif"},           {21, "Helvetica", "Liberation Sans"},
    {22, "Courier", "Liberation Mono"},          {24, "Arial", "Liberation Sans"},
    {25, "Times New Roman", "Liberation Serif"}, {26, "Courier New", "Liberation Mono"},
    {27, "Liberation Sans", "Liberation Sans"},  {28, "Liberation Serif", "Liberation Serif"},
    {29, "Liberation Mono", "Liberation Mono"},
};

struct FamilyEntry {
  int16_t number;
  std::string name;  // Windows-1252
  QString family;    // what Qt loads
  QString folded;    // for lookups by name
};

struct FontTable {
  std::vector<FamilyEntry> entries;  // pinned first, then by number
  std::vector<std::string> menu;
  bool built = false;
  bool withFamilies = false;  // the installed families were listed (needs the Qt application)
};

QString Folded(std::string_view win1252) { return QString::fromStdString(Win1252ToUtf8(win1252)).toCaseFolded(); }

// Names that differ only in case fall back to an exact comparison, so the sorted order does not
// depend on the order they came in.
bool CaseInsensitiveLess(const QString& a, const QString& b) {
  int c = a.compare(b, Qt::CaseInsensitive);
  return c != 0 ? c < 0 : a < b;
}

// Pinned fonts go in first with fixed numbers. Installed families then get consecutive numbers in
// sorted order, so a number from 256 up depends on what is installed and may mean another font on
// another machine; the name is the stable key.
void BuildTable(FontTable& t) {
  t.entries.clear();
  for (const PinnedFont& p : kPinned)
    t.entries.push_back({p.number, p.name, QString::fromLatin1(p.family), Folded(p.name)});
  t.withFamilies = QGuiApplication::instance() != nullptr;
  if (t.withFamilies) {
    QStringList families;
    for (const QString& listed : QFontDatabase::families()) {
      // One entry per family: a family that several foundries provide is
      // listed once per foundry ("Family [Foundry]"); Qt loads it by its name.
      QString family = QString::fromStdString(FontMenuFamilyName(listed.toStdString()));
      if (!family.isEmpty()) families.push_back(family);
    }
    // Sorting before numbering makes the numbers independent of the order in which Qt lists the
    // families.
    std::sort(families.begin(), families.end(), CaseInsensitiveLess);
    int32_t number = kFirstOtherNumber;
    for (const QString& family : families) {
      // Font numbers are int16_t, so families beyond 32767 are left out rather than wrapped to
      // negative numbers.
      if (number > 32767) break;
      std::string utf8 = family.toStdString();
      std::string name = Utf8ToWin1252(utf8);
      // Only names that survive as stored (Windows-1252) strings can be kept in documents.
      if (name.empty() || name.size() > 255 || Win1252ToUtf8(name) != utf8) continue;
      QString folded = family.toCaseFolded();
      // Drops repeats, such as one family listed for two foundries, and installed families whose
      // name is already pinned: a real Arial does not displace number 24. A skipped family uses up
      // no number.
      bool taken =
          std::any_of(t.entries.begin(), t.entries.end(), [&](const FamilyEntry& e) { return e.folded == folded; });
      if (taken) continue;
      t.entries.push_back({int16_t(number++), name, family, folded});
    }
  }
  // The entries are ordered by number with the pinned ones in front, so the menu needs its own
  // sort by name.
  std::vector<QString> names;
  for (const FamilyEntry& e : t.entries) names.push_back(QString::fromStdString(Win1252ToUtf8(e.name)));
  std::sort(names.begin(), names.end(), CaseInsensitiveLess);
  t.menu.clear();
  for (const QString& n : names) t.menu.push_back(Utf8ToWin1252(n.toStdString()));
  t.built = true;
}

// Builds the table on first use, and once more when the first build came before the Qt application
// existed. That second build clears the entries, so a FamilyEntry pointer or reference must not be
// kept across it.
FontTable& Table() {
  static FontTable table;
  if (!table.built || (!table.withFamilies && QGuiApplication::instance())) BuildTable(table);
  return table;
}

const FamilyEntry* FindNumber(int16_t number) {
  if (number == systemFont) number = kSysFontNumber;
  if (number == applFont) number = kAppFontNumber;
  for (const FamilyEntry& e : Table().entries)
    if (e.number == number) return &e;
  return nullptr;
}

// An unknown number yields the application font, so the caller gets a usable entry for every
// number.
const FamilyEntry& EntryOrApp(int16_t number) {
  const FamilyEntry* e = FindNumber(number);
  if (!e) e = FindNumber(kAppFontNumber);
  return *e;
}

int32_t NormalSize(int16_t size) {
  if (size <= 0) return 12;
  return std::min<int32_t>(size, 2048);
}

// Fills f for one family, pixel size and bold/italic choice. The outline and shadow bits are not
// used here; their extra width is added when measuring.
void BuildFace(FontFace& f, const QString& family, int32_t size, int16_t face) {
  f.size = size;
  if (QGuiApplication::instance()) {
    QFont font(family);
    font.setPixelSize(size);
    font.setBold(face & bold);
    font.setItalic(face & italic);
    // Without merging, a character the family lacks is not taken from another font, whose glyph
    // indexes would mean nothing in f.raw.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoFontMerging));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    f.raw = QRawFont::fromFont(font);
    f.valid = f.raw.isValid();
  }
  // The metrics still add up to the size: 12 gives ascent 10 and descent 2.
  if (!f.valid) {
    // No font engine (no Qt application): nothing is drawn and text has no width.
    f.metrics = {int16_t(size - size / 5), int16_t(size / 5), 0, 0, 0};
    return;
  }
  QList<quint32> glyphs;
  for (int b = 0; b < 256; ++b) {
    f.drawn[b] = b >= 32 && b != 127;
    quint32 g = 0;
    if (f.drawn[b]) {
      QString s = QString::fromStdString(Win1252ToUtf8(std::string(1, char(b))));
      QList<quint32> found = f.raw.glyphIndexesForString(s);
      if (!found.isEmpty()) g = found[0];
    }
    // Bytes that draw nothing are also added, as glyph 0, so that position b in the advances still
    // belongs to byte b.
    f.glyph[b] = g;
    glyphs.push_back(g);
  }
  QList<QPointF> advances = f.raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
  int16_t widest = 0;
  for (int b = 0; b < 256; ++b) {
    int16_t w = 0;
    // Each advance is rounded on its own, so a text's width is a sum of whole pixels: 6.5 counts
    // as 7 for every such character.
    if (f.drawn[b] && b < advances.size()) w = int16_t(std::lround(advances[b].x()));
    f.width[b] = w;
    widest = std::max(widest, w);
  }
  int32_t ascent = int32_t(std::ceil(f.raw.ascent()));
  int32_t descent = int32_t(std::ceil(f.raw.descent()));
  int32_t leading = std::max<int32_t>(0, int32_t(std::lround(f.raw.leading())));
  f.metrics.ascent = int16_t(ascent);
  f.metrics.descent = int16_t(descent);
  f.metrics.widMax = widest;
  f.metrics.leading = int16_t(leading);
  // The part of the line height beyond the nominal size: ascent 11 and descent 3 at size 12 give
  // 2.
  f.metrics.internalLeading = int16_t(std::max<int32_t>(0, ascent + descent - size));
}

}  // namespace

namespace draw_internal {

// Faces are built once and never removed, so the returned reference stays good. One made without a
// Qt application is refilled in place later, which keeps earlier references pointing at the usable
// face.
const FontFace& GetFontFace(int16_t familyID, int16_t size, int16_t face) {
  static std::unordered_map<uint64_t, std::unique_ptr<FontFace>> cache;
  static const FontFace* last = nullptr;
  static uint64_t lastKey = ~uint64_t(0);
  const FamilyEntry& entry = EntryOrApp(familyID);
  int32_t px = NormalSize(size);
  // The key takes the resolved entry's number, so an unknown number shares the faces of 24. The
  // size is at most 2048 and, shifted by 8, stays below bit 32 where the number starts.
  uint64_t key = (uint64_t(uint16_t(entry.number)) << 32) | (uint64_t(px) << 8) | uint64_t(face & (bold | italic));
  // An invalid face must not be answered from this shortcut, or it would never reach the rebuild
  // below.
  if (last && key == lastKey && last->valid) return *last;
  auto it = cache.find(key);
  if (it == cache.end()) {
    auto f = std::make_unique<FontFace>();
    BuildFace(*f, entry.family, px, face);
    it = cache.emplace(key, std::move(f)).first;
  } else if (!it->second->valid && QGuiApplication::instance()) {
    *it->second = FontFace();  // made before the Qt application existed
    BuildFace(*it->second, entry.family, px, face);
  }
  last = it->second.get();
  lastKey = key;
  return *last;
}

// Shadow wins when both bits are set: the result is 2, not 3.
int32_t FaceExtraWidth(int16_t face) {
  if (face & shadow) return 2;
  if (face & outline) return 1;
  return 0;
}

// Bytes that draw nothing add neither width nor extra. Three drawn characters 7 wide in outline
// give 3 * (7 + 1) = 24.
int32_t MeasureBytes(const FontFace& font, int16_t face, const uint8_t* bytes, int32_t count) {
  int32_t extra = FaceExtraWidth(face);
  int32_t width = 0;
  for (int32_t i = 0; i < count; ++i) {
    uint8_t b = bytes[i];
    if (!font.drawn[b]) continue;
    width += font.width[b] + extra;
  }
  return width;
}

}  // namespace draw_internal

// Finds the stored name regardless of case. A failed lookup stores 0, which is also a usable font
// number, so only the return value tells the two apart.
bool GetFNum(std::string_view name, int16_t* familyID) {
  QString folded = Folded(name);
  for (const FamilyEntry& e : Table().entries) {
    if (e.folded == folded) {
      if (familyID) *familyID = e.number;
      return true;
    }
  }
  if (familyID) *familyID = 0;
  return false;
}

bool GetFNum(ConstStringPtr name, int16_t* familyID) {
  if (!name) {
    if (familyID) *familyID = 0;
    return false;
  }
  // The first byte of the string holds its length and the text follows it.
  return GetFNum(std::string_view(reinterpret_cast<const char*>(name + 1), name[0]), familyID);
}

// Unlike GetFontFace, an unknown number does not become the application font here but gives an
// empty string.
std::string GetFontNameString(int16_t familyID) {
  const FamilyEntry* e = FindNumber(familyID);
  return e ? e->name : std::string();
}

void GetFontName(int16_t familyID, StringPtr name) {
  if (!name) return;
  StringToPStr(GetFontNameString(familyID), name);
}

std::vector<std::string> GetInstalledFontNames() { return Table().menu; }

// Only the last bracketed part goes: "Foo [A] [B]" becomes "Foo [A]". The result can be empty,
// which BuildTable skips.
std::string FontMenuFamilyName(std::string_view family) {
  std::string name(family);
  // " [Foundry]" at the end.
  if (!name.empty() && name.back() == ']') {
    size_t open = name.rfind(" [");
    if (open != std::string::npos) name.resize(open);
  }
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!name.empty() && blank(name.back())) name.pop_back();
  size_t first = 0;
  while (first < name.size() && blank(name[first])) ++first;
  return name.substr(first);
}

// Without a Qt application the answer is false, with the reason in place of the missing names. On
// success the string is set to empty.
bool PinnedFontsInstalled(std::string* missing) {
  std::string absent;
  if (QGuiApplication::instance()) {
    const QStringList families = QFontDatabase::families();
    for (const char* family : {"Liberation Sans", "Liberation Serif", "Liberation Mono"}) {
      bool found = std::any_of(families.begin(), families.end(), [&](const QString& f) {
        return QString::fromStdString(FontMenuFamilyName(f.toStdString()))
                   .compare(QLatin1String(family), Qt::CaseInsensitive) == 0;
      });
      if (!found) absent += absent.empty() ? family : std::string(", ") + family;
    }
  } else {
    absent = "(no Qt application to ask)";
  }
  if (missing) *missing = absent;
  return absent.empty();
}

int16_t GetAppFont() { return kAppFontNumber; }
int16_t GetFixedPitchFont() { return kFixedFontNumber; }
int16_t GetSysFont() { return kSysFontNumber; }
int16_t GetSysFontSize() { return kSysFontSize; }
int16_t GetSysFontFace() { return kSysFontFace; }

void GetFontMetrics(int16_t familyID, int16_t size, int16_t face, FontMetrics* metrics) {
  if (!metrics) return;
  const FontFace& f = GetFontFace(familyID, size, face);
  *metrics = f.metrics;
  // The face is cached and shared by all styles that differ only in outline or shadow, so the
  // extra width goes into the caller's copy.
  metrics->widMax = int16_t(f.metrics.widMax + FaceExtraWidth(face));
}

int16_t MeasureFontText(int16_t familyID, int16_t size, int16_t face, const void* text, int32_t byteCount) {
  if (!text || byteCount <= 0) return 0;
  const FontFace& f = GetFontFace(familyID, size, face);
  int32_t w = MeasureBytes(f, face, static_cast<const uint8_t*>(text), byteCount);
  // The sum is kept in 32 bits and capped: 5000 characters 7 wide make 35000, returned as 32767
  // instead of a negative width.
  return int16_t(std::min(w, 32767));
}
