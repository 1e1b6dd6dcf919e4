#include "board/routing/resequence/Resequence.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "board/database/connectivity/ConnectivityHooks.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/ShellHooks.h"
#include "board/database/records/TextRecord.h"
#include "board/editing/drawing/DesignDrawing.h"
#include "board/routing/hooks/RoutingHooks.h"
#include "board/shell/designs/DesignBounds.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/dialogs/PlacementOptionDialogs.h"
#include "board/shell/support/ShellUtilities.h"
#include "kit/BitStrings.h"
#include "kit/FailureFrames.h"
#include "kit/StringPool.h"
#include "platform/draw/Geometry.h"

Rect gResequenceTile = {0, 0, 0, 0};
uint8_t gScanHorizontalFirst = 1;
uint8_t gScanLeftToRight = 1;
uint8_t gScanTopToBottom = 1;

namespace {

constexpr int32_t kDefaultTileSize = 1000;

bool SameString(const unsigned char* a, const char* b) {
  const size_t n = std::strlen(b);
  return a[0] == n && std::memcmp(a + 1, b, n) == 0;
}

bool SameString(const unsigned char* a, const unsigned char* b) {
  return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

void CopyCut(const unsigned char* from, unsigned char* to, int32_t max) {
  const int32_t n = std::min<int32_t>(from[0], max);
  to[0] = uint8_t(n);
  std::memcpy(to + 1, from + 1, size_t(n));
}

// The first object of the design with each number, gathered in one walk.
std::unordered_map<int16_t, Handle> ObjectsByNumber(DesignRecord* design) {
  std::unordered_map<int16_t, Handle> objects;
  for (Handle h = WalkDesignObjects(design); IsValidHandle(h); h = HandleAs<DesignObject>(h)->next)
    objects.emplace(HandleAs<DesignObject>(h)->number, h);
  return objects;
}

bool IsReferenceText(const TextRecord* t) { return t->stored.pinNode == kTextRefDes && !TextFlag(t, kTextNodeAttrib); }

// A reference text met in the current tile (context->tile): renumbered and
// marked unless it is marked already, belongs to no object or is one of the
// references that stay.
void RenumberText(BoardResequenceContext* context, TextRecord* t, Handle object) {
  DesignRecord* design = gCurrentDesign;
  IdleSpinCursor();
  if (TextFlag(t, kTextSelected) || !IsReferenceText(t)) return;
  Str255 old;
  GetTextString(t, design->labelPool, old);
  CopyCut(old, context->oldReference, kReferenceMax);
  if (!object || context->oldReference[0] == 0 || SameString(context->oldReference, "wDrawing") ||
      SameString(context->oldReference, "??"))
    return;
  CopyCut(context->oldReference, context->newReference, kReferenceMax);
  if (!RenumberReference(context->newReference, context)) return;
  InternNameEntry(context->newReference, &HandleAs<DesignObject>(object)->refDes, design->labelPool);
  UpdateTextRecord(t, design->labelPool, kKeepTextPoint, context->newReference);
  SetTextFlag(t, kTextSelected, true);
  // A reference that keeps its name is no change: the report lists what
  // changed, and a run that changes nothing has nothing to save.
  if (SameString(context->oldReference, context->newReference)) return;
  if (!AddWasIsPair(context)) {
    LogSessionMessageC("Cant resz BA Handl.. internal memory failure", 0);
    context->error = 1;
    RaiseFailure(kErrNoMemory);
  }
}

// The tiles of a sweep along one axis: tile n (from 1) is the tile's span
// [low, high) moved by (n - 1) * step + origin, in the 16 bits a rectangle
// holds. Tiles whose span wraps round are empty; every other one is as wide
// as the tile, so it meets a span [low, high) exactly when its low end lies
// above low - width and below high.
class TileAxis {
 public:
  TileAxis(int16_t low, int16_t high, int32_t step, int16_t origin, int32_t count) : width_(int32_t(high) - low) {
    for (int32_t n = 1; n <= count; ++n) {
      const int16_t move = int16_t((n - 1) * step + origin);
      const int16_t from = int16_t(low + move), to = int16_t(high + move);
      if (from < to) starts_.push_back({from, n});
    }
    std::sort(starts_.begin(), starts_.end());
  }
  // The tiles meeting [low, high), the first in the sweep's direction (the
  // lowest number when forward, the highest otherwise); 0 when none does.
  int32_t FirstMeeting(int16_t low, int16_t high, bool forward) const {
    if (low >= high) return 0;
    auto begin = std::upper_bound(starts_.begin(), starts_.end(), std::pair<int32_t, int32_t>{low - width_, INT32_MAX});
    auto end = std::lower_bound(starts_.begin(), starts_.end(), std::pair<int32_t, int32_t>{high, INT32_MIN});
    int32_t first = 0;
    for (auto it = begin; it < end; ++it)
      if (first == 0 || (forward ? it->second < first : it->second > first)) first = it->second;
    return first;
  }

 private:
  int32_t width_;
  std::vector<std::pair<int32_t, int32_t>> starts_;  // (low end, tile number), non-empty tiles
};

}  // namespace

bool AskResequenceScan(const Rect& board, Rect* tile, uint8_t* horizontalFirst, uint8_t* leftToRight,
                       uint8_t* topToBottom) {
  return AskResequenceDirection(board, tile, leftToRight, topToBottom, horizontalFirst);
}

int32_t NextNumberForPrefix(const unsigned char* prefix, BoardResequenceContext* context) {
  for (int32_t i = 0; i < context->prefixCount; ++i)
    if (context->prefixes[i][0] == prefix[0] && std::memcmp(context->prefixes[i] + 1, prefix + 1, prefix[0]) == 0)
      return ++context->lastNumbers[i];
  if (context->prefixCount >= kPrefixLimit) return 0;
  CopyCut(prefix, context->prefixes[context->prefixCount], kReferenceMax);
  context->lastNumbers[context->prefixCount++] = 1;
  return 1;
}

bool RenumberReference(unsigned char* reference, BoardResequenceContext* context) {
  unsigned char prefix[kReferenceMax + 1];
  CopyCut(reference, prefix, kReferenceMax);
  auto trailing = [&] {
    const unsigned char c = prefix[prefix[0]];
    return c == ' ' || (c >= '0' && c <= '9');
  };
  while (prefix[0] > 0 && trailing()) --prefix[0];
  // A prefix that already fills the field leaves no room for a number: the
  // reference keeps its name rather than lose characters and clash with
  // another part.
  const int32_t number = prefix[0] < kReferenceMax ? NextNumberForPrefix(prefix, context) : 0;
  if (number == 0) return false;
  const std::string text = std::to_string(number);
  if (prefix[0] + int32_t(text.size()) > kReferenceMax) return false;
  std::memcpy(reference + 1, prefix + 1, prefix[0]);
  std::memcpy(reference + 1 + prefix[0], text.data(), text.size());
  reference[0] = uint8_t(prefix[0] + text.size());
  return true;
}

bool AddWasIsPair(BoardResequenceContext* context) {
  WasIsList* list = context->list;
  const Size needed = Size(list->count + 1) * Size(sizeof(WasIsPair));
  if (GetHandleSize(list->entries) < needed) {
    const Size grown = Size(list->count + kWasIsGrowth) * Size(sizeof(WasIsPair));
    if (SetHandleSize(list->entries, grown) != 0) return false;
  }
  WasIsPair& pair = HandleAs<WasIsPair>(list->entries)[list->count++];
  std::memset(&pair, 0, sizeof pair);
  CopyCut(context->oldReference, pair.was, kReferenceMax);
  CopyCut(context->newReference, pair.is, kReferenceMax);
  return true;
}

void FreeWasIsList(WasIsList* list) {
  if (list->entries) DisposeHandle(list->entries);
  *list = WasIsList{};
}

int16_t ResequenceScan(Point boardTopLeft, const Rect& tile, bool leftToRight, bool topToBottom, bool horizontalFirst,
                       int32_t columns, int32_t rows, WasIsList* list) {
  DesignRecord* design = gCurrentDesign;
  auto context = std::make_unique<BoardResequenceContext>();
  std::memset(context.get(), 0, sizeof(BoardResequenceContext));
  context->list = list;
  const int32_t tileWidth = int32_t(tile.right) - tile.left;
  const int32_t tileHeight = int32_t(tile.bottom) - tile.top;
  const int32_t code = ArmFailureFrame([&] {
    FreeWasIsList(list);
    list->entries = NewHandle(Size(kWasIsFirstRoom) * Size(sizeof(WasIsPair)));
    if (!list->entries) {
      ShowErrorAlert("Not enough Memory to perform the operation!");
      return;
    }
    DeselectAllTexts(design, nullptr);
    // The tiles are swept in rows (horizontal first) or columns, each in the
    // direction chosen; within a tile the texts are taken in list order, and
    // a text is renumbered in the first tile that meets it. Only that first
    // meeting matters: a text renumbered there is marked and passed over
    // afterwards; one that is not is not renumbered later either (it is left
    // alone, its prefix finds no room in the full table, or its new name does
    // not fit, which the prefix's later numbers fit no better), and trying it
    // again changes nothing that shows. So each reference text is taken once,
    // in the order of its first tile, and found without a walk of all texts
    // per tile.
    const TileAxis columnTiles(tile.left, tile.right, tileWidth, boardTopLeft.h, columns);
    const TileAxis rowTiles(tile.top, tile.bottom, tileHeight, boardTopLeft.v, rows);
    const int32_t innerCount = horizontalFirst ? columns : rows;
    struct Met {
      int64_t tile;  // its place in the sweep
      int32_t column, row;
      TextRecord* text;
    };
    std::vector<Met> met;
    for (TextRecord* t = WalkDesignTexts(design); t; t = t->next) {
      if (!IsReferenceText(t)) continue;
      const Rect& b = t->stored.bounds;
      const int32_t column = columnTiles.FirstMeeting(b.left, b.right, leftToRight);
      const int32_t row = rowTiles.FirstMeeting(b.top, b.bottom, topToBottom);
      if (column == 0 || row == 0) continue;
      // Counted from 1 in the sweep's directions.
      const int64_t h = leftToRight ? column : columns + 1 - column;
      const int64_t v = topToBottom ? row : rows + 1 - row;
      const int64_t outer = horizontalFirst ? v : h, inner = horizontalFirst ? h : v;
      met.push_back({(outer - 1) * innerCount + (inner - 1), column, row, t});
    }
    std::stable_sort(met.begin(), met.end(), [](const Met& a, const Met& b) { return a.tile < b.tile; });
    const std::unordered_map<int16_t, Handle> objects = ObjectsByNumber(design);
    StringPoolIndexing indexing;  // every new name is interned
    for (const Met& m : met) {
      context->tile = tile;
      OffsetRect(&context->tile, int16_t((m.column - 1) * tileWidth + boardTopLeft.h),
                 int16_t((m.row - 1) * tileHeight + boardTopLeft.v));
      auto object = objects.find(m.text->stored.objectIndex);
      RenumberText(context.get(), m.text, object == objects.end() ? 0 : object->second);
    }
  });
  if (code) context->error = 1;
  if (list->count > 0) MarkDesignChanged();
  if (gDatabaseHooks.connectivity.focusDesignWindow) gDatabaseHooks.connectivity.focusDesignWindow();
  DeselectAllTexts(design, nullptr);
  return context->error;
}

bool ResequenceReferences(WasIsList* list) {
  DesignRecord* design = gCurrentDesign;
  if (!design) return false;
  Rect board;
  GetBoardBounds(&board);
  if (EmptyRect(&board)) return false;
  if (!ConfirmAlert("This operation can not be undone directly. Do you wish to continue?", "Continue", "NO"))
    return false;
  if (EmptyRect(&gResequenceTile)) gResequenceTile = Rect{0, 0, int16_t(kDefaultTileSize), int16_t(kDefaultTileSize)};
  // Cancel in the direction dialog ends the command before anything is
  // renumbered: the renumbering cannot be undone.
  if (gRoutingHooks.askResequenceDirection &&
      !gRoutingHooks.askResequenceDirection(board, &gResequenceTile, &gScanHorizontalFirst, &gScanLeftToRight,
                                            &gScanTopToBottom))
    return false;
  if (EmptyRect(&gResequenceTile)) {
    ShowErrorAlert("ReSequence was cancelled.ScanRect is too small.");
    return false;
  }
  const int32_t tileWidth = int32_t(gResequenceTile.right) - gResequenceTile.left;
  const int32_t tileHeight = int32_t(gResequenceTile.bottom) - gResequenceTile.top;
  const int32_t columns = (int32_t(board.right) - board.left) / tileWidth + 1;
  const int32_t rows = (int32_t(board.bottom) - board.top) / tileHeight + 1;
  if (ResequenceScan(Point{board.top, board.left}, gResequenceTile, gScanLeftToRight != 0, gScanTopToBottom != 0,
                     gScanHorizontalFirst != 0, columns, rows, list))
    ShowErrorAlert(
        "**DO NOT SAVE this design window, DISCARD IT!!! An error has occurred. Re-Open the same "
        "file and try again.");
  return true;
}
