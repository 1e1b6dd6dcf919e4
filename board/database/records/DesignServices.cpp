/*
 * Prepares a design's texts and their shared style list for saving or after reading, and checks a
 * hole against its pad. Texts point straight at nodes of the style list, so the routines that walk
 * both first gather the node addresses into a set and test each text's pointer against it before
 * using the style as a list member. Merging redirects texts before it deletes any style, which
 * keeps those pointers valid. The layer routine instead works on the current design and does
 * nothing without one.
 */
#include "board/database/records/DesignServices.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "board/database/records/ShellHooks.h"
#include "kit/BitStrings.h"
#include "kit/ByteOrder.h"
#include "kit/FailureFrames.h"

// ---- Text styles --------------------------------------------------------------------

int32_t ConvertForeignTextSize(intptr_t, TextStyle* style, bool mark) {
  if (!style) return 0;
  int16_t size = style->size, converted;
  switch (size) {
    case 9:
      converted = 7;
      break;
    case 10:
      converted = 8;
      break;
    case 12:
      converted = 10;
      break;
    case 14:
      converted = 12;
      break;
    case 18:
      converted = 14;
      break;
    default:
      // The formula alone would turn 12 into 9 and 14 into 11, so those cases need the table; size
      // 11 gives 8.75, rounded down to 8. A second pass would shrink the size again.
      converted = int16_t(std::floor(size * 0.75 + 0.5));
      break;
  }
  SetTextStyleSize(style, converted);
  if (mark) BitSet(style->flags, kStyleNotInstalled);
  return 0;
}

namespace {

std::unordered_set<TextStyle*> StylesOf(TextStyleList list) {
  std::unordered_set<TextStyle*> styles;
  for (void* node = FirstNode(list); node; node = NextNode(list, node)) styles.insert(static_cast<TextStyle*>(node));
  return styles;
}

}  // namespace

void CountTextStyleUse(TextStyleList list, TextRecord* texts) {
  if (!list) return;
  auto styles = StylesOf(list);
  for (TextStyle* style : styles) style->value = 0;
  // A text with no style, or one outside the list, is not counted.
  for (TextRecord* text = texts; text; text = text->next)
    if (styles.count(text->style)) text->style->value++;
  TextStyle* most = nullptr;
  for (void* node = FirstNode(list); node; node = NextNode(list, node)) {
    auto* style = static_cast<TextStyle*>(node);
    if (!most || style->value > most->value) most = style;
  }
  if (most && most != FirstNode(list)) {
    // The node is unlinked but kept, because it goes straight back in at the front.
    RemoveNode(list, most, nullptr, false);
    PushNode(list, most);
  }
}

void MergeTextStyles(TextStyleList list, TextRecord* texts) {
  if (!list) return;
  InitTextStyles();
  // Added before the set is built, so it counts as a list style; the last loop drops it again if
  // no text ends up on it.
  if (auto* standard = static_cast<TextStyle*>(NewListNode(list))) {
    CopyTextStyleParts(DefaultTextStyle(), standard, 1 | 2 | 4);
    AppendNode(list, standard);
  }
  auto styles = StylesOf(list);
  // Every text gets a style of the list.
  for (TextRecord* text = texts; text; text = text->next) {
    if (styles.count(text->style)) continue;
    TextStyle* own = TextStyleOf(text);
    TextStyle* match = FindTextStyle(list, own);
    if (!match) {
      match = static_cast<TextStyle*>(NewListNode(list));
      if (!match) continue;  // no memory: the text keeps its style
      CopyTextStyleParts(own, match, 1 | 2 | 4);
      AppendNode(list, match);
      styles.insert(match);
    }
    text->style = match;
  }
  // Styles equal in font, size and face are one: the first of them.
  std::unordered_map<TextStyle*, TextStyle*> first;
  // The whole map is made while every node still exists. With equal styles A and B in that order,
  // both map to A, so B loses its texts and is removed below.
  for (void* node = FirstNode(list); node; node = NextNode(list, node)) {
    auto* style = static_cast<TextStyle*>(node);
    first[style] = FindTextStyle(list, style);
  }
  std::unordered_set<TextStyle*> used;
  for (TextRecord* text = texts; text; text = text->next) {
    auto it = first.find(text->style);
    if (it == first.end()) continue;
    text->style = it->second;
    used.insert(it->second);
  }
  void* node = FirstNode(list);
  while (node) {
    // Fetched first, since the node may be gone after the removal.
    void* next = NextNode(list, node);
    if (!used.count(static_cast<TextStyle*>(node))) RemoveNode(list, node, nullptr, true);
    node = next;
  }
}

// ---- Layer sets ---------------------------------------------------------------------

void RebuildTextLayerSet() {
  DesignRecord* design = gCurrentDesign;
  if (!design) return;
  uint8_t set[4] = {};
  for (TextRecord* text = design->textListHead; text; text = text->next) {
    // Corrected before the bit is set, which keeps the index within the four bytes: layer 10 sets
    // bit 9, 0x40 of the second byte.
    if (text->stored.layer < 1 || text->stored.layer > 32) text->stored.layer = 1;
    BitSet(set, text->stored.layer - 1);
    if (text->stored.pinNode == kTextNetName) SetTextFlag(text, kTextNotVisible, true);
  }
  std::memcpy(design->textLayerSet, set, sizeof set);
}

bool WarnPadIdModified(int16_t padSize, int16_t* hole, int16_t ring) {
  // With pad 60 and ring 10, a hole of 50 stays, while 55 becomes 40.
  if (!hole || int32_t(padSize) >= int32_t(*hole) + ring) return false;
  *hole = int16_t(std::max<int32_t>(0, int32_t(padSize) - 2 * int32_t(ring)));
  ShowErrorAlertText(kPadIdMessage);
  return true;
}
