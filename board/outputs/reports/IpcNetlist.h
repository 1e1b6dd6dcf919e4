// The IPC-D-356A net list of a board, for bare-board testing: comment and
// parameter records, one 80-column test record for every pin of a placed
// device and every drilled via of every net, and the end record "999".
//
//   column  1-3   "317" drilled feature, "327" surface pad
//           4-17  net name             21-26 reference designator ("VIA")
//           27    "-"                  28-31 pin name
//           33-38 "D", hole in ten-thousandths of an inch, "P" (plated)
//           39-41 "A" and the access code (00 both sides, 01 top, 32 bottom)
//           42-49 "X", sign, X in ten-thousandths of an inch
//           50-57 "Y", sign, Y in ten-thousandths of an inch
//
// Units are "CUST 0": inches, every length in ten-thousandths. Positions are
// measured from the board datum with Y upwards, as the films and drill files
// have them, so the tester's points land on the photoplotted pads.
#pragma once

#include <cstdint>
#include <string>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignRecords.h"
#include "board/outputs/reports/ReportOutput.h"
#include "platform/core/Memory.h"

// Access code of a pad that no side names: columns 39-41 stay blank.
constexpr int16_t kIpcNoAccess = 99;

// One 80-character test record. x and y are mils from the datum, Y upwards.
std::string FormatIpcRecord(const char* code, const std::string& netName, const std::string& reference,
                            const std::string& pinName, bool drilled, int32_t hole, bool plated, bool hasAccess,
                            int16_t access, int32_t x, int32_t y);

// 0 for a pad with a hole (PARAM2 2 or more); else by the type of its layer:
// 1 top pads (4), 32 bottom pads (21), kIpcNoAccess any other.
int16_t PadAccessCode(const DesignRecord* design, const DesignElement& pad);

// Writes the whole net list through the report writer (to the report's file
// while gPlotToFile is set), asking the target-OS question first. Escape
// ends the walk after the current net; "999" is still written. True.
bool WriteIPC356Netlist(DesignRecord* design);
