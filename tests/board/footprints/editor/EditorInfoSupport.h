// A footprint editor record made in code, without its window, for the tests
// of the element information, the special texts, the check and the save:
// its pool, styles and string pool in the application zone, a footprint
// object with the elements a test adds, and gFootprintEditor pointing at it.
#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "board/database/records/DesignRecords.h"
#include "board/editing/drawing/TextDrawing.h"
#include "board/editing/scrap/Scrap.h"
#include "board/footprints/editor/FootprintEditorRecord.h"
#include "board/footprints/editor/FootprintEditorWindow.h"
#include "kit/BitStrings.h"
#include "platform/core/Strings.h"
#include "tests/board/support/LibraryFixture.h"

namespace editor_info_test {

using editing_test::Element;
using editing_test::Pt;

class BareEditorTest : public library_test::LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    editor_ = static_cast<FootprintEditorRecord*>(std::calloc(1, sizeof(FootprintEditorRecord)));
    FootprintEditorRecord* e = editor_;
    e->stringPool = NewStringPool(gApplicationZone, 64);
    e->textStyles = NewTextStyleList(gApplicationZone);
    e->currentTextStyle = NewTextStyle(gApplicationZone, gDefaultTextStyle);
    SetTextStyleSize(e->currentTextStyle, 90);
    BitSet(e->editorFlags, kEditorNameUnassignedBit);
    e->formatVersion = kNewFootprintVersion;
    e->currentLayer = 2;
    e->electricDevice = 1;
    e->gridStep = 25;
    e->rulerOrigin = Pt(1000, 1000);
    std::memset(e->visibleLayers, 0xFF, 4);
    gFootprintEditor = e;
    // Delete cuts into the spare clipboard document.
    ASSERT_TRUE(NewScrapDocument());
    InstallEditorScrap();
  }
  void TearDown() override {
    FootprintEditorRecord* e = editor_;
    if (e->footprintObject) {
      DesignObject* o = HandleAs<DesignObject>(e->footprintObject);
      if (o->elements) DisposeHandle(o->elements);
      DisposeHandle(e->footprintObject);
    }
    FreeTextList(e->textListHead);
    DisposeTextStyle(e->currentTextStyle);
    DisposeTextStyleList(e->textStyles);
    DisposeStringPool(e->stringPool);
    std::free(e);
    gFootprintEditor = nullptr;
    gBoardEditingHooks.copyEditorSelection = nullptr;
    gBoardEditingHooks.cutEditorSelection = nullptr;
    gBoardEditingHooks.pasteIntoEditor = nullptr;
    LibraryTest::TearDown();
  }

  // Appends an element to the footprint object (made on the first).
  int16_t Add(const DesignElement& element) {
    if (!editor_->footprintObject) editor_->footprintObject = NewHandleClear(kObjectSize);
    DesignObject* o = HandleAs<DesignObject>(editor_->footprintObject);
    const int16_t n = int16_t(o->elementCount + 1);
    if (!o->elements)
      o->elements = NewHandle(kElementSize);
    else
      SetHandleSize(o->elements, int32_t(n) * kElementSize);
    o = HandleAs<DesignObject>(editor_->footprintObject);
    HandleAs<DesignElement>(o->elements)[n - 1] = element;
    o->elementCount = n;
    Rect& b = o->bounds;
    if (n == 1) b = element.bounds;
    UnionRect(&b, &element.bounds, &b);
    return n;
  }
  DesignObject& Object() { return *HandleAs<DesignObject>(editor_->footprintObject); }
  // A text of the editor's list.
  TextRecord* AddText(const std::string& string, int16_t pinNode, int16_t layer = 1,
                      Rect bounds = Rect{100, 100, 112, 140}) {
    TextRecord* t = NewTextRecord(&editor_->textListHead, &editor_->textListTail);
    SetTextStyle(t, editor_->currentTextStyle, 7, editor_->textStyles);
    Str255 s;
    StringToPStr(string, s);
    InternTextString(s, t, editor_->stringPool);
    t->stored.pinNode = pinNode;
    t->stored.layer = layer;
    t->stored.bounds = bounds;
    return t;
  }
  std::string String(const TextRecord* t) {
    Str255 s;
    GetTextString(t, editor_->stringPool, s);
    return PStrToString(s);
  }
  int CountTexts() {
    int n = 0;
    for (TextRecord* t = editor_->textListHead; t; t = t->next) ++n;
    return n;
  }

  FootprintEditorRecord* editor_ = nullptr;
};

}  // namespace editor_info_test
