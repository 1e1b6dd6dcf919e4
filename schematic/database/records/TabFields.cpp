/*
 * Reads one field of a tab-separated string by scanning to it, and replaces one by splitting the
 * whole string and joining it again.
 */
#include "schematic/database/records/TabFields.h"

#include <vector>

#include "platform/core/Memory.h"

std::string GetTabField(std::string_view fields, int32_t n) {
  if (n < 1) return {};
  size_t start = 0;
  for (int32_t k = 1; k < n; ++k) {
    size_t tab = fields.find('\t', start);
    if (tab == std::string_view::npos) return {};
    start = tab + 1;
  }
  size_t end = fields.find('\t', start);
  // The last field has no tab after it and runs to the end.
  return std::string(fields.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

std::string GetTabField(Handle fields, int32_t n) {
  if (!fields) return {};
  return GetTabField(std::string_view(HandleData(fields), size_t(GetHandleSize(fields))), n);
}

std::string SetTabField(std::string_view fields, int32_t n, std::string_view value) {
  std::vector<std::string> all;
  size_t start = 0;
  for (;;) {
    size_t tab = fields.find('\t', start);
    // An empty string still gives one empty field.
    all.emplace_back(fields.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  if (n < 1) return std::string(fields);
  // Setting field 4 of the two fields "a" and "b" to "x" makes four, with the third empty.
  if (int32_t(all.size()) < n) all.resize(size_t(n));
  all[size_t(n - 1)] = value;
  std::string out;
  for (size_t i = 0; i < all.size(); ++i) {
    if (i) out += '\t';
    out += all[i];
  }
  return out;
}
