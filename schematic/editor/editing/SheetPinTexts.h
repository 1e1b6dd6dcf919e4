// The pin and text dialogs on a sheet: the sheet's lists, selection and
// window described for the pin-text code, and the places the sheet calls it
// (a double click on a pin or a component, a component just placed without
// an automatic designator, Text > Hide/Show text...).
//
//   if (EditSheetPinAtPoint(sheet, click)) return;   // double click
#pragma once

#include "platform/core/Types.h"
#include "schematic/database/records/SheetRecords.h"
#include "schematic/editor/pintexts/PinTexts.h"

// The sheet's texts, pool and styles, the component's id and elements (none:
// the sheet alone), and what marking modified, deselecting and redrawing
// mean on the sheet.
PinTextContext SheetPinTextContext(SheetRecord* sheet, SheetComponent* component);

// A double click: the pin under the point of a component that is no net
// symbol has its texts edited (with the hilite hidden meanwhile). False when
// no such pin is there.
bool EditSheetPinAtPoint(SheetRecord* sheet, Point point);
// The item dialog of a component (none: nothing). A packaged component's
// designator goes to its package, whose sections take it again.
void EditSheetComponentTexts(SheetRecord* sheet, SheetComponent* component);
// Text > Hide/Show text... on the sheet.
void HideShowSheetTexts(SheetRecord* sheet);
