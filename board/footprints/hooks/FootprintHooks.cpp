#include "board/footprints/hooks/FootprintHooks.h"

FootprintHooks gFootprintHooks;

namespace {

const HookMember kFootprintHookMembers[] = {
    QUORL_HOOK(FootprintHooks, editorNextPinIndex, nullptr),
    QUORL_HOOK(FootprintHooks, rotateFootprintElement, nullptr),
    QUORL_HOOK(FootprintHooks, rotateFootprintText, nullptr),
    QUORL_HOOK(FootprintHooks, saveSymbolToLibrary, nullptr),
    QUORL_HOOK(FootprintHooks, editDeviceAttributes, nullptr),
};

}  // namespace

HookRecordInfo FootprintHookRecord() {
  return HookRecordOf("gFootprintHooks", gFootprintHooks, kFootprintHookMembers);
}
