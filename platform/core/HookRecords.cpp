#include "platform/core/HookRecords.h"

#include <cstring>

std::vector<std::string> EmptyHooks(const HookRecordInfo& info) {
  std::vector<std::string> empty;
  const auto* bytes = static_cast<const unsigned char*>(info.record);
  const auto* defaults = static_cast<const unsigned char*>(info.defaults);
  for (size_t i = 0; i < info.count; ++i) {
    const HookMember& m = info.members[i];
    if (m.optional || m.offset + sizeof(void (*)()) > info.size) continue;
    void (*slot)() = nullptr;
    std::memcpy(&slot, bytes + m.offset, sizeof slot);
    void (*start)() = nullptr;
    if (defaults) std::memcpy(&start, defaults + m.offset, sizeof start);
    if (!slot || slot == start) empty.push_back(std::string(info.name) + "." + m.name);
  }
  return empty;
}

std::vector<std::string> EmptyHooks(const std::vector<HookRecordInfo>& infos) {
  std::vector<std::string> empty;
  for (const HookRecordInfo& info : infos) {
    std::vector<std::string> one = EmptyHooks(info);
    empty.insert(empty.end(), one.begin(), one.end());
  }
  return empty;
}
