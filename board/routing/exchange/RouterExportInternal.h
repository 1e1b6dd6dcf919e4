// What the router file's two writers share: the line output, numbers and
// points in file units, the router pins of an object, and the note that the
// export changed the design.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "board/database/exports/TextExport.h"
#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignRecords.h"
#include "platform/core/Memory.h"

namespace router_export {

inline constexpr std::string_view kLineEnd = "\r\n";

inline void Put(std::string_view text) { PutTextOutput(text); }
inline void EndLine() {
  PutTextOutput(kLineEnd);
  FlushTextOutput();
}
inline std::string Number(int32_t value) { return std::to_string(value); }
// A design value in file units.
inline std::string Units(int32_t value) { return std::to_string(value * 60); }

// The router layer of a layer number (0 outside 1..32 or not routed).
int16_t RouterLayerOf(int32_t layer);

// Objects of the current design in list order (a list that runs into itself
// ends where it repeats).
std::vector<Handle> DesignObjects();
// The object's elements (as many as its block holds).
std::vector<DesignElement> ObjectElementsOf(Handle object);
std::string ObjectReferenceText(Handle object);

// True while the Control key is held: the nets go out in the "*NET" form.
bool NetFormChosen();

// Set by whatever the export changes in the design.
extern bool gDesignChangedByExport;

}  // namespace router_export
