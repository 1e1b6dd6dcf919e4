// The packager program: start-up, the command road, the File commands that act
// on documents (New, Open with conversion of text files, Save, Save As Text,
// Revert File, Close and Exit) and quitting.
//
//   int main(int argc, char** argv) {
//     return StartApplication(argc, argv, "packager", kPackagerIconId, packager::PackagerMain);
//   }
#pragma once

#include <string>
#include <vector>

#include "packager/document/PackageDocument.h"
#include "platform/core/HookRecords.h"
#include "platform/ui/Menus.h"

namespace packager {

constexpr int16_t kPackagerIconId = 128;

int PackagerMain();
// Everything the start sets up after the memory: failure frames, the kit's
// application with its menu bar, the handlers and the find settings.
void InitPackager();
// The packager's one install at start-up: each room hands the rooms below
// what they ask of it (the package windows' commit, close and changes and the
// freeing of their section clipboard; the index progress note). The packager
// keeps no hook record of its own.
void InstallPackagerHooks();
// The records of the libraries the packager is built from, for its start-up test.
std::vector<HookRecordInfo> PackagerHookRecords();
uint8_t DispatchPackagerCommand(WindowRef front, MenuCommandRecord* record);
bool DoPackagerFileMenu(uint16_t command);

// Asks for a new file with the save dialog; none when cancelled or refused.
PackageDocument* CreatePackageFile(const std::string& prompt, const std::string& defaultName, bool openWindow,
                                   const FSSpec* source);
// Without a file the open dialog asks; a chosen file that is not a packaging
// file is converted from its text form.
void ChooseAndOpenPackageFile(const FSSpec* file, bool handedOver);
// False when the close was cancelled.
bool ClosePackageDocument(PackageDocument* document, bool discard);
// False when a close was cancelled.
bool CloseAllPackageDocuments();
void SavePackageDocument(bool asText);

}  // namespace packager
