// What the tests of creation by tool, the footprint generators and placement
// share: the library test base with the footprint code installed as the
// program installs it, the generator settings at their start values, and
// readers of what a creation made (elements, pad texts, names).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/database/files/FirstGenImport.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/editing/texts/PadTexts.h"
#include "board/footprints/creation/CreateByTool.h"
#include "board/footprints/creation/InternalFootprint.h"
#include "board/footprints/creation/ToolObjects.h"
#include "board/footprints/generators/GeneratedPads.h"
#include "board/footprints/generators/GeneratorState.h"
#include "board/footprints/hooks/FootprintHooks.h"
#include "board/footprints/placement/FootprintPlacement.h"
#include "board/footprints/placement/PlacementTools.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/settings/GeneratorSettings.h"
#include "kit/FailureFrames.h"
#include "tests/board/support/LibraryFixture.h"

namespace footprint_test {

using editing_test::Pt;

// A pad as the tests read it: kind, centre, pin index and its pin-number text.
struct Pad {
  int16_t kind;
  int16_t h, v;
  int16_t pin;
  std::string text;
};

class FootprintTest : public library_test::LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    InitGeneratorSettings();
    InitPadTextPlacement();
    InstallFootprintCreation();
    ResetShellHooks();
    gSurfaceMountTool = 0;
    gPlaceholderPinNames = nullptr;
    gFootprintHooks.editDeviceAttributes = nullptr;  // placements ask nothing
  }
  void TearDown() override {
    DiscardInternalFootprint();
    gDatabaseHooks.firstGenCreate = nullptr;
    gFootprintHooks.editDeviceAttributes = FootprintHooks{}.editDeviceAttributes;
    gPlaceholderPinNames = nullptr;
    gSurfaceMountTool = 0;
    // The creation's Edit commands stand in front of whatever the next test installs.
    SetMenuGroupHandler(2300, nullptr);
    ResetShellHooks();
    LibraryTest::TearDown();
  }

  // A design without windows, current, its tool kind and layer set, a place
  // grid of 50 without snapping.
  DesignRecord* Design(int16_t kind = 0, int16_t layer = 2) {
    DesignRecord* g = NewBareDesign();
    ToolElementKind(g) = kind;
    DrawFields(g)->currentLayer = layer;
    g->snapToGridFlag = 0;
    g->placeGridStep = 50;
    return g;
  }

  // A new object of the current design (numbered, counter reset) to build into.
  static Handle NewObject() {
    Handle object = 0;
    EXPECT_TRUE(BeginToolObject(kDesignWindowKind, &object));
    gCreationTarget = kDesignWindowKind;
    return object;
  }

  // Runs the work under a failure frame: the code it unwound with, or 0.
  template <typename Work>
  static int32_t Framed(Work&& work) {
    return ArmFailureFrame(std::forward<Work>(work));
  }

  static std::vector<DesignElement> Elements(Handle object) {
    std::vector<DesignElement> out;
    const DesignObject* o = HandleAs<DesignObject>(object);
    for (int16_t i = 0; o->elements && i < o->elementCount; ++i) out.push_back(HandleAs<DesignElement>(o->elements)[i]);
    return out;
  }
  // The pin-number text of a pad of the object in the design (or "none").
  static std::string PinText(DesignRecord* g, Handle object, int16_t pin) {
    Str255 s;
    if (!FindNodeText(g->textListHead, g->labelPool, HandleAs<DesignObject>(object)->number, pin, s)) return "none";
    return PStrToString(s);
  }
  static bool IsPadKind(int16_t kind) { return (kind >= 1 && kind <= 6) || (kind >= 40 && kind <= 48); }
  // The object's pads in element order with their texts.
  static std::vector<Pad> Pads(DesignRecord* g, Handle object) {
    std::vector<Pad> out;
    for (const DesignElement& e : Elements(object))
      if (IsPadKind(e.kind)) out.push_back({e.kind, e.point.h, e.point.v, e.pinIndex, PinText(g, object, e.pinIndex)});
    return out;
  }
  static std::string Entry(DesignRecord* g, const NameEntry& entry) {
    Str255 s;
    GetNameEntryPString(entry, g->labelPool, s);
    return PStrToString(s);
  }
  static int CountObjects(DesignRecord* g) { return editing_test::EditingTest::CountObjects(g); }
  static int CountTexts(DesignRecord* g) {
    int n = 0;
    for (TextRecord* t = g->textListHead; t; t = t->next) ++n;
    return n;
  }
  static Handle LastObject(DesignRecord* g) { return g->objectListTail; }
};

}  // namespace footprint_test
