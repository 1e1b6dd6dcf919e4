// The photoplot library's hooks. It calls nothing out of itself into the
// program: what it calls inside itself is a plain call, handed down by its
// caller where a lower room needs a higher one's work (the aperture dialog
// gets the job's validation). The record holds its two test seams: the
// board editor's tool selection a job asks, and the menu bar a job switches,
// which the job tests answer and watch. PhotoplotHookRecord names them for
// the start-up test.
#pragma once

#include <cstdint>
#include <vector>

#include "board/shell/dialogs/FabToolDialogs.h"
#include "platform/core/HookRecords.h"

// The photoplotter's menu bars: the normal one, and the reduced one while a
// photoplot job runs.
constexpr int16_t kPhotoplotMenuBar = 66;
constexpr int16_t kPhotoplotJobMenuBar = 56;
// Installs bar 56 for mode -1 and bar 66 otherwise.
void InstallPhotoplotMenuBar(int16_t mode);

struct PhotoplotHooks {
  // ---- Test seams ------------------------------------------------------------------------
  // The tool selection of the board editor ("Select Tools for Output", window
  // kind, output flag 1): true when the user confirmed the tools enabled in
  // the design's fabrication tools. None: the tools enabled in the design
  // are taken as they are.
  bool (*selectOutputTools)(int16_t windowKind, int16_t output) = SelectToolsForOutput;
  // The menu bar for a tool: -1 the reduced bar while a job runs, 0 the
  // normal one. None: nothing changes.
  void (*photoplotMenuBar)(int16_t tool) = InstallPhotoplotMenuBar;
};
extern PhotoplotHooks gPhotoplotHooks;

HookRecordInfo PhotoplotHookRecord();
// The library's records, for the start-up test of the program built on it.
std::vector<HookRecordInfo> PhotoplotLibraryHookRecords();
