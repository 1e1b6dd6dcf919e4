// What a record file on disk holds, read with the kit's reader: the ids of
// its records in file order (free records left out).
//
//   EXPECT_EQ(record_file_checks::RecordIds(spec), (std::vector<uint8_t>{1, 2}));
#pragma once

#include <cstdint>
#include <vector>

#include "kit/RecordFile.h"
#include "platform/core/Files.h"

namespace record_file_checks {

// Empty when the file cannot be opened as a record file.
inline std::vector<uint8_t> RecordIds(const FSSpec& spec) {
  std::vector<uint8_t> ids;
  RecordFile file{};
  if (OpenRecordFile(&spec, true, &file)) return ids;
  int32_t position = 0, size = 0;
  uint8_t id = 0;
  for (;;) {
    id = 0;  // any record
    if (NextRecord(&file, &position, &size, &id) != noErr || !position) break;
    if (id != kFreeRecordId) ids.push_back(id);
  }
  CloseRecordFile(&file, false);
  return ids;
}

}  // namespace record_file_checks
