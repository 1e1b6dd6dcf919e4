/*
 * Checks and tidies the footprint in an editor, one step for each maintenance option that is set.
 * Records that are empty or hidden are first marked by selecting them, then deleted as a
 * selection; after that the layer sets, surplus texts, text order and old arcs are dealt with. The
 * marking uses the same selection flags as the user does, so whatever was selected before is lost.
 * Several helpers take only a window kind and no editor, so the checked editor is made the global
 * one for the whole run.
 */
#include "board/footprints/editor/FootprintCheck.h"

#include <cstring>

#include "board/database/connectivity/NetStore.h"
#include "board/database/records/DesignRecords.h"
#include "board/editing/drawing/TextDrawing.h"
#include "board/editing/selection/Selection.h"
#include "board/editing/texts/PadTexts.h"
#include "board/editing/validation/ArcRecords.h"
#include "board/editing/validation/DesignValidation.h"
#include "board/footprints/creation/ToolObjects.h"
#include "board/footprints/editor/EditorTools.h"
#include "board/footprints/editor/FootprintEditorWindow.h"
#include "board/footprints/library/LibraryFormat.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/LibraryChannels.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "kit/BitStrings.h"
#include "platform/draw/Geometry.h"

namespace {

constexpr Rect kBoardExtent{0, 0, kBoardLimit, kBoardLimit};
// Library format versions whose arcs predate the present arc form.
constexpr int16_t kOldArcFirstVersion = 513;
constexpr int16_t kOldArcLastVersion = 768;

// The "all" bit stands in for each single option, so a step tests its own bit through here and not
// directly.
bool OptionSet(const uint8_t options[4], int32_t bit) { return BitTst(options, kValidateAll) || BitTst(options, bit); }

DesignObject* Object(const FootprintEditorRecord* editor) {
  return IsValidHandle(editor->footprintObject) ? HandleAs<DesignObject>(editor->footprintObject) : nullptr;
}

}  // namespace

// Collects one bit per layer in use from both elements and texts; a footprint with neither gives
// 0.
uint32_t FootprintLayerSet(const FootprintEditorRecord* editor) {
  uint32_t set = 0;
  int16_t count = 0;
  const DesignElement* e = EditorElements(editor, &count);
  for (int16_t i = 0; i < count; ++i) set |= LayerBit(e[i].layer);
  for (const TextRecord* t = editor->textListHead; t; t = t->next) set |= LayerBit(t->stored.layer);
  return set;
}

void StoreFootprintLayerSet(FootprintEditorRecord* editor, uint32_t set) {
  if (DesignObject* o = Object(editor)) StoreLayerSet(o->layers, set);
  LibraryChannel* channel = WorkingLibraryChannel();
  if (channel && channel->selectedEntry) StoreLayerSet(channel->selectedEntry->stored.layerSet, set);
}

void MarkDegenerateElements(FootprintEditorRecord* editor) {
  // Cleared before the tests below, so a request is used up even when there is no footprint to
  // check.
  gFootprintCheckRequested = 0;
  if (!editor || !Object(editor)) return;
  // The marked records are later deleted as the selection, so anything the user had selected must
  // be dropped first or it would go with them.
  DeselectAllInEditor(editor);
  int16_t count = 0;
  DesignElement* e = EditorElements(editor, &count);
  for (int16_t i = 0; i < count; ++i)
    if (EmptyRect(&e[i].bounds) || e[i].kind == kNoElementKind) BitSet(e[i].flags, 0);
}

// Adds to the selection without clearing it, so it has to run after MarkDegenerateElements, whose
// deselecting would undo these marks.
void MarkDegenerateTexts(FootprintEditorRecord* editor) {
  if (!editor) return;
  for (TextRecord* t = editor->textListHead; t; t = t->next) {
    Str255 s;
    GetTextString(t, editor->stringPool, s);
    if ((TextFlag(t, kTextNotVisible) && t->stored.pinNode == kTextFreeDrawing) || s[0] == 0)
      SetTextFlag(t, kTextSelected, true);
    Rect meet;
    if (!SectRect(&t->stored.bounds, &kBoardExtent, &meet)) RecomputeTextBounds(t, editor->stringPool);
  }
}

uint8_t VerifyFootprint(FootprintEditorRecord* editor) {
  if (!editor) return 0;
  static const uint8_t kNone[4] = {};
  // Without a defaults record no option counts as set, and only the deselecting, the redraw
  // request and the clearing of the check-before-save state remain.
  const uint8_t* options = gDesignDefaults ? gDesignDefaults->validateOptions : kNone;
  FootprintEditorRecord* previous = gFootprintEditor;
  gFootprintEditor = editor;
  DeselectAllInEditor(editor);
  if (OptionSet(options, kValidatePurgeRecords)) {
    MarkDegenerateElements(editor);
    MarkDegenerateTexts(editor);
    DeleteEditorSelection(editor);
  }
  if (editor->window && IsValidWindow(editor->window)) InvalWindowPane(editor->window, kAllPanes);
  if (OptionSet(options, kValidateDevices) && Object(editor) && Object(editor)->elementCount > 0) {
    StoreFootprintLayerSet(editor, FootprintLayerSet(editor));
    UpdateObjectLayerSet(editor->footprintObject);
  }
  if (OptionSet(options, kValidateTextVisibility)) RebuildEditorTextLayerSet();
  uint8_t purged = 0;
  if (OptionSet(options, kValidatePurgeTexts)) {
    // The purge takes every "\L" text and every empty one, which in the
    // editor are the label placeholder and an unnamed footprint's name text:
    // they sit out the purge and come back at the end of the list.
    TextRecord* special[2] = {editor->labelText, editor->nameText};
    // Unlinking needs a node that is in the list, so each text is searched for by address first;
    // one that is null or not listed is set to null and skipped when the two are put back.
    for (TextRecord*& t : special) {
      bool listed = false;
      for (TextRecord* u = editor->textListHead; u && !listed; u = u->next) listed = u == t;
      if (listed)
        UnlinkListNode(t, nullptr, &editor->textListHead, &editor->textListTail);
      else
        t = nullptr;
    }
    purged = PurgeSurplusText(kFootprintWindowKind) > 0 ? 1 : 0;
    for (TextRecord* t : special) {
      if (!t) continue;
      // The returned text becomes the tail, so its old link must be cut. With A, label, B, name in
      // the list and A and B surviving, the result is A, B, label, name.
      t->next = nullptr;
      (editor->textListTail ? editor->textListTail->next : editor->textListHead) = t;
      editor->textListTail = t;
    }
  }
  if (OptionSet(options, kValidateOrganizeTexts)) OptimizeTextRecords(kFootprintWindowKind);
  if (OptionSet(options, kValidateOldArcs) &&
      ((editor->formatVersion >= kOldArcFirstVersion && editor->formatVersion <= kOldArcLastVersion) || gClickCtrl)) {
    // Only arcs that were really adjusted mark the footprint as modified; the format version is
    // raised either way.
    if (AdjustArcRecordsOf(editor->footprintObject, kFootprintWindowKind) > 0) SetEditorModified(editor, true);
    editor->formatVersion = kNewFootprintVersion;
  }
  ClearCheckBeforeSave(editor);
  gFootprintEditor = previous;
  // Reports surplus texts alone; elements and texts removed by the record purge do not show in the
  // result.
  return purged;
}
