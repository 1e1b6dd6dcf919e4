// The data validation of a design whose records have gone inconsistent: it
// purges invalid elements and empty objects, duplicate and orphaned texts,
// rebuilds layer sets, master references and net numbers, checks nets and
// shorts, and converts the version of designs with old arc records. It runs
// once per request (gValidateRequested, set by the Utilities menu's
// validation command and by a Ctrl-click on the selection tool) from the idle
// pass of the design window, one step per option of the defaults'
// validateOptions (bit 0 every step, bits 1 to 8 single steps).
//
//   gValidateRequested = 1;
//   ValidateDesignData(design);  // the design window's idle pass does this
//
// Also the recount of a design's records into the working counters.
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/TextRecord.h"
#include "kit/ElementArray.h"

// The validation steps (bits of validateOptions, bit 0 the most significant
// bit of the first byte).
enum : int32_t {
  kValidateAll = 0,
  kValidatePurgeRecords = 1,
  kValidatePurgeTexts = 2,
  kValidateOrganizeTexts = 3,
  kValidateDevices = 4,
  kValidateNets = 5,
  kValidateTextVisibility = 6,
  kValidateOldArcs = 7,
  kValidateShorts = 8,
};

// The validation pass of the idle tick: nothing unless gValidateRequested is
// set and a design is given. See the source for the steps.
void ValidateDesignData(DesignRecord* design);
// The steps that take an option bit from the defaults; the validation runs
// with the bits given (the design window's pass reads the defaults' bits).
void ValidateDesignDataWith(DesignRecord* design, const uint8_t options[4]);

// Counts objects, elements, pins (layered elements), holes (pins whose
// second parameter exceeds 1, and vias), nets, ties, links, vias (ties whose
// kind exceeds 1 and whose flag bit 7 is set), texts and label characters
// into gDesignCounters and the design's saved counters; devices count 0.
void CountDesignRecords(DesignRecord* design);

// Zeroes the invalid elements of every object (empty bounds, kinds outside
// 1..88, lines and areas of no extent) and removes them; an object with no
// usable element left is selected (and deleted by the validation).
void PurgeInvalidRecords(DesignRecord* design);
// Texts owned by a negative object number and hidden free texts are
// selected (for deletion); reference texts marked as pin texts become free
// texts; texts outside the design get their bounds again.
void ValidateTextFlags(DesignRecord* design);
// Removes the zeroed elements (kind 0) of an object: the pin ties of the
// elements that stay are pointed at their new places, those of removed pins
// become plain junctions; an object left with no element loses its block.
void CompactObjectElements(Handle object, ElementArray netStore, TextRecord* texts);
// Waits until the tick count reaches start + 35 (a status note stays that long).
void WaitTicks35(uint32_t start);

// Deletes the selected objects (with their texts; their pins leave their
// nets) and the selected texts of the current design.
void DeleteSelectedRecords(DesignRecord* design);
