/*
 * Runs one imported first-generation record through the same creation code the tools use. The
 * record's parameters are swapped into the program's global settings and the design's palette
 * value, the record's design is made current, CreateByTool builds the element, and then both are
 * put back. InstallFirstGenCreation hands the function to the database code through a hook.
 */
#include "board/footprints/creation/FirstGenCreation.h"

#include <utility>

#include "board/database/hooks/DatabaseHooks.h"
#include "board/editing/state/EditingState.h"
#include "board/footprints/creation/CreateByTool.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/settings/GeneratorSettings.h"

namespace {

// A program-wide setting and the value one imported record gives it.
struct WordSetting {
  // Points at the live setting, so one loop can exchange a whole table of them.
  int16_t* word;
  int16_t value;
};
struct ByteSetting {
  uint8_t* byte;
  uint8_t value;
};

}  // namespace

bool CreateFirstGenElementByTool(DesignRecord* design, Point first, Point second, bool lineFlag,
                                 const FirstGenToolSettings& tools) {
  if (!design) return false;
  DesignViewState* view = ViewState(design);
  // The old program knew only the standard TO patterns and through-hole tools.
  WordSetting words[] = {{&gPadSize, tools.padWidth},
                         {&gHoleSize, tools.padHole},
                         {&gIcPadWidth, tools.icPadWidth},
                         {&gIcRowSpacing, tools.icRowSpacing},
                         {&gIcPinsPerSide, tools.icPinsPerRow},
                         {&gIcPadSpace, tools.icPadSpace},
                         {&gConnectorPins, tools.connectorPins},
                         {&gToLeadCount, tools.toLeads},
                         {&gChipCarrierStyle, tools.smtPackageStyle},
                         {&gSoicPadWidth, tools.soicPadWidth},
                         {&gPlaceholderTextType, tools.textType},
                         {&gPlaceholderTextOption, tools.textOption},
                         {&view->paletteSubValue, tools.padShape}};
  ByteSetting bytes[] = {{&gConnectorMirrored, tools.connectorMirrored}, {&gToCustom, 0}, {&gSurfaceMountTool, 0}};
  // After the swap the table holds the program's own values. With gPadSize at 60 and a record of
  // 50, the global becomes 50 and w.value 60, which the last loops write back.
  for (WordSetting& w : words) std::swap(*w.word, w.value);
  for (ByteSetting& b : bytes) std::swap(*b.byte, b.value);
  DesignRecord* previous = gCurrentDesign;
  // A creation of kDesignWindowKind takes its target from gCurrentDesign, as BeginToolObject does,
  // so the import's design must be current during the call.
  gCurrentDesign = design;
  Point start = first, end = second;
  const bool made = CreateByTool(&start, &end, kDesignWindowKind, false, false, lineFlag, false);
  gCurrentDesign = previous;
  // What was in place before comes back, so that importing changes no menu.
  for (WordSetting& w : words) *w.word = w.value;
  for (ByteSetting& b : bytes) *b.byte = b.value;
  return made;
}

void InstallFirstGenCreation() { gDatabaseHooks.firstGenCreate = CreateFirstGenElementByTool; }
