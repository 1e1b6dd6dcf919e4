// Status-bar points of a design window (its content) that the scripted runs
// click: the channel cells EXT1 and EXT2, and the library book.
#pragma once

constexpr const char* kExt1Cell = "64 17";
constexpr const char* kExt2Cell = "64 27";
constexpr const char* kBook = "100 12";
