/*
 * Defines the one hook record, its hooks all unset, and describes it through a member table.
 */
#include "photoplot/apertures/PhotoplotHooks.h"

PhotoplotHooks gPhotoplotHooks;

namespace {

// A hook missing here is missing from PhotoplotHookRecord.
const HookMember kPhotoplotHookMembers[] = {
    QUORL_HOOK(PhotoplotHooks, selectOutputTools, nullptr),
    QUORL_HOOK(PhotoplotHooks, photoplotMenuBar, nullptr),
    QUORL_HOOK(PhotoplotHooks, validateApertureTable, nullptr),
};

}  // namespace

HookRecordInfo PhotoplotHookRecord() {
  return HookRecordOf("gPhotoplotHooks", gPhotoplotHooks, kPhotoplotHookMembers);
}
