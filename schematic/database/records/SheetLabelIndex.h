// A sheet's net labels by wire number, its bus labels by segment number and
// its NAME texts by owner, for a pass that asks after them again and again:
// the ASCII import, whose splits of nets joined by name rename the labels and
// net-symbol names of every piece split off, would otherwise walk every text
// of the sheet at each split, and a deletion of many wires and bus segments
// at each of them. While an index lives for a sheet, the renames of its nets
// (labels/SheetLabels.h) and the label look-ups of queries/SheetQueries.h ask
// it instead of walking the sheet's texts. The index made last is the one
// asked until it goes.
//
// It takes the sheet's texts in as it is asked: those it has not met yet lie
// behind the last text it met, at the list's end, for a pass that puts texts
// only at the end of the list (NewSheetText, or a chain spliced onto the
// end). The record routines tell it of every text unlinked from a list or
// freed and of every change of a text's kind or owners (records/SheetRecords.h
// writes those fields only through its setters), so the texts it holds are
// the list's, each under its kind and owner of the moment, in list order.
//
// Once asked, it keeps every text by its owner id as well, for a pass that
// asks after the texts of many components while it changes some of them
// (the engineering-change steps).
//
//   SheetLabelIndex index(sheet);  // for the pass
//   ...
//   if (SheetLabelIndex* labels = SheetLabelIndex::Of(sheet))
//     for (SheetText* t : labels->NetLabels(wire->number)) ...
#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

struct SheetRecord;
struct SheetText;

class SheetLabelIndex {
 public:
  explicit SheetLabelIndex(const SheetRecord* sheet);
  ~SheetLabelIndex();
  SheetLabelIndex(const SheetLabelIndex&) = delete;
  SheetLabelIndex& operator=(const SheetLabelIndex&) = delete;

  // The index of the sheet, when one lives; none otherwise.
  static SheetLabelIndex* Of(const SheetRecord* sheet);

  // The net labels (kind -5) owned by the wire number, the bus labels (kind
  // -6) owned by the bus segment number, and the NAME texts (kind -4) of the
  // owner id, in list order.
  const std::vector<SheetText*>& NetLabels(int32_t wireNumber);
  const std::vector<SheetText*>& BusLabels(int32_t segmentNumber);
  const std::vector<SheetText*>& Names(int32_t ownerId);
  // Every text of the owner id (a component's, from 1), of any kind, in list order.
  const std::vector<SheetText*>& Owned(int32_t ownerId);

  // The text before the text in the list at head, when a living index of
  // that list holds the text (none for the list's first), so that a text is
  // deleted without a search from the head; SearchPredecessor<SheetText>()
  // when no index can tell.
  static SheetText* PredecessorIn(const SheetText* text, SheetText* const* head);

  // What the record routines tell the living index: a text is about to leave
  // its list or be freed; a text's kind or owners are about to change, and
  // have changed.
  static void Leaving(const SheetText* text);
  static void Rekeying(const SheetText* text);
  static void Rekeyed(SheetText* text);

 private:
  using Key = int32_t;  // kind and owner
  static Key KeyOf(const SheetText* text);
  // The key of the text among its owner's texts, when those are kept.
  Key OwnerKeyOf(const SheetText* text) const;
  void TakeIn();
  void File(SheetText* text, Key key);
  void Unfile(const SheetText* text, Key key);
  void Place(SheetText* text);
  void Remove(const SheetText* text);

  const SheetRecord* sheet_;
  SheetLabelIndex* outer_;    // the index that lived before, while this one lives
  SheetText* met_ = nullptr;  // the last text taken in
  bool stale_ = false;        // the last text met left: everything is taken in again
  bool owners_ = false;       // the texts are kept by owner id too
  bool ordered_ = false;      // the texts are kept by their place too (byOrder_)
  uint64_t nextOrder_ = 0;
  std::unordered_map<const SheetText*, uint64_t> order_;  // the texts held, with their place in the list
  std::map<uint64_t, SheetText*> byOrder_;
  std::unordered_map<Key, std::vector<SheetText*>> byKey_;
};
