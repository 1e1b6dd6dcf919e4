/*
 * Brings a sheet's texts and its list of text styles into agreement, and converts the point sizes
 * of styles that were read in. The purge goes over the texts twice: the first pass gives each text
 * a style that is a member of the list, the second moves it to the earliest equal member and notes
 * which members are in use. The second depends on the first, since its map knows list members and
 * nothing else.
 */
#include "schematic/database/records/SheetTextStyles.h"

#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kit/BitStrings.h"
#include "kit/FailureFrames.h"

void PurgeUnusedTextStyles(TextStyleList list, SheetText* texts) {
  if (!list) return;
  InitTextStyles();
  TextStyle* standard = InternTextStyle(DefaultTextStyle(), list);
  if (!standard) RaiseFailure(kErrNoMemory);
  std::unordered_set<TextStyle*> members;
  for (void* node = FirstNode(list); node; node = NextNode(list, node)) members.insert(static_cast<TextStyle*>(node));
  // Texts mostly share their style with the text before: that one is not
  // looked up again.
  const TextStyle* lastMember = nullptr;
  for (SheetText* t = texts; t; t = t->next) {
    int16_t kind = t->stored.textKind;
    if (kind == kTextInterface || kind == kTextSpice || !t->style) {
      t->style = standard;
    } else if (t->style == lastMember) {
      continue;
    } else if (members.count(t->style)) {
      lastMember = t->style;
    } else {
      TextStyle* own = InternTextStyle(t->style, list);
      if (!own) RaiseFailure(kErrNoMemory);
      members.insert(own);
      t->style = own;
    }
  }
  // Each style's first equal in font, size and face, earlier in the list.
  std::vector<TextStyle*> order;
  // Taken after the interning above, so new members are in it, and the removal below can walk it
  // while nodes leave the list.
  for (void* node = FirstNode(list); node; node = NextNode(list, node)) order.push_back(static_cast<TextStyle*>(node));
  std::unordered_map<TextStyle*, TextStyle*> firstEqual;
  for (size_t i = 0; i < order.size(); ++i) {
    TextStyle* first = order[i];
    for (size_t j = 0; j < i; ++j)
      if (TextStylesMatch(order[j], order[i], 7)) {
        first = order[j];
        break;
      }
    firstEqual[order[i]] = first;
  }
  std::unordered_set<TextStyle*> used;
  TextStyle *lastFrom = nullptr, *lastTo = nullptr;
  for (SheetText* t = texts; t; t = t->next) {
    if (lastFrom && t->style == lastFrom) {
      t->style = lastTo;
      continue;
    }
    lastFrom = t->style;
    t->style = lastTo = firstEqual[t->style];
    used.insert(t->style);
  }
  for (TextStyle* style : order)
    if (!used.count(style)) RemoveNode(list, style, nullptr, true);
}

void InitTextStyleRecord(TextStyle* style, bool markReplaced) {
  if (!style) return;
  static constexpr int16_t kSizes[][2] = {{9, 7}, {10, 8}, {12, 10}, {14, 12}, {18, 14}};
  int16_t size = style->size;
  // The formula gives 7, 8 and 14 for 9, 10 and 18 as the table does, but 9 for 12 and 11 for 14,
  // where the table's 10 and 12 win.
  int16_t converted = int16_t(std::floor(0.75 * size + 0.5));
  for (const auto& pair : kSizes)
    if (pair[0] == size) converted = pair[1];
  SetTextStyleSize(style, converted);
  if (markReplaced) BitSet(style->flags, kStyleNotInstalled);
}
