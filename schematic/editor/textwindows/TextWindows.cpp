/*
 * Runs the single text editing window and reads and writes its files. NewTextWindow builds a
 * record, a window and an edit record and keeps them in gTextWindow, which most other functions
 * work on; TextWindowHandler turns window messages into edit calls. Whenever text or style
 * changes, UpdateTextDocSize fits the scrollable extent to the line count before anything scrolls.
 * Opening and closing first settle unsaved changes through a question handed in from outside, and
 * saving goes through a new file that replaces the old one when complete.
 */
#include "schematic/editor/textwindows/TextWindows.h"

#include <algorithm>

#include "platform/core/Memory.h"
#include "platform/core/SafeWrite.h"
#include "platform/ui/Events.h"
#include "platform/ui/FileDialogs.h"
#include "schematic/database/records/SheetRecords.h"
#include "schematic/editor/hooks/SchematicEditorHooks.h"
#include "suite/dialogs/CommonDialogs.h"

// Null when no text window is open; DisposeTextWindow clears it.
TextWindowRecord* gTextWindow = nullptr;
int16_t gTextTabSize = 4;

namespace {

// The save question of a modified text, handed down by the sheet windows.
int16_t (*gAskSaveText)(std::string_view title) = nullptr;

}  // namespace

// The question answers 0 to stop, 1 to save first, and anything else to drop the changes. With
// none handed in the answer counts as 0, so a modified text can be neither closed nor replaced
// unless its noQuestion is set.
void HandTextSaveQuestion(int16_t (*ask)(std::string_view title)) { gAskSaveText = ask; }
bool TextSaveQuestionHanded() { return gAskSaveText != nullptr; }

namespace {

constexpr int16_t kTextRectLeft = 4, kTextRectTop = 4, kTextRectRight = 1980, kTextRectBottom = 32700;
constexpr int32_t kTextDocWidth = 1984;
// Kept under 32767, the most a Rect coordinate holds, with room for the few units added to it.
constexpr int32_t kTextDocLimit = 32700;
constexpr OSType kTextFileType = FourCC("TEXT");
constexpr OSType kTextCreator = FourCC("QCEA");
constexpr int16_t kSheetWindowKind = 101;

int16_t gOpenFilterIndex = 1;

std::vector<FileDialogFilter> TextFilters() {
  RegisterFileType(kTextFileType, "TXT", "Text Files");
  // The text filter has to stay first, since SaveTextWindow offers element 0 alone.
  return {FileDialogFilter{"Text Files", {kTextFileType}}, FileDialogFilter{kAllFilesDescription, {}}};
}

// The largest multiple of the line height below the document limit.
int32_t HeldBelowLimit(int32_t height, int32_t lineHeight) {
  if (height < kTextDocLimit) return height;
  // With a line height of 12 this gives 2724 * 12 = 32688, so a very long text ends on a whole
  // line.
  return ((kTextDocLimit - 1) / lineHeight) * lineHeight;
}

void SetTitle(TextWindowRecord* r, std::string_view title) {
  r->title = std::string(title);
  if (r->window) SetWTitle(r->window, r->title);
}

}  // namespace

// ---- Line ends, files ----------------------------------------------------------------------

std::string ConvertTextLineEnds(std::string_view text, bool crlf) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    out.push_back(c);
    if (c != '\r') continue;
    // With crlf, "a\rb\r\nc" becomes "a\r\nb\r\nc": a return already followed by a line feed gets
    // no second one. Without crlf it becomes "a\rb\rc". Line feeds without a return pass through
    // unchanged, so converting a converted text again changes nothing.
    bool followed = i + 1 < text.size() && text[i + 1] == '\n';
    if (crlf && !followed) out.push_back('\n');
    if (!crlf && followed) ++i;
  }
  return out;
}

OSErr WriteTextLineEnds(int16_t refNum, std::string_view text, bool crlf) {
  std::string converted = ConvertTextLineEnds(text, crlf);
  size_t at = 0;
  while (at < converted.size()) {
    // Written line by line so that the busy cursor keeps turning; text without a line feed goes
    // out in one piece, and empty text writes nothing.
    size_t end = converted.find('\n', at);
    end = end == std::string::npos ? converted.size() : end + 1;
    int32_t count = int32_t(end - at);
    if (OSErr err = FSWrite(refNum, &count, converted.data() + at)) return err;
    SpinBusyCursor();
    at = end;
  }
  return noErr;
}

OSErr SaveTextFile(const FSSpec& file, std::string_view text) {
  // A whole new file that takes the name only when complete: writing over the
  // old file from its start and cutting it afterwards would leave a file half
  // new, half old when a write failed.
  SafeWrite write;
  // Once begun, the write must end in exactly one of AbandonSafeWrite or CommitSafeWrite; a failed
  // commit is returned as the save's error.
  if (OSErr err = BeginSafeWrite(&file, &write)) return err;
  if (OSErr err = WriteTextLineEnds(write.refNum, text, true)) {
    AbandonSafeWrite(&write);
    return err;
  }
  return CommitSafeWrite(&write);
}

OSErr LoadTextFile(const FSSpec& file, std::string* text, bool* truncated) {
  text->clear();
  *truncated = false;
  int16_t ref = 0;
  if (OSErr err = FSpOpenDF(&file, fsRdPerm, &ref)) return err;
  int32_t length = 0;
  OSErr err = GetEOF(ref, &length);
  if (!err) {
    if (length >= kMaxTextFileBytes) {
      *truncated = true;
      length = kMaxTextFileBytes;
    }
    // At least one byte is asked for, so that an empty file is not mistaken for a lack of memory.
    Ptr buffer = NewPtr(std::max<int32_t>(length, 1));
    if (!buffer) {
      err = kErrNoMemory;
    } else {
      int32_t count = length;
      err = FSRead(ref, &count, buffer);
      // Reaching the end early is no error: count then holds what was really read, and only that
      // much is kept.
      if (!err || err == kErrEndOfFile) {
        err = noErr;
        text->assign(buffer, size_t(count));
      }
      DisposePtr(buffer);
    }
  }
  // Reached on every path once the file is open, failed reads included.
  FSClose(ref);
  return err;
}

// Only blanks before the offset count: in "    x" offset 2 gives two spaces, offset 5 all four. An
// offset outside the text is clamped to its ends.
std::string LineIndentAt(std::string_view text, int32_t offset) {
  offset = std::clamp<int32_t>(offset, 0, int32_t(text.size()));
  size_t start = size_t(offset);
  while (start > 0 && text[start - 1] != '\r' && text[start - 1] != '\n') --start;
  size_t end = start;
  while (end < size_t(offset) && (text[end] == ' ' || text[end] == '\t')) ++end;
  return std::string(text.substr(start, end - start));
}

// ---- The window --------------------------------------------------------------------------------

bool NewTextWindow(std::string_view name, TextStyle* style, bool inFront, bool select) {
  // There is one text window at a time; a second call brings it forward at most, ignores the name
  // and style, and still reports success.
  if (gTextWindow) {
    if (select && gTextWindow->window) SelectWindow(gTextWindow->window);
    return true;
  }
  auto* r = new (std::nothrow) TextWindowRecord;
  if (!r) return false;
  gTextWindow = r;
  r->title = name.empty() ? kUntitledTextTitle : std::string(name);
  Rect frame;
  GetDefaultDocumentRect(&frame);
  // Takes the lower half of the default frame: top 40 and bottom 440 give a top of 240.
  frame.top = int16_t((frame.top + frame.bottom) / 2);
  // Messages sent while the window is being made find no edit record yet, and the handler answers
  // them with 0.
  r->window = NewDocumentWindow(
      &frame, r->title, true, kTextWindowKind,
      kWindowCloseBox | kWindowGrowBox | kWindowZoomBox | kWindowVerticalScrollBar | kWindowHorizontalScrollBar,
      TextWindowHandler, r);
  if (!r->window) {
    delete r;
    gTextWindow = nullptr;
    return false;
  }
  WindowRef sheetWindow = gCurrentSheet ? static_cast<WindowRef>(gCurrentSheet->window) : nullptr;
  if (!inFront && sheetWindow) SendBehind(r->window, sheetWindow);
  GrafPtr saved = GetPort();
  // TENew ties the edit record to the current port, so the new window's port has to be set first.
  SetPortWindowPort(r->window);
  Rect dest{kTextRectTop, kTextRectLeft, kTextRectBottom, kTextRectRight};
  // The caller's style, else the standard one; the Text menu changes it.
  r->style = NewTextStyle(gApplicationZone, style);
  r->te = r->style ? TENew(&dest, &dest) : nullptr;
  if (r->te) {
    TESetTextStyle(r->style->fontNumber, r->style->size, r->style->face, r->te);
    TESetTextMode(srcOr, r->te);
    TESetTabSize(gTextTabSize, r->te);
  }
  SetPort(saved);
  // Undoes the steps so far, so that a failure leaves no half-built window behind and gTextWindow
  // null.
  if (!r->te) {
    if (r->style) DisposeTextStyle(r->style);
    DisposeWindow(r->window);
    delete r;
    gTextWindow = nullptr;
    return false;
  }
  UpdateTextDocSize();
  if (select) SelectWindow(r->window);
  return true;
}

uint8_t TextWindowHandler(WindowRef window, const WindowMessage* m) {
  auto* r = static_cast<TextWindowRecord*>(GetWRefCon(window));
  if (!r || !r->te) return 0;
  switch (m->kind) {
    case kIdleMessage:
      TEIdle(r->te);
      return 1;
    case kCloseBoxMessage:
      // When CloseTextWindow returns true the record and window are already gone, so r must not be
      // touched afterwards. The answer is 1 either way, as the close has been fully dealt with
      // here.
      if (!CloseTextWindow(r)) CancelWindowClose();
      return 1;
    case kActivateMessage:
      if (m->activating) {
        TEActivate(r->te);
        SetCursorByID(kIBeamCursor);
      } else {
        TEDeactivate(r->te);
      }
      return 1;
    case kUpdateMessage:
      if (m->pane != kMainPane) return 0;
      TEUpdate(&m->updateRect, r->te);
      return 1;
    case kMouseDownMessage:
    case kDoubleClickMessage:
      if (m->pane != kMainPane) return 0;
      TEClick(m->where, m->shiftDown != 0, r->te);
      return 1;
    case kKeyMessage: {
      r->modified = true;
      std::string indent;
      if (m->key == kReturnKey) {
        int32_t start = 0, end = 0;
        TEGetSelection(r->te, &start, &end);
        // Taken before the key goes in, because the return replaces the selection. With the caret
        // after "\tfoo" the indent is one tab, inserted at the start of the new line.
        indent = LineIndentAt(TEGetText(r->te), start);
      }
      TEKey(m->key, r->te);
      if (!indent.empty()) TEInsert(indent.data(), int32_t(indent.size()), r->te);
      // The extent grows first, so that a line just added lies inside the document when it is
      // scrolled to.
      UpdateTextDocSize();
      ScrollToTextSelection();
      return 1;
    }
    default:
      return 0;
  }
}

int32_t TextLineCount() { return gTextWindow && gTextWindow->te ? TEGetLineCount(gTextWindow->te) : 0; }

void UpdateTextDocSize() {
  TextWindowRecord* r = gTextWindow;
  if (!r || !r->te || !r->window) return;
  int32_t lineHeight = std::max<int16_t>(TEGetLineHeight(r->te), 1);
  // Ten lines of 12 make 126. The largest held height, 32699, plus 6 still fits the 16-bit
  // rectangle.
  int32_t height = HeldBelowLimit(TextLineCount() * lineHeight, lineHeight) + 6;
  Rect extent{0, 0, int16_t(height), int16_t(kTextDocWidth)};
  SetWindowExtent(r->window, &extent);
}

void ScrollToTextSelection() {
  TextWindowRecord* r = gTextWindow;
  if (!r || !r->te || !r->window) return;
  int32_t start = 0, end = 0;
  TEGetSelection(r->te, &start, &end);
  int32_t lineHeight = std::max<int16_t>(TEGetLineHeight(r->te), 1);
  int32_t top = HeldBelowLimit(TEGetLineOfOffset(start, r->te) * lineHeight + kTextRectTop, lineHeight);
  Rect visible;
  GetWindowVisibleRect(r->window, &visible);
  if (top < visible.top)
    ScrollWindowTo(r->window, visible.left, int16_t(top));
  else if (top + lineHeight > visible.bottom)
    ScrollWindowTo(r->window, visible.left, int16_t(top + lineHeight - (visible.bottom - visible.top)));
}

// Carries gTextTabSize into the open window, so the global has to be set before the call. The
// whole window is redrawn, since a new tab width can shift text on many lines.
void ApplyTextTabSize() {
  if (!gTextWindow || !gTextWindow->te) return;
  TESetTabSize(gTextTabSize, gTextWindow->te);
  if (gTextWindow->window) {
    Rect all{-32768, -32768, 32767, 32767};
    InvalWindowRect(gTextWindow->window, &all);
  }
}

void RestyleTextWindow(const TextStyle* style, int32_t mask, bool remember) {
  TextWindowRecord* r = gTextWindow;
  if (!r || !r->te || !r->style || !style) return;
  // Copies just the parts the mask picks, so customSize below is read from the merged style and
  // not from the caller's.
  CopyTextStyleParts(style, r->style, mask);
  if (remember && (mask & 2)) r->customSize = r->style->size;
  // The selection is taken down while the old line measures still hold and put back once
  // UpdateWindows has redrawn the text in the new style; otherwise the highlight could be left at
  // its old place.
  const bool active = TEIsActive(r->te);
  if (active) TEDeactivate(r->te);
  TESetTextStyle(r->style->fontNumber, r->style->size, r->style->face, r->te);
  UpdateTextDocSize();
  Rect all{-32768, -32768, 32767, 32767};
  InvalWindowRect(r->window, &all);
  UpdateWindows();
  if (active) TEActivate(r->te);
}

void LoadTextIntoWindow(const FSSpec& file) {
  TextWindowRecord* r = gTextWindow;
  if (!r || !r->te) return;
  std::string text;
  bool truncated = false;
  OSErr err = LoadTextFile(file, &text, &truncated);
  if (err == kErrNoMemory) {
    ShowErrorAlert(kTextNoMemoryMessage);
    text.clear();
  } else if (err) {
    // Errors other than a lack of memory leave the window's text, title and file as they were.
    ReportSchematicFileError(err, file, "opened");
    return;
  }
  if (truncated) ShowErrorAlert(kTextTooLargeMessage);
  SetTitle(r, FSSpecName(file));
  // A truncated file is not the file any more: Save asks for a name.
  r->hasFile = !truncated;
  r->file = truncated ? FSSpec{} : file;
  // A cut text starts out modified, so closing it asks about saving even when nothing was typed.
  r->modified = truncated;
  TESetText(text.data(), int32_t(text.size()), r->te);
  // The caret goes to the start, matching the scroll back to the top.
  TESetSelect(0, 0, r->te);
  UpdateTextDocSize();
  ScrollWindowTo(r->window, 0, 0);
  Rect all{-32768, -32768, 32767, 32767};
  InvalWindowRect(r->window, &all);
}

void OpenTextFile() {
  TextWindowRecord* r = gTextWindow;
  if (!r) return;
  if (r->modified && !r->noQuestion) {
    int16_t answer = gAskSaveText ? gAskSaveText(r->title) : 0;
    // The question comes before the file dialog. A save that fails or is cancelled also stops the
    // opening, so the text in the window is not lost.
    if (answer == 0) return;
    if (answer == 1 && !SaveTextWindow(false)) return;
  }
  FileDialogRequest request;
  request.prompt = "Open";
  request.filters = TextFilters();
  request.filterIndex = gOpenFilterIndex;
  StandardFileReply reply;
  CustomGetFile(request, &reply);
  if (!reply.sfGood) return;
  // Remembered for the next Open; a reply without a filter index keeps the former choice.
  gOpenFilterIndex = reply.sfFilterIndex > 0 ? reply.sfFilterIndex : gOpenFilterIndex;
  LoadTextIntoWindow(reply.sfFile);
}

bool SaveTextWindow(bool askName) {
  TextWindowRecord* r = gTextWindow;
  if (!r || !r->te) return false;
  // Works on a copy of the file record; r->file changes only after a successful write, so a
  // cancelled or failed save leaves the window tied to its old file and still modified.
  FSSpec target = r->file;
  // A text without a file gets the name dialog even when askName is false, with the window's title
  // as the suggested name.
  if (!r->hasFile || askName) {
    FileDialogRequest request;
    request.prompt = "Save as:";
    request.filters = {TextFilters()[0]};
    request.name = r->hasFile ? FSSpecName(r->file) : r->title;
    StandardFileReply reply;
    CustomPutFile(request, &reply);
    if (!reply.sfGood) return false;
    target = reply.sfFile;
    target.fileType = kTextFileType;
    target.fileCreator = kTextCreator;
  }
  if (OSErr err = SaveTextFile(target, TEGetText(r->te))) {
    ReportSchematicFileError(err, target, "saved");
    return false;
  }
  r->file = target;
  r->hasFile = true;
  r->modified = false;
  SetTitle(r, FSSpecName(target));
  return true;
}

// False means the window stays: the question was answered 0, or the save it asked for did not
// happen. After true a non-null record has been deleted, and the caller must drop its pointer.
bool CloseTextWindow(TextWindowRecord* record) {
  if (!record) return true;
  if (record->modified && !record->noQuestion) {
    int16_t answer = gAskSaveText ? gAskSaveText(record->title) : 0;
    if (answer == 0) return false;
    if (answer == 1 && !SaveTextWindow(false)) return false;
  }
  DisposeTextWindow(record);
  return true;
}

// Frees the edit record, style, window and record without asking about changes; CloseTextWindow
// does the asking. Parts that are null are skipped.
void DisposeTextWindow(TextWindowRecord* record) {
  if (!record) return;
  if (record->te) TEDispose(record->te);
  if (record->style) DisposeTextStyle(record->style);
  if (record->window) DisposeWindow(record->window);
  if (gTextWindow == record) gTextWindow = nullptr;
  delete record;
}
