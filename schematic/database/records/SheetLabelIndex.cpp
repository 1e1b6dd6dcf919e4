/*
 * Answers which texts belong to a wire, bus segment or owner without a walk through the sheet's
 * whole text list. Each question first takes in the texts appended since the last one, files them
 * by key and keeps them in list order. Living indexes are chained from the innermost outwards, and
 * news of a changed or departing text goes to all of them. A text's key fields may change only
 * between Rekeying and Rekeyed, and Leaving must be called while the text can still be read.
 */
#include "schematic/database/records/SheetLabelIndex.h"

#include <algorithm>
#include <iterator>

#include "schematic/database/records/SheetRecords.h"

namespace {

SheetLabelIndex* gLiving = nullptr;
// Real keys are never negative: the highest is 3 << 16 | 65535, or 262143.
constexpr int32_t kNoKey = -1;
const std::vector<SheetText*> kNone;

}  // namespace

SheetLabelIndex::SheetLabelIndex(const SheetRecord* sheet) : sheet_(sheet), outer_(gLiving) { gLiving = this; }

SheetLabelIndex::~SheetLabelIndex() {
  // Only the innermost index takes itself off the chain, so indexes must end in the reverse order
  // of their making.
  if (gLiving == this) gLiving = outer_;
}

SheetLabelIndex* SheetLabelIndex::Of(const SheetRecord* sheet) {
  // Only the innermost index is asked; one further out is not found, even for its own sheet.
  return gLiving && sheet && gLiving->sheet_ == sheet ? gLiving : nullptr;
}

SheetLabelIndex::Key SheetLabelIndex::KeyOf(const SheetText* text) {
  // The bits above the low 16 keep the groups apart: number 5 gives 5 as a net label, 65541 as a
  // name and 196613 as a bus label. The cast to 16 bits stops a negative number from running into
  // them.
  switch (text->stored.textKind) {
    case kTextNetLabel:
      return int32_t(uint16_t(text->stored.ownerNumber));
    case kTextName:
      return int32_t(1 << 16 | uint16_t(text->stored.ownerId));
    case kTextBusLabel:
      return int32_t(3 << 16 | uint16_t(text->stored.ownerNumber));
    default:
      return kNoKey;
  }
}

const std::vector<SheetText*>& SheetLabelIndex::NetLabels(int32_t wireNumber) {
  // The list returned lives in the index, and a later question may extend or clear it.
  TakeIn();
  auto found = byKey_.find(int32_t(uint16_t(wireNumber)));
  return found == byKey_.end() ? kNone : found->second;
}

const std::vector<SheetText*>& SheetLabelIndex::BusLabels(int32_t segmentNumber) {
  TakeIn();
  auto found = byKey_.find(int32_t(3 << 16 | uint16_t(segmentNumber)));
  return found == byKey_.end() ? kNone : found->second;
}

const std::vector<SheetText*>& SheetLabelIndex::Names(int32_t ownerId) {
  TakeIn();
  auto found = byKey_.find(int32_t(1 << 16 | uint16_t(ownerId)));
  return found == byKey_.end() ? kNone : found->second;
}

const std::vector<SheetText*>& SheetLabelIndex::Owned(int32_t ownerId) {
  // The owners are kept from the first ask on: the list is met again once.
  if (!owners_) owners_ = stale_ = true;
  TakeIn();
  auto found = byKey_.find(int32_t(2 << 16 | uint16_t(ownerId)));
  return found == byKey_.end() ? kNone : found->second;
}

SheetLabelIndex::Key SheetLabelIndex::OwnerKeyOf(const SheetText* text) const {
  // Owner 0 is no component's: the texts of none, as many as the sheet's
  // free texts and labels, are not kept.
  return owners_ && text->stored.ownerId != 0 ? int32_t(2 << 16 | uint16_t(text->stored.ownerId)) : kNoKey;
}

// The texts behind the last one met, or all of them again when that one left.
void SheetLabelIndex::TakeIn() {
  // This must come before met_ is used, as the text it points to may be gone.
  if (stale_) {
    stale_ = false;
    met_ = nullptr;
    order_.clear();
    byOrder_.clear();
    byKey_.clear();
  }
  if (met_ == sheet_->lastText) return;
  for (SheetText* t = met_ ? met_->next : WalkSheetTexts(sheet_); t; t = t->next) {
    // Order numbers only have to rise, so gaps and a restart of the walk do no harm.
    const uint64_t at = nextOrder_++;
    order_.emplace(t, at);
    if (ordered_) byOrder_.emplace_hint(byOrder_.end(), at, t);
    Place(t);
    met_ = t;
  }
}

// Into its keys' texts, at its place in the list.
void SheetLabelIndex::Place(SheetText* text) {
  File(text, KeyOf(text));
  File(text, OwnerKeyOf(text));
}

void SheetLabelIndex::File(SheetText* text, Key key) {
  if (key == kNoKey) return;
  std::vector<SheetText*>& texts = byKey_[key];
  // The text must already have its order number, since at() throws without one.
  const uint64_t at = order_.at(text);
  // A text taken in from the list's end lands at the end at once.
  if (texts.empty() || order_.at(texts.back()) < at) {
    texts.push_back(text);
    return;
  }
  // A rekeyed text returns to its list place: order 4 goes between 2 and 7.
  texts.insert(std::upper_bound(texts.begin(), texts.end(), at,
                                [&](uint64_t a, const SheetText* t) { return a < order_.at(t); }),
               text);
}

void SheetLabelIndex::Remove(const SheetText* text) {
  Unfile(text, KeyOf(text));
  Unfile(text, OwnerKeyOf(text));
}

void SheetLabelIndex::Unfile(const SheetText* text, Key key) {
  if (key == kNoKey) return;
  auto found = byKey_.find(key);
  if (found == byKey_.end()) return;
  std::vector<SheetText*>& texts = found->second;
  // An emptied list stays under its key and answers like kNone.
  texts.erase(std::remove(texts.begin(), texts.end(), text), texts.end());
}

SheetText* SheetLabelIndex::PredecessorIn(const SheetText* text, SheetText* const* head) {
  for (SheetLabelIndex* index = gLiving; index; index = index->outer_) {
    // The address of the sheet's firstText tells which index serves this list.
    if (!index->sheet_ || head != &index->sheet_->firstText) continue;
    auto held = index->order_.find(text);
    if (held == index->order_.end()) break;
    if (!index->ordered_) {
      // The reverse map is built at the first such question; TakeIn and Leaving then keep it up to
      // date.
      index->ordered_ = true;
      for (const auto& [t, at] : index->order_) index->byOrder_.emplace(at, const_cast<SheetText*>(t));
    }
    auto at = index->byOrder_.find(held->second);
    SheetText* previous = at == index->byOrder_.begin() ? nullptr : std::prev(at)->second;
    // Trusted only when the list agrees.
    if (previous ? previous->next == text : *head == text) return previous;
    break;
  }
  // Null already means that the text is first, so "not known" needs a value of its own.
  return SearchPredecessor<SheetText>();
}

void SheetLabelIndex::Leaving(const SheetText* text) {
  for (SheetLabelIndex* index = gLiving; index; index = index->outer_) {
    auto held = index->order_.find(text);
    if (held == index->order_.end()) continue;
    index->Remove(text);
    if (index->ordered_) index->byOrder_.erase(held->second);
    index->order_.erase(held);
    // The list is met again from its start: the text after it is unknown now.
    if (text == index->met_) index->stale_ = true;
  }
}

// The text is unfiled by its present keys but keeps its order number for Rekeyed.
void SheetLabelIndex::Rekeying(const SheetText* text) {
  for (SheetLabelIndex* index = gLiving; index; index = index->outer_)
    if (index->order_.count(text)) index->Remove(text);
}

// A text not yet met is skipped, as TakeIn will file it under its new keys.
void SheetLabelIndex::Rekeyed(SheetText* text) {
  for (SheetLabelIndex* index = gLiving; index; index = index->outer_)
    if (index->order_.count(text)) index->Place(text);
}
