// The photoplot library's hooks: what its jobs and dialogs ask of the
// photoplotter. The program fills the record at start-up
// (InstallPhotoplotterHooks); PhotoplotHookRecord names its members for the
// start-up test.
#pragma once

#include <cstdint>

#include "platform/core/HookRecords.h"

struct PhotoplotHooks {
  // The tool selection of the board editor ("Select Tools for Output", window
  // kind, output flag 1): true when the user confirmed the tools enabled in
  // the design's fabrication tools. None installed: the tools enabled in the
  // design are taken as they are.
  bool (*selectOutputTools)(int16_t windowKind, int16_t output) = nullptr;
  // Installs the photoplotter's menu bar for a tool: -1 the reduced bar while
  // a job runs, 0 the normal one. None installed: nothing changes.
  void (*photoplotMenuBar)(int16_t tool) = nullptr;
  // Re-derives the layer sets of the table from the current design after the
  // user changed it in the dialog (the aperture validator installs it; none:
  // the layer sets stay as they are).
  void (*validateApertureTable)() = nullptr;
};
extern PhotoplotHooks gPhotoplotHooks;

HookRecordInfo PhotoplotHookRecord();
