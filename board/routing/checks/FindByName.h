// Find and Find Next: devices by name (or number with Ctrl), devices by
// reference designator, nets by name and traces that end nowhere, each search
// going on after the last item found and starting again from the top once
// nothing more is found.
//
//   gFindText = "R1"; DrawFields(design)->findKind = kFindReference;
//   FindObjectsByName(false);   // the next device labelled R1
#pragma once

#include <cstdint>
#include <string>

enum : int16_t {
  kFindFootprintName = 3,
  kFindReference = 4,
  kFindNetName = 5,
  kFindOpenTrace = 6,
};

inline constexpr const char kNoMatchMessage[] = "No Match or additional Matches were found.";
constexpr int16_t kFindDialogId = 137;

// The program-wide find state: the search text (at most 17 characters) and
// whether a name that contains it matches.
extern std::string gFindText;
extern bool gFindPartial;

// Dialog 137 "Find...": the kind (into the current design's find kind), the
// text and the partial switch; true on "Find", which also starts the search
// from the top.
bool FindObjectDialog();
// Find (newSearch: the dialog first; Cancel ends) or Find Next on the current
// design; the item found is selected (a device) or made current (a net or a
// trace) and scrolled into view; nothing more found: the find state is
// cleared and "No Match or additional Matches were found." shown.
void FindObjectsByName(bool newSearch);
// The Utilities (3701, 3702) and Nets (5807, 5808) menus' Find commands and
// Utilities > "Sort Current Library" (3706), in front of the handlers those
// groups had.
void InstallFindCommands();
