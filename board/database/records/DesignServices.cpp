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

// ---- Master references ------------------------------------------------------------

ElementArray NewMasterReferenceArray() {
  ElementArray table = NewElementArray(gApplicationZone, kMasterReferenceSize, 0, 0);
  if (!table) return 0;
  void* dummy = nullptr;
  if (AddElement(table, &dummy) != 0 || !dummy) {
    DisposeElementArray(table);
    return 0;
  }
  std::memset(dummy, 0, kMasterReferenceSize);
  SetElementArrayRefValue(table, 0);
  return table;
}

Handle MasterReferencePairData(ElementArray table) {
  return table ? Handle(GetElementArrayRefValue(table)) : 0;
}

void SetMasterReferencePairData(ElementArray table, Handle pairs) {
  if (table) SetElementArrayRefValue(table, intptr_t(pairs));
}

void DisposeMasterReferenceTable(ElementArray table) {
  if (!table) return;
  Handle pairs = MasterReferencePairData(table);
  if (IsValidHandle(pairs)) DisposeHandle(pairs);
  DisposeElementArray(table);
}

namespace {
constexpr int32_t kMaxRecordPairBytes = 65528;  // whole pairs in a 16-bit length
}  // namespace

MasterReferenceAppender::MasterReferenceAppender(ElementArray table) : table_(table) {
  Handle data = MasterReferencePairData(table);
  used_ = IsValidHandle(data) ? GetHandleSize(data) : 0;
}

int32_t MasterReferenceAppender::Add(const uint32_t* pairs, int32_t pairCount) {
  if (!table_ || used_ < 0) return 0;
  Handle data = MasterReferencePairData(table_);
  if (!IsValidHandle(data)) {
    data = NewHandleInZone(gApplicationZone, 0, false);
    if (!data) return 0;
    SetMasterReferencePairData(table_, data);
  }
  int32_t bytes = int32_t(std::clamp<int64_t>(int64_t(pairCount) * 8, 0, kMaxRecordPairBytes));
  Size room = GetHandleSize(data);
  if (int64_t(used_) + bytes > room) {
    int64_t grown = std::max<int64_t>(int64_t(used_) + bytes, int64_t(room) * 3 / 2 + 64);
    if (grown > kMaxBlockSize || SetHandleSize(data, Size(grown)) != noErr) {
      if (SetHandleSize(data, used_ + bytes) != noErr) return 0;
    }
  }
  MasterReference record{uint32_t(used_), uint16_t(bytes)};
  void* slot = nullptr;
  int32_t index = AddElement(table_, &slot);
  if (index < 1 || !slot) return 0;
  std::memcpy(slot, &record, sizeof record);
  if (bytes > 0) std::memcpy(HandleData(data) + used_, pairs, size_t(bytes));
  used_ += bytes;
  return index;
}

void MasterReferenceAppender::Finish() {
  if (!table_ || used_ < 0) return;
  Handle data = MasterReferencePairData(table_);
  if (IsValidHandle(data) && GetHandleSize(data) != used_) SetHandleSize(data, used_);
  used_ = -1;
}

OSErr WriteMasterReferenceTable(ElementArray table, StreamRef stream) {
  if (!table || !stream) return kErrInvalidParameter;
  Handle pairs = MasterReferencePairData(table);
  // Free slots are listed in slot order, as a reader lists them.
  if (ElementArrayHeader* h = element_array_detail::Header(table);
      h->indexLimit > 0 && !(h->flags & kElementsPacked)) {
    h->lowestFreed = 0;
    h->highestFreed = h->indexLimit - 1;
    RebuildFreeList(table);
  }
  // The handle of the pair data means nothing in a file: the stored form
  // carries 0 in its place, so that the same table always gives the same bytes.
  SetElementArrayRefValue(table, 0);
  OSErr code = ArmFailureFrame([&] {
    RaiseFailure(WriteElementArray(table, stream, nullptr));
    int32_t count = IsValidHandle(pairs) ? GetHandleSize(pairs) : 0;
    RaiseFailure(WriteStreamLong(stream, count));
    if (count > 0) {
      HLock(pairs);
      OSErr err = WriteStream(stream, HandleData(pairs), count);
      HUnlock(pairs);
      RaiseFailure(err);
    }
  });
  SetElementArrayRefValue(table, intptr_t(pairs));
  return code;
}

namespace {

void SwapMasterReference(ElementArray, int32_t, ElementWalk* walk) {
  SwapByTemplate(walk->element, "LW");
}

}  // namespace

OSErr ReadMasterReferenceTable(ElementArray* slot, StreamRef stream, bool swapped, bool) {
  if (!slot || !stream) return kErrInvalidParameter;
  DisposeMasterReferenceTable(*slot);
  *slot = 0;
  ElementArray table = 0;
  Handle pairs = 0;
  OSErr code = ArmFailureFrame([&] {
    RaiseFailure(ReadElementArray(gApplicationZone, &table, stream, nullptr));
    const ElementArrayHeader* h = element_array_detail::Header(table);
    if (h->elementSize != kMasterReferenceSize || h->indexLimit < 1 || IsElementFree(table, 0))
      RaiseFailure(kErrInvalidParameter);
    // The stored reference value is the writer's; the table's own comes below.
    SetElementArrayRefValue(table, 0);
    if (swapped) ForEachElement(table, 0, 0, SwapMasterReference, 0);
    int32_t count = 0;
    RaiseFailure(ReadStreamLong(stream, &count));
    if (count < 0) RaiseFailure(kErrInvalidParameter);
    if (count > StreamBytesLeft(stream)) RaiseFailure(kErrEndOfFile);
    if (count == 0) return;
    pairs = NewHandleInZone(gApplicationZone, count, false);
    if (!pairs) {
      ShowErrorAlertText(
          "Unable to allocate Memory for internal master reference. Allocate more memory and "
          "reload Document!");
      RaiseFailure(SkipStream(stream, count));
      return;
    }
    RaiseFailure(ReadStreamExactly(stream, HandleData(pairs), count));
    // The pairs are two 32-bit values each; they convert like the records.
    if (swapped) SwapLongs(HandleData(pairs), count & ~3);
  });
  if (code) {
    DisposeHandle(pairs);
    DisposeElementArray(table);
    return code;
  }
  SetMasterReferencePairData(table, pairs);
  *slot = table;
  return noErr;
}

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
  for (void* node = FirstNode(list); node; node = NextNode(list, node))
    styles.insert(static_cast<TextStyle*>(node));
  return styles;
}

}  // namespace

void CountTextStyleUse(TextStyleList list, TextRecord* texts) {
  if (!list) return;
  auto styles = StylesOf(list);
  for (TextStyle* style : styles) style->value = 0;
  for (TextRecord* text = texts; text; text = text->next)
    if (styles.count(text->style)) text->style->value++;
  TextStyle* most = nullptr;
  for (void* node = FirstNode(list); node; node = NextNode(list, node)) {
    auto* style = static_cast<TextStyle*>(node);
    if (!most || style->value > most->value) most = style;
  }
  if (most && most != FirstNode(list)) {
    RemoveNode(list, most, nullptr, false);
    PushNode(list, most);
  }
}

void NumberTextStyles(TextStyleList list) {
  int32_t number = 0;
  for (void* node = FirstNode(list); node; node = NextNode(list, node))
    static_cast<TextStyle*>(node)->value = number++;
}

TextStyle* FindTextStyleByNumber(TextStyleList list, int32_t number) {
  for (void* node = FirstNode(list); node; node = NextNode(list, node))
    if (static_cast<TextStyle*>(node)->value == number) return static_cast<TextStyle*>(node);
  return nullptr;
}

void MergeTextStyles(TextStyleList list, TextRecord* texts) {
  if (!list) return;
  InitTextStyles();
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
    if (text->stored.layer < 1 || text->stored.layer > 32) text->stored.layer = 1;
    BitSet(set, text->stored.layer - 1);
    if (text->stored.pinNode == kTextNetName) SetTextFlag(text, kTextNotVisible, true);
  }
  std::memcpy(design->textLayerSet, set, sizeof set);
}
