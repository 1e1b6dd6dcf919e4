#include "board/routing/hooks/RoutingHooks.h"

RoutingHooks gRoutingHooks;

namespace {

const HookMember kRoutingHookMembers[] = {
    QUORL_HOOK(RoutingHooks, askNetListMergeMode, nullptr),
    QUORL_HOOK(RoutingHooks, netListImportOptions, nullptr),
    QUORL_HOOK(RoutingHooks, placeImportedParts, nullptr),
    QUORL_HOOK(RoutingHooks, askResequenceDirection, nullptr),
    QUORL_HOOK(RoutingHooks, ecoPlacePart, nullptr),
    QUORL_HOOK(RoutingHooks, ecoAutoPlace, nullptr),
    QUORL_HOOK(RoutingHooks, ecoReconnect, nullptr),
};

}  // namespace

HookRecordInfo RoutingHookRecord() { return HookRecordOf("gRoutingHooks", gRoutingHooks, kRoutingHookMembers); }

std::vector<HookRecordInfo> BoardRoutingHookRecords() { return {RoutingHookRecord()}; }
