// The packager program: start-up, the command road, the File commands that act
// on documents (New, Open with conversion of text files, Save, Save As Text,
// Revert File, Close and Exit) and quitting.
//
//   int main(int argc, char** argv) {
//     return StartApplication(argc, argv, "packager", kPackagerIconId, packager::PackagerMain);
//   }
#pragma once

#include <string>

#include "packager/document/PackageDocument.h"
#include "platform/ui/Menus.h"

namespace packager {

constexpr int16_t kPackagerIconId = 128;

int PackagerMain();
// Everything the start sets up after the memory: failure frames, the kit's
// application with its menu bar, the handlers and the find settings.
void InitPackager();
// The packager's one install of the hooks of its rooms (gPackagerHooks):
// the package windows' and the index progress note.
void InstallPackagerHooks();
uint8_t DispatchPackagerCommand(WindowRef front, MenuCommandRecord* record);
bool DoPackagerFileMenu(uint16_t command);

// Asks for a new file with the save dialog; none when cancelled or refused.
PackageDocument* CreatePackageFile(const std::string& prompt, const std::string& defaultName,
                                   bool openWindow, const FSSpec* source);
// Without a file the open dialog asks; a chosen file that is not a packaging
// file is converted from its text form.
void ChooseAndOpenPackageFile(const FSSpec* file, bool handedOver);
// False when the close was cancelled.
bool ClosePackageDocument(PackageDocument* document, bool discard);
// False when a close was cancelled.
bool CloseAllPackageDocuments();
void SavePackageDocument(bool asText);

}  // namespace packager
