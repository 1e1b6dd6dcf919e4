/*
 * Defines the routing hook record and the table naming its three seams with their reasons;
 * RoutingHookRecord pairs the two, and BoardRoutingHookRecords returns that pair as a list of one.
 */
#include "board/routing/hooks/RoutingHooks.h"

RoutingHooks gRoutingHooks;

namespace {

const HookMember kRoutingHookMembers[] = {
    QUORL_TEST_SEAM(RoutingHooks, askResequenceDirection, "the resequencing's tests answer the direction"),
    QUORL_TEST_SEAM(RoutingHooks, ecoPlacePart, "the engineering changes' tests place a part of their own, or none"),
    QUORL_TEST_SEAM(RoutingHooks, ecoAutoPlace, "the engineering changes' tests watch the placement, or skip it"),
};

}  // namespace

HookRecordInfo RoutingHookRecord() { return HookRecordOf("gRoutingHooks", gRoutingHooks, kRoutingHookMembers); }

std::vector<HookRecordInfo> BoardRoutingHookRecords() { return {RoutingHookRecord()}; }
