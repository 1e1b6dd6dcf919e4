#include "board/routing/resequence/Resequence.h"

#include <algorithm>
#include <cstring>
#include <memory>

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

Handle FindObjectByNumber(DesignRecord* design, int16_t number) {
  for (Handle h = WalkDesignObjects(design); IsValidHandle(h); h = HandleAs<DesignObject>(h)->next)
    if (HandleAs<DesignObject>(h)->number == number) return h;
  return 0;
}

bool IsReferenceText(const TextRecord* t) { return t->stored.pinNode == kTextRefDes && !TextFlag(t, kTextNodeAttrib); }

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

void ResequenceTile(BoardResequenceContext* context) {
  DesignRecord* design = gCurrentDesign;
  for (TextRecord* t = WalkDesignTexts(design); t; t = t->next) {
    IdleSpinCursor();
    Rect meet;
    if (TextFlag(t, kTextSelected) || !IsReferenceText(t) || !SectRect(&t->stored.bounds, &context->tile, &meet))
      continue;
    Str255 old;
    GetTextString(t, design->labelPool, old);
    CopyCut(old, context->oldReference, kReferenceMax);
    const Handle object = FindObjectByNumber(design, t->stored.objectIndex);
    if (!object || context->oldReference[0] == 0 || SameString(context->oldReference, "wDrawing") ||
        SameString(context->oldReference, "??"))
      continue;
    CopyCut(context->oldReference, context->newReference, kReferenceMax);
    if (!RenumberReference(context->newReference, context)) continue;
    InternNameEntry(context->newReference, &HandleAs<DesignObject>(object)->refDes, design->labelPool);
    UpdateTextRecord(t, design->labelPool, kKeepTextPoint, context->newReference);
    SetTextFlag(t, kTextSelected, true);
    // A reference that keeps its name is no change: the report lists what
    // changed, and a run that changes nothing has nothing to save.
    if (SameString(context->oldReference, context->newReference)) continue;
    if (!AddWasIsPair(context)) {
      LogSessionMessageC("Cant resz BA Handl.. internal memory failure", 0);
      context->error = 1;
      RaiseFailure(kErrNoMemory);
    }
  }
}

int16_t ResequenceScan(Point boardTopLeft, const Rect& tile, bool leftToRight, bool topToBottom, bool horizontalFirst,
                       int32_t columns, int32_t rows, WasIsList* list) {
  DesignRecord* design = gCurrentDesign;
  auto context = std::make_unique<BoardResequenceContext>();
  std::memset(context.get(), 0, sizeof(BoardResequenceContext));
  context->list = list;
  const int32_t tileWidth = int32_t(tile.right) - tile.left;
  const int32_t tileHeight = int32_t(tile.bottom) - tile.top;
  bool changed = false;
  const int32_t code = ArmFailureFrame([&] {
    FreeWasIsList(list);
    list->entries = NewHandle(Size(kWasIsFirstRoom) * Size(sizeof(WasIsPair)));
    if (!list->entries) {
      ShowErrorAlert("Not enough Memory to perform the operation!");
      return;
    }
    DeselectAllTexts(design, nullptr);
    auto sweep = [&](int32_t column, int32_t row) {
      context->tile = tile;
      OffsetRect(&context->tile, int16_t((column - 1) * tileWidth + boardTopLeft.h),
                 int16_t((row - 1) * tileHeight + boardTopLeft.v));
      const int32_t before = list->count;
      ResequenceTile(context.get());
      changed = changed || list->count != before;
    };
    const int32_t outerCount = horizontalFirst ? rows : columns;
    const int32_t innerCount = horizontalFirst ? columns : rows;
    const bool outerForward = horizontalFirst ? topToBottom : leftToRight;
    const bool innerForward = horizontalFirst ? leftToRight : topToBottom;
    for (int32_t i = 1; i <= outerCount; ++i) {
      const int32_t outer = outerForward ? i : outerCount + 1 - i;
      for (int32_t j = 1; j <= innerCount; ++j) {
        const int32_t inner = innerForward ? j : innerCount + 1 - j;
        if (horizontalFirst)
          sweep(inner, outer);
        else
          sweep(outer, inner);
      }
    }
  });
  if (code) context->error = 1;
  if (changed || list->count > 0) MarkDesignChanged();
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
