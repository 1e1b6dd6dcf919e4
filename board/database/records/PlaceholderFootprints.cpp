#include "board/database/records/PlaceholderFootprints.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

#include "board/database/records/DesignRecords.h"
#include "board/database/records/ElementKinds.h"
#include "kit/BitStrings.h"
#include "kit/StringPool.h"
#include "platform/core/Memory.h"
#include "platform/core/Strings.h"

namespace {

constexpr int kImportedObjectBit = 3;
constexpr size_t kNoteMax = 255;

// Whether the two sizes are a and b, in either order (a quarter turn swaps them).
bool Sizes(int16_t x, int16_t y, int16_t a, int16_t b) {
  const int ax = std::abs(x), ay = std::abs(y);
  return (ax == a && ay == b) || (ax == b && ay == a);
}

}  // namespace

bool IsPlaceholderFootprint(Handle object) {
  if (!object || !IsValidHandle(object)) return false;
  const DesignObject* o = HandleAs<DesignObject>(object);
  if (!BitTst(o->flags, kImportedObjectBit) || o->elementCount <= 0 || !o->elements || !IsValidHandle(o->elements))
    return false;
  const auto* e = HandleAs<DesignElement>(o->elements);
  // The stored count is cut to what the block holds: a count of 9 over a block of 6 elements scans
  // 6, never reading past its end.
  const int32_t count =
      int32_t(std::min<int64_t>(o->elementCount, GetHandleSize(o->elements) / int64_t(sizeof(DesignElement))));
  // The crossed box: its size, then two diagonals of that size.
  int16_t boxH = 0, boxV = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (e[i].kind != kRectFrameKind) continue;
    if (e[i].param[0] == kUnknownBoxPen && Sizes(e[i].param[1], e[i].param[2], kUnknownBoxWidth, kUnknownBoxHeight))
      return true;
    // Just the 200 side is tested, in either parameter because of quarter turns; the other side is
    // free, so both are kept to match the diagonals.
    if (e[i].param[0] == kPinListBoxPen &&
        (std::abs(e[i].param[1]) == kPinListBoxWidth || std::abs(e[i].param[2]) == kPinListBoxWidth)) {
      boxH = e[i].param[1];
      boxV = e[i].param[2];
    }
  }
  if (boxH == 0 && boxV == 0) return false;
  int diagonals = 0;
  // A second pass, since a diagonal may stand before its box in the element list. Signs are
  // ignored: a line of -200 by 350 fits a box of 200 by 350.
  for (int32_t i = 0; i < count; ++i)
    if (e[i].kind == kLineKind && e[i].param[0] == kPinListBoxPen &&
        Sizes(e[i].param[1], e[i].param[2], int16_t(std::abs(boxH)), int16_t(std::abs(boxV))))
      ++diagonals;
  return diagonals >= 2;
}

std::vector<Handle> PlaceholderFootprints(const DesignRecord* design) {
  std::vector<Handle> out;
  if (!design) return out;
  std::unordered_set<Handle> seen;
  // A handle met twice ends the walk, so a chain that loops back cannot run forever.
  for (Handle h = design->objectListHead; h && IsValidHandle(h) && seen.insert(h).second;
       h = HandleAs<DesignObject>(h)->next)
    if (IsPlaceholderFootprint(h)) out.push_back(h);
  return out;
}

std::string PlaceholderFootprintsNote(const DesignRecord* design, const std::vector<Handle>& placeholders) {
  const size_t n = placeholders.size();
  std::string head = "This board still holds " + std::to_string(n) +
                     (n == 1 ? " placeholder footprint" : " placeholder footprints") + " (";
  const std::string tail = n == 1 ? "): stand-in pads for a footprint that was not found. Replace it (Edit > Replace "
                                    "Footprint in the board editor) before the films go out."
                                  : "): stand-in pads for footprints that were not found. Replace them (Edit > Replace "
                                    "Footprint in the board editor) before the films go out.";
  std::string names;
  size_t listed = 0;
  for (Handle h : placeholders) {
    Str255 reference;
    GetNameEntryPString(HandleAs<DesignObject>(h)->refDes, design->labelPool, reference);
    std::string name = PStrToString(reference);
    if (name.empty()) name = "?";
    // Room for the closing count is reserved before a name is accepted. With 12 placeholders and 4
    // listed, the fifth name must leave room for " and 7 more"; if it does not fit, " and 8 more"
    // is written, which the fourth name had reserved.
    const std::string more = " and " + std::to_string(n - listed - 1) + " more";
    const std::string next = (listed ? ", " : "") + name;
    if (head.size() + names.size() + next.size() + more.size() + tail.size() > kNoteMax) {
      names += " and " + std::to_string(n - listed) + " more";
      break;
    }
    names += next;
    ++listed;
  }
  std::string note = head + names + tail;
  if (note.size() > kNoteMax) note.resize(kNoteMax);
  return note;
}
