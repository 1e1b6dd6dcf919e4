// Automatic thermals. A net whose name equals the label of a data layer is a
// plane net: its copper is the whole layer, and its pins join the plane
// through thermal reliefs. A through-hole pin gets a thermal element on the
// plane layer; a surface-mount pin gets a thermal via just outside its pad
// (a via stack with a thermal on the plane layer) and a trace to the pad; in
// via mode (after a router import) the vias marked for thermals get the
// thermal via stack instead and no via is made.
//
// Also the net operations that share this code: purging all nets, via-stack
// copies, the via stack of a net's vias, detaching an object from its nets.
//
// Everything works on gCurrentDesign. The defaults record is read through
// gDatabaseHooks.connectivity.thermalDefaults (ConnectivityHooks.h): the plane-connection switch,
// the router and design-rule gap and the router track width.
#pragma once

#include <cstdint>
#include <vector>

#include "board/database/records/DesignRecords.h"
#include "kit/ElementArray.h"
#include "platform/core/Memory.h"

// Thermal element flag (element flag bit 14) and the via flags of a thermal
// via: bit 7 marks a via for a thermal (its pad is shown), bit 6 one that has
// its thermal via stack (kept as a forced via by the net checks).
constexpr int32_t kElementThermalBit = 14;
constexpr int32_t kTieThermalMarkBit = 7;
constexpr int32_t kTieThermalMadeBit = 6;

// ---- Runs ---------------------------------------------------------------------------

// After an import: the thermals of every plane net (DoAutoThermals), only
// when the defaults' plane-connection switch is set. viaMode is clear after a
// net-list and an engineering-change import (surface-mount vias made), set
// after a router import (vias taken as routed). True when the switch is
// clear or every placement succeeded.
bool AutoThermalsAfterImport(bool viaMode);
// For every plane net in slot order: a status note "Doing Therms on layer
// <n> with net <name>", that layer's thermals cleared, the net's placed
// (PlaceNetThermals); the note hidden at the end. True when all succeeded.
bool DoAutoThermals(bool viaMode);
// One net (the Nets menu's "Disperse Thermals On Net..."): for a plane net
// PlaceNetThermals, the layer not cleared first (pins that already have their
// thermal keep it and get no second one). Any other net: the error alert
// "Automatic Thermal placement can not proceed. A Data layer with the name
// >> <name> << can not be found!" and false, nothing changed.
bool AutoThermalsForNet(NetRecord* net, bool viaMode);

// ---- Per net --------------------------------------------------------------------------

// Every tie of the net in slot order: vias only in via mode (MarkThermalVia);
// a pin whose element is a through-hole pad gets AddPinThermal, a
// surface-mount pad (or kind 44) AddSmtThermalVia unless in via mode. Pins
// whose element is already a thermal are left alone; a pin whose element is
// missing or carries no layer makes the result false. Then the net's bounds
// are recomputed. False for index 0, a free slot or a layer outside 1..32.
bool PlaceNetThermals(ElementArray netStore, int32_t netIndex, int16_t layer, bool viaMode);
// A thermal element on the plane layer for a through-hole pin: a copy of its
// pad (kinds 1 -> 40, 2 -> 41 with parameters 1 and 3 exchanged, 3 -> 41,
// 4 -> 42, 5 -> 43 exchanged, 6 -> 43; parameter 2 cleared), the design's
// thermal pad gap as parameter 4, flag bit 14, no net or tie; appended to the
// component, the layer added to its layer set. A tie that is no pin: true,
// nothing done. A component that already has a thermal on the layer at the
// pad's point: true, nothing added. False for a missing element, an element
// that carries no layer or is no pad of kinds 1..6, or no memory.
bool AddPinThermal(const TieRecord* pinTie, int16_t layer);
// A thermal via and its trace for a surface-mount pin (see the source for
// where the via goes). A via already there, or the via the pad's copper
// already leads to, only gets the thermal via stack and flags; copper that
// leads to a through-hole pin counts as connected. False when the pin has no
// element, or the via or its trace cannot be made (nothing is then left).
bool AddSmtThermalVia(ElementArray netStore, int32_t netIndex, int32_t pinTie, int16_t layer);
// A via (no pin) with flag bit 7 gets flag bit 6 and the thermal via stack of
// the layer; other ties are left alone. True.
bool MarkThermalVia(int16_t layer, ElementArray netStore, int32_t netIndex, int32_t tie);

// ---- Via stacks -----------------------------------------------------------------------

// The first via stack in use whose slot on the layer holds a thermal (kinds
// 40..48 but 44); else a copy of stack 0 as the next stack, with a kind-40
// thermal of the design's pad gap on the layer; stack 0 when all 16 are in
// use (or the layer is outside 1..32).
int16_t GetThermalViaStack(int16_t layer);
// Copies the 32 layer slots (and the pad rectangle) of one via stack to
// another; false unless both are 0..15.
bool CopyViaStack(int16_t from, int16_t to);
// Every tie of the net that is no pin takes the via stack (0..15; any other
// number changes nothing).
void SetNetTieLayers(NetRecord* net, int16_t stack);

// ---- Clearing -------------------------------------------------------------------------

// Removes from every component the thermal elements (kinds 40..48 but 44)
// on the layer, keeping the order of the rest; pin ties follow their
// elements to their new places. An element that is itself a connected pin
// is kept. True.
bool ClearLayerThermals(int16_t layer);
// "Purge All Nets": for every net in slot order, a plane net's layer
// thermals cleared, the net deleted with its links and generated number;
// then no element of any component refers to a net or tie.
void ClearPlaneNetThermals();
// Every pin tie of any net that refers to the object becomes a junction
// (kind 4, no object or element) and the element loses its net and tie
// references. True when any tie changed.
bool DetachObjectFromNets(Handle object);
// The same for several objects in one pass over the nets.
bool DetachObjectsFromNets(const std::vector<Handle>& objects);
