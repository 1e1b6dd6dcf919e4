// Field strings: the tab-separated fields of a package record (its package
// fields, a section's pin names), read and replaced by number.
//
//   std::string designator = GetTabField(PackageOf(p)->packageFields, 2);
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Types.h"

// Field n (from 1) of tab-separated field strings; "" when missing.
std::string GetTabField(std::string_view fields, int32_t n);
std::string GetTabField(Handle fields, int32_t n);
// The fields with field n replaced (empty fields are added up to it).
std::string SetTabField(std::string_view fields, int32_t n, std::string_view value);
