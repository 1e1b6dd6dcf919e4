// The photoplotter's start-up and its one install of the hooks and handlers
// of the libraries it is built from, in the program's own folder, so that its
// start-up test runs the very same install over the records of every library
// the program links (PhotoplotterHookRecords).
//
//   int main(int argc, char** argv) {
//     return StartApplication(argc, argv, kPhotoplotterProgram, kPhotoplotterIconId,
//                             [] { return AppMainFor(kPhotoplotterProgram,
//                                                    kPhotoplotterName, PhotoplotStartCallback); });
//   }
#pragma once

#include <vector>

#include "platform/core/HookRecords.h"

// The board editor's start-up with the photoplotter's command handler, menu
// adjust hook, globals, log name and menu bars; then the start hooks, the
// program's install (InstallPhotoplotterHooks), and the design-open dialog
// (command 2202) unless the command line names designs. Always true.
bool PhotoplotStartCallback();
// The board code's drawing and report export, the photoplotter's own menus'
// handlers in front of the board code's, and its answers to the board code's
// program hooks (the menu bar, a footprint library handed over).
void InstallPhotoplotterHooks();

// The records of the libraries the photoplotter is built from.
std::vector<HookRecordInfo> PhotoplotterHookRecords();
