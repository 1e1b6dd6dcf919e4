/*
 * Switches between the photoplotter's two menu bars and reports the library's hooks as records;
 * gPhotoplotHooks starts with the working functions as defaults, and the member table pairs each
 * test seam with the reason it exists.
 */
#include "photoplot/hooks/PhotoplotHooks.h"

#include "platform/ui/Menus.h"

PhotoplotHooks gPhotoplotHooks;

void InstallPhotoplotMenuBar(int16_t mode) {
  SetMenuBar(mode == -1 ? kPhotoplotJobMenuBar : kPhotoplotMenuBar);
  DrawMenuBar();
}

namespace {

const HookMember kPhotoplotHookMembers[] = {
    QUORL_TEST_SEAM(PhotoplotHooks, selectOutputTools, "the job tests confirm the tools as they are"),
    QUORL_TEST_SEAM(PhotoplotHooks, photoplotMenuBar, "the job tests watch the bars switched"),
};

}  // namespace

HookRecordInfo PhotoplotHookRecord() { return HookRecordOf("gPhotoplotHooks", gPhotoplotHooks, kPhotoplotHookMembers); }

std::vector<HookRecordInfo> PhotoplotLibraryHookRecords() { return {PhotoplotHookRecord()}; }
