// The two commits of the editor's text-entry field: a free drawing text on
// layer 1 (Escape, another tool, deactivation) or a reference text on the
// current layer (a click elsewhere, a save).
#include "board/footprints/editor/EditorTextEntry.h"
#include "board/shell/app/MenuAdjust.h"

#include "tests/board/footprints/editor/EditorInfoSupport.h"
#include "tests/board/support/ScriptedTextEntry.h"

namespace {

using namespace editor_info_test;

// Commits a scripted text field in a bare editor and checks the text record that results. SetUp
// lends the editor the fixture's own field and makes layer 5 current, so a text on the current
// layer can be told from one on layer 1. Each commit must detach the field from the editor and
// dispose of it once, which the field counts.
class EditorTextEntry : public BareEditorTest {
 protected:
  void SetUp() override {
    BareEditorTest::SetUp();
    editor_->textEntry = &field_;
    editor_->currentLayer = 5;
  }
  ScriptedTextEntry field_{"HELLO", Rect{200, 300, 212, 360}};
};

TEST_F(EditorTextEntry, EachCommitMakesItsKindOfText) {
  struct Case {
    const char* what;
    void (*commit)(FootprintEditorRecord*);
    uint8_t vector, left;  // the Text menu's last choices for new texts
    int16_t pinNode, layer;
    bool reference, stroke, mirrored;
  } cases[] = {
      {"Escape: a free drawing text on layer 1", CommitEditorTextEntry, 1, 1, kTextFreeDrawing, 1, false, false, false},
      {"a click elsewhere: a reference text on the current layer", CommitFootprintTextEntry, 0, 0, kTextRefDes, 5, true,
       false, false},
      {"in the stroke font", CommitFootprintTextEntry, 1, 0, kTextRefDes, 5, true, true, false},
      {"reading left", CommitFootprintTextEntry, 0, 1, kTextRefDes, 5, true, false, true},
  };
  // These defaults are global, so they are saved here and put back after the loop.
  const uint8_t vector = gVectorTextDefault, left = gLeftReadingDefault;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreeTextList(editor_->textListHead);
    // The list was just freed, so both ends are reset; a stale tail would be used when the next
    // text is appended.
    editor_->textListHead = editor_->textListTail = nullptr;
    editor_->textEntry = &field_;
    // The first case sets both choices to 1 yet expects neither flag: the free drawing text
    // ignores them, and only the reference text follows them.
    gVectorTextDefault = c.vector;
    gLeftReadingDefault = c.left;
    // One field serves all cases and its count keeps growing, so each case checks for a rise of
    // one.
    const int before = field_.disposed;
    c.commit(editor_);
    EXPECT_EQ(editor_->textEntry, nullptr);
    EXPECT_EQ(field_.disposed, before + 1);
    ASSERT_EQ(CountTexts(), 1);
    const TextRecord* t = editor_->textListHead;
    EXPECT_EQ(String(t), "HELLO");
    EXPECT_EQ(t->stored.pinNode, c.pinNode);
    EXPECT_EQ(t->stored.layer, c.layer);
    EXPECT_EQ(t->stored.objectIndex, 0);
    EXPECT_EQ(TextFlag(t, kTextNodeAttrib), c.reference);
    EXPECT_EQ(TextFlag(t, kTextVector), c.stroke);
    EXPECT_EQ(TextFlag(t, kTextDrawLeft), c.mirrored);
    EXPECT_EQ(t->stored.bounds.top, 200);
    EXPECT_EQ(t->stored.bounds.left, 301) << "one unit right of the field";
  }
  gVectorTextDefault = vector;
  gLeftReadingDefault = left;
  // Layer 5 is bit 4 of the set.
  EXPECT_TRUE(BitTst(editor_->textLayerSet, 5 - 1));
}

TEST_F(EditorTextEntry, AnEmptyFieldIsClosedWithoutATextAndNoFieldChangesNothing) {
  field_.text = "";
  CommitEditorTextEntry(editor_);
  EXPECT_EQ(field_.disposed, 1);
  EXPECT_EQ(editor_->textEntry, nullptr);
  EXPECT_EQ(CountTexts(), 0);
  // The first commit has already cleared the editor's field pointer, so both calls run without a
  // field and the count must stay at 1.
  CommitFootprintTextEntry(editor_);
  CommitEditorTextEntry(editor_);
  EXPECT_EQ(field_.disposed, 1);
}

}  // namespace
