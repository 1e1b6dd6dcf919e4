/*
 * Defines the one global hook record, its members null until installed, and returns it together
 * with a table of member entries; a hook added to the struct needs a row in that table too.
 */
#include "packager/model/PackagerHooks.h"

namespace packager {

PackagerHooks gPackagerHooks;

namespace {

const HookMember kPackagerHookMembers[] = {
    QUORL_HOOK(PackagerHooks, indexProgress, nullptr),
    QUORL_HOOK(PackagerHooks, commitEntryWindow, nullptr),
    QUORL_HOOK(PackagerHooks, closeEntryWindow, nullptr),
    QUORL_HOOK(PackagerHooks, entryWindowChanged, nullptr),
    QUORL_HOOK(PackagerHooks, openEntryWindow, nullptr),
    QUORL_HOOK(PackagerHooks, clearSectionClipboard, nullptr),
    QUORL_HOOK(PackagerHooks, rowsChanged, nullptr),
};

}  // namespace

HookRecordInfo PackagerHookRecord() { return HookRecordOf("gPackagerHooks", gPackagerHooks, kPackagerHookMembers); }

}  // namespace packager
