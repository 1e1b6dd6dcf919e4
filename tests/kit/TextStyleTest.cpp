/*
 * Checks text styles, which hold a font, size, face, flags and lazily computed metrics, and the
 * lists that share and store them. Setters change one part of a style and mark what has become out
 * of date, and the getters bring it up to date. Interning puts a copy of a style into a list
 * unless a matching one is there, and numbering then writes list positions into the styles. Stored
 * lists carry font names, so a style whose font is not installed keeps its name through a round
 * trip.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kit/BitStrings.h"
#include "kit/ByteOrder.h"
#include "kit/TextStyle.h"
#include "platform/core/Strings.h"
#include "platform/draw/Fonts.h"
#include "platform/ui/Menus.h"
#include "tests/kit/KitTestSupport.h"

using namespace kit_test;

namespace {

// Gives the name the style asks for, which for a font that is not installed differs from the font
// it draws with.
std::string FontName(TextStyle* style) {
  char name[256];
  GetTextStyleFontName(style, name);
  return name;
}

// The caller owns the style and must pass it to DisposeTextStyle.
TextStyle* Make() { return NewTextStyle(nullptr, nullptr); }

}  // namespace

TEST(TextStyle, StandardStylesTakeTheirFontSizeAndFace) {
  TextStyle* style = Make();
  // Codes without a standard style of their own, here 0 and 9, fall back to the application font
  // at size 8.
  struct Case {
    int16_t code;
    int16_t font;
    int16_t size;
  } cases[] = {{1, GetFixedPitchFont(), 8}, {2, GetAppFont(), 10},        {3, GetFixedPitchFont(), 10},
               {4, GetAppFont(), 12},       {5, GetFixedPitchFont(), 12}, {7, GetSysFont(), GetSysFontSize()},
               {0, GetAppFont(), 8},        {9, GetAppFont(), 8}};
  for (const auto& c : cases) {
    // Makes the style bold first, so the zero face checked below proves that the standard style
    // resets it.
    SetTextStyleFace(style, kFaceBold);
    SetStandardTextStyle(style, c.code);
    EXPECT_EQ(style->fontNumber, c.font) << c.code;
    EXPECT_EQ(style->size, c.size) << c.code;
    EXPECT_EQ(style->face, 0) << c.code;
    EXPECT_FALSE(TextStyleFlag(style, kStyleNotInstalled));
  }
  DisposeTextStyle(style);
}

TEST(TextStyle, MissingFontKeepsItsNameAndDrawsWithTheApplicationFont) {
  TextStyle* style = Make();
  Str255 name;
  CToPStr("No Such Font Family", name);
  // The result tells whether the font was found. If not, the name is kept and the style is
  // flagged, while its font number becomes that of the application font so that it can still draw.
  EXPECT_FALSE(SetTextStyleFontName(style, name));
  EXPECT_TRUE(TextStyleFlag(style, kStyleNotInstalled));
  EXPECT_EQ(style->fontNumber, GetAppFont());
  EXPECT_EQ(FontName(style), "No Such Font Family");
  CToPStr("courier new", name);  // installed, any case
  EXPECT_TRUE(SetTextStyleFontName(style, name));
  EXPECT_FALSE(TextStyleFlag(style, kStyleNotInstalled));
  EXPECT_EQ(style->fontNumber, GetFixedPitchFont());
  DisposeTextStyle(style);
}

TEST(TextStyle, MetricsAreComputedLazilyAndFollowTheSize) {
  TextStyle* style = Make();
  TextStyleMetrics small{}, large{};
  SetTextStyleSize(style, 10);
  // Changing the size only marks the metrics stale. The work is done by the next
  // GetTextStyleMetrics, which clears the flag.
  EXPECT_TRUE(TextStyleFlag(style, kStyleMetricsStale));
  style->reserved = 77;
  GetTextStyleMetrics(style, &small);
  EXPECT_FALSE(TextStyleFlag(style, kStyleMetricsStale));
  EXPECT_EQ(small.reserved, 77) << "the reserved word survives a recomputation";
  SetTextStyleSize(style, 40);
  EXPECT_TRUE(TextStyleFlag(style, kStyleMetricsStale));
  GetTextStyleMetrics(style, &large);
  EXPECT_GT(large.ascent, small.ascent);
  // A loose lower bound for size 40, since the exact heights depend on the installed font.
  EXPECT_GT(large.ascent + large.descent, 30);
  SetTextStyleSize(style, 40);  // unchanged: stays fresh
  EXPECT_FALSE(TextStyleFlag(style, kStyleMetricsStale));
  DisposeTextStyle(style);
}

TEST(TextStyle, CopyPartsByMask) {
  TextStyle* bold = Make();
  TextStyle* plain = Make();
  TextStyle* dest = Make();
  SetTextStyleFace(bold, kFaceBold);
  SetTextStyleFace(dest, kFaceBold | kFaceItalic);
  // With mask 8 a bold source flips the bold bit of the destination and leaves italic alone. A
  // plain source has no bit to flip and is a case of its own that clears the whole face. Each step
  // starts from the face the last one left, so their order matters.
  CopyTextStyleParts(bold, dest, 8);
  EXPECT_EQ(dest->face, kFaceItalic) << "bold toggled off";
  CopyTextStyleParts(bold, dest, 8);
  EXPECT_EQ(dest->face, kFaceBold | kFaceItalic) << "bold toggled on";
  CopyTextStyleParts(plain, dest, 8);
  EXPECT_EQ(dest->face, 0) << "a plain source makes the destination plain";
  SetTextStyleSize(bold, 24);
  // Mask 2 copies the size alone: the source is bold, yet the destination stays plain.
  CopyTextStyleParts(bold, dest, 2);
  EXPECT_EQ(dest->size, 24);
  EXPECT_EQ(dest->face, 0);
  for (TextStyle* s : {bold, plain, dest}) DisposeTextStyle(s);
}

TEST(TextStyle, MatchingAndInterning) {
  TextStyle* a = Make();
  TextStyle* b = Make();
  a->value = 1;
  b->value = 2;
  EXPECT_TRUE(TextStylesMatch(a, a, 0xFF));
  // The numbers in value differ here and the styles still match. Interning relies on this, as
  // numbering a list later overwrites those values.
  EXPECT_TRUE(TextStylesMatch(a, b, 7)) << "values do not take part";
  SetTextStyleFace(b, kFaceItalic);
  EXPECT_FALSE(TextStylesMatch(a, b, 7));
  // Leaving out bit 4 of the mask makes the styles match again, so that bit is the one comparing
  // faces. CopyTextStyleParts uses 8 for the face, so the two masks cannot be exchanged.
  EXPECT_TRUE(TextStylesMatch(a, b, 3));
  EXPECT_FALSE(TextStylesMatch(a, b, 8));

  TextStyleList list = NewTextStyleList(nullptr);
  TextStyle* first = InternTextStyle(a, list);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, a) << "a copy goes into the list";
  // The second request finds the copy made by the first, so equal styles share one node.
  EXPECT_EQ(InternTextStyle(a, list), first);
  TextStyle* second = InternTextStyle(b, list);
  EXPECT_NE(second, first);
  EXPECT_EQ(NodeCount(list), 2);
  EXPECT_EQ(FirstNode(list), second) << "new styles go to the front";
  EXPECT_EQ(FindTextStyle(list, b), second);

  // Numbering follows list order; a number no style carries finds none.
  NumberTextStyles(list);
  // The style interned last stands at the front and so gets 0, and the older one gets 1.
  EXPECT_EQ(second->value, 0);
  EXPECT_EQ(first->value, 1);
  EXPECT_EQ(FindTextStyleByNumber(list, 0), second);
  EXPECT_EQ(FindTextStyleByNumber(list, 1), first);
  EXPECT_EQ(FindTextStyleByNumber(list, 2), nullptr);
  EXPECT_EQ(FindTextStyleByNumber(list, -1), nullptr);
  // Frees the copies in the list. The originals were never part of it and are disposed of
  // separately.
  DisposeTextStyleList(list);
  DisposeTextStyle(a);
  DisposeTextStyle(b);
}

TEST(TextStyle, SpecStartsFromTheSystemStyle) {
  TextStyle* style = Make();
  TextStyleSpec spec{};
  // With these two bits set, both the font number and the size are taken from the spec.
  BitSet(spec.flags, 0);
  BitSet(spec.flags, 2);
  spec.fontNumber = GetFixedPitchFont();
  spec.size = 14;
  ApplyTextStyleSpec(&spec, style);
  EXPECT_EQ(style->fontNumber, GetFixedPitchFont());
  EXPECT_EQ(style->size, 14);
  // This font number overrides the spec's size as well: the 14 still in the spec gives way to the
  // system font size.
  spec.fontNumber = int16_t(0xFFFE);
  ApplyTextStyleSpec(&spec, style);
  EXPECT_EQ(style->fontNumber, GetSysFont());
  EXPECT_EQ(style->size, GetSysFontSize()) << "0xFFFE ends with standard style 7";
  spec.fontNumber = 30000;  // unknown number
  ApplyTextStyleSpec(&spec, style);
  EXPECT_EQ(style->fontNumber, GetAppFont());
  DisposeTextStyle(style);
}

TEST(TextStyle, TheFontMenuListsTheInstalledFonts) {
  InitTextStyles();
  MenuRef menu = GetMenuHandle(kKitFontMenuId);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetMenuTitle(menu), kKitFontMenuTitle);
  std::vector<std::string> names = GetInstalledFontNames();
  // The menu must hold one item for each installed font and nothing else. Items are numbered from
  // 1, hence the bounds of the loop.
  ASSERT_EQ(CountMenuItems(menu), int16_t(names.size()));
  bool hasArial = false;
  for (int16_t i = 1; i <= CountMenuItems(menu); ++i) hasArial |= GetMenuItemText(menu, i) == "Arial";
  EXPECT_TRUE(hasArial);
}

TEST(TextStyle, StoredFaceBits) {
  EXPECT_EQ(StoredTextFace(kFaceBold | kFaceUnderline), 0x11);
  // Tries all 32 combinations of the five low face bits, as the stored form arranges them
  // differently and none may be lost on the way back.
  for (int16_t face = 0; face < 32; ++face) EXPECT_EQ(TextFaceFromStored(StoredTextFace(face)), face);
}

TEST(TextStyle, ListsRoundTripByFontNameInBothByteOrders) {
  for (bool swapped : {false, true}) {
    TextStyleList list = NewTextStyleList(nullptr);
    // The middle font is not installed, so its style tests that the name alone carries it through
    // storage.
    const char* names[] = {"Courier New", "Missing Face Font", "Arial"};
    int16_t faces[] = {kFaceBold | kFaceUnderline, 0, kFaceShadow};
    for (int i = 0; i < 3; ++i) {
      auto* s = static_cast<TextStyle*>(AppendNode(list, nullptr));
      Str255 name;
      CToPStr(names[i], name);
      SetTextStyleFontName(s, name);
      SetTextStyleSize(s, int16_t(8 + 2 * i));
      SetTextStyleFace(s, faces[i]);
      s->value = 100 + i;
    }
    BlockStream out;
    ASSERT_EQ(WriteTextStyleList(list, out.s), noErr);
    // The stored entries hold face bits in their stored form and the names follow.
    const auto* bytes = reinterpret_cast<const uint8_t*>(HandleData(out.h));
    // The entries begin after 20 bytes and take 28 each, with the face at byte 4 of an entry. The
    // first style is bold and underlined, which is stored as 0x11.
    EXPECT_EQ(bytes[20 + 4], 0x11);
    std::string all(reinterpret_cast<const char*>(bytes), size_t(GetHandleSize(out.h)));
    // 0x0B is 11, the length of "Courier New". The literal is split because the hex escape would
    // otherwise take in the "C" as another digit.
    EXPECT_NE(all.find("\x0B"
                       "Courier New"),
              std::string::npos);
    if (swapped) {
      // The other byte order: every entry converted by its template.
      for (int i = 0; i < 3; ++i) SwapByTemplate(HandleData(out.h) + 20 + 28 * i, kStoredTextStyleTemplate);
      SetStreamSwapped(out.s, true);
    }
    SetStreamPosition(out.s, 0);
    TextStyleList read = nullptr;
    ASSERT_EQ(ReadTextStyleList(&read, nullptr, out.s), noErr);
    ASSERT_EQ(NodeCount(read), 3);
    int i = 0;
    for (void* node = FirstNode(read); node; node = NextNode(read, node), ++i) {
      auto* s = static_cast<TextStyle*>(node);
      EXPECT_EQ(FontName(s), names[i]);
      EXPECT_EQ(s->size, 8 + 2 * i);
      EXPECT_EQ(s->face, faces[i]);
      EXPECT_EQ(s->value, 100 + i);
      // Metrics are not relied on after reading: each style comes back marked stale, so they are
      // computed on first use.
      EXPECT_TRUE(TextStyleFlag(s, kStyleMetricsStale));
      EXPECT_EQ(TextStyleFlag(s, kStyleNotInstalled), i == 1);
    }
    DisposeTextStyleList(read);
    DisposeTextStyleList(list);
  }
}

TEST(TextStyle, TruncatedListIsRefused) {
  TextStyleList list = NewTextStyleList(nullptr);
  AppendNode(list, nullptr);
  SetStandardTextStyle(static_cast<TextStyle*>(FirstNode(list)), 2);
  BlockStream out;
  ASSERT_EQ(WriteTextStyleList(list, out.s), noErr);
  const std::string whole(HandleData(out.h), size_t(GetHandleSize(out.h)));
  const int32_t full = int32_t(whole.size());
  // The cuts leave nothing, part of the first 20 bytes, part of the entry that follows them, and
  // everything but the last byte.
  for (int32_t cut : {0, 10, 30, full - 1}) {
    BlockStream in;
    WriteStream(in.s, whole.data(), cut);  // each prefix from the whole form
    SetStreamPosition(in.s, 0);
    // Starts as a non-null value, so the check below proves that a failed read clears the result.
    TextStyleList read = reinterpret_cast<TextStyleList>(1);
    EXPECT_NE(ReadTextStyleList(&read, nullptr, in.s), noErr) << cut;
    EXPECT_EQ(read, nullptr);
  }
  DisposeTextStyleList(list);
}
