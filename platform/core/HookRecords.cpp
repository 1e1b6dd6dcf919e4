/*
 * Compares the function pointers in hook records with their defaults, using each member's offset,
 * and reports as "record.member" the hooks still unset and the test seams no longer at their start
 * value.
 */
#include "platform/core/HookRecords.h"

#include <cstring>

namespace {

using AnyProc = void (*)();

// Copied bytewise because the slot is known only by its offset; a null record reads as an empty
// slot.
AnyProc SlotAt(const void* record, size_t offset) {
  AnyProc slot = nullptr;
  if (record) std::memcpy(&slot, static_cast<const unsigned char*>(record) + offset, sizeof slot);
  return slot;
}

}  // namespace

std::vector<std::string> EmptyHooks(const HookRecordInfo& info) {
  std::vector<std::string> empty;
  for (size_t i = 0; i < info.count; ++i) {
    const HookMember& m = info.members[i];
    // A member reaching past the record's size is skipped, so nothing outside the record is read.
    if (m.optional || m.offset + sizeof(AnyProc) > info.size) continue;
    const AnyProc slot = SlotAt(info.record, m.offset);
    // A slot still holding its default counts as empty, the same as null.
    if (!slot || slot == SlotAt(info.defaults, m.offset)) empty.push_back(std::string(info.name) + "." + m.name);
  }
  return empty;
}

std::vector<std::string> ReplacedTestSeams(const std::vector<HookRecordInfo>& infos) {
  std::vector<std::string> replaced;
  for (const HookRecordInfo& info : infos)
    for (size_t i = 0; i < info.count; ++i) {
      const HookMember& m = info.members[i];
      if (!m.testSeam || m.offset + sizeof(AnyProc) > info.size) continue;
      const AnyProc start = SlotAt(info.defaults, m.offset);
      // A seam without a default is reported too, since there is nothing to compare it with.
      if (!start || SlotAt(info.record, m.offset) != start) replaced.push_back(std::string(info.name) + "." + m.name);
    }
  return replaced;
}

std::vector<HookRecordInfo> JoinHookRecords(std::initializer_list<std::vector<HookRecordInfo>> lists) {
  std::vector<HookRecordInfo> joined;
  for (const std::vector<HookRecordInfo>& list : lists) joined.insert(joined.end(), list.begin(), list.end());
  return joined;
}

std::vector<std::string> EmptyHooks(const std::vector<HookRecordInfo>& infos) {
  std::vector<std::string> empty;
  for (const HookRecordInfo& info : infos) {
    std::vector<std::string> one = EmptyHooks(info);
    empty.insert(empty.end(), one.begin(), one.end());
  }
  return empty;
}
