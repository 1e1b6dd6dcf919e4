// The net-list import: the "NET LIST" file ties the pins of the parts on the
// board into nets, lays a rat line for every new connection and finishes
// each net by the merge mode chosen (replace, add, append, revise, and the
// two delete modes, which keep the list's rat lines as they were laid).
//
//   ImportNetList();                     // File > Import > Netlist...
//   ImportNetListFile(&spec);            // a chosen file, options as they stand
//
// The two option dialogs ("Append NET Options..." and "Net List Import")
// are reached through hooks that the dialogs install; without them the
// defaults' stored mode and options are used as they stand.
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecords.h"
#include "board/routing/netlist/ImportLines.h"
#include "kit/ElementArray.h"
#include "platform/core/Files.h"

// The merge modes (the defaults' netListMergeMode).
enum : int16_t {
  kNetListReplace = 1,
  kNetListAdd = 2,
  kNetListAppend = 3,
  kNetListRevise = 4,
  kNetListDelete = 5,
  kNetListDeleteNets = 6,
};

// Flag bit 4 of nets and ties: named by the list in this run.
constexpr int32_t kNetListedBit = 4;
constexpr int32_t kTieListedBit = 4;
constexpr int32_t kTieCheckedBit = 5;
// The width of the rat lines laid while the list is read.
constexpr int16_t kListRatLineWidth = 8;

// The defaults' net-list options, asked by the import with the options
// dialog (NetListImportOptionsDialog).
struct NetListImportOptions {
  uint8_t autoConnectPlanes;
  uint8_t placeNetsOnOneLayer;
  uint8_t allowedLayers[4];
  int16_t netListLayer;
  int32_t defaultTraceWidth;
};

// The open dialog "Select Net List File"; false when cancelled.
bool ChooseNetListFile(FSSpec* spec);
// The whole import: the mode, the file, the options, then the run.
void ImportNetList();
// The run on a chosen file with the mode and options in force.
bool ImportNetListFile(const FSSpec* spec);
// The run on an open list (a file, or bytes in memory). True when it ended
// without a failure (at "/END.", an empty line or the end of the file).
bool ReadNetList(ImportFile* file);

// One connection line as read: net name (empty: the net of the line above),
// reference and pin, each cut to fit with its message.
struct NetListLine {
  Str255 netName;
  Str255 reference;
  Str255 pin;
};
void ReadNetListLine(const ImportLine& line, NetListLine* connection);

void FinishImportedNet(ElementArray netStore, int32_t netIndex, bool planeNet, int16_t planeLayer);
void PruneUnlistedPins(NetRecord* net, bool planeNet, int16_t planeLayer);
void FinishNetListImport(const ListSource& source);
