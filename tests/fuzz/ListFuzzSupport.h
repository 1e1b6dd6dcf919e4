// What the fuzz targets of the parts-list and net-list imports share: the
// footprint generators ready as the program has them, and a design to import
// into. Every question is answered yes, so the whole list is read.
#pragma once

#include <cstdint>
#include <string>

#include "board/database/connectivity/ConnectivityHooks.h"
#include "board/database/records/DesignRunState.h"
#include "board/editing/texts/PadTexts.h"
#include "board/footprints/creation/InternalFootprint.h"
#include "board/routing/netlist/ImportLines.h"
#include "board/routing/netlist/NetListImport.h"
#include "board/routing/netlist/PartsListImport.h"
#include "board/shell/settings/GeneratorSettings.h"
#include "platform/core/Strings.h"
#include "tests/fuzz/BoardFuzzSupport.h"

namespace fuzz {

inline void InitListFuzzing() {
  InitBoardFuzzing();
  InitPadTextPlacement();
  InstallInternalFootprintTexts();
  InitGeneratorSettings();
}

inline DesignRecord* NewListDesign() {
  InstallBoardFuzzHooks();
  ResetConnectivityHooks();
  InitGeneratorSettings();
  Str255 title;
  CToPStr("board", title);
  DesignRecord* design = NewDesignRecord(title, nullptr, nullptr, nullptr);
  if (design) {
    design->snapToGridFlag = 0;
    DrawFields(design)->currentLayer = 2;
  }
  return design;
}

// Reads the bytes as a parts list into the current design.
inline bool ImportPartsBytes(const std::string& bytes) {
  ImportFile file;
  OpenImportMemory(reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()), &file);
  int32_t before = 0;
  return ReadPartsList(&file, &before);
}

}  // namespace fuzz
