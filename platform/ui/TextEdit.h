// The text-edit record: an editable text drawn in a port, with its selection,
// caret, line breaking, scrolling and the text scrap that Cut, Copy and Paste
// go through. Window procedures hand it their messages:
//
//   GrafPtr port = GetWindowPort(window);            // the pane the text lives in
//   SetPort(port);
//   TEHandle te = TENew(&destRect, &viewRect);      // in the current port, its font
//   TESetText(bytes, length, te);
//   ... kIdleMessage:     TEIdle(te);               // the caret blinks
//   ... kActivateMessage: activating ? TEActivate(te) : TEDeactivate(te);
//   ... kUpdateMessage:   (the area erased) TEUpdate(&m->updateRect, te);
//   ... kMouseDownMessage: TEClick(m->where, m->shiftDown, te);  // follows a drag
//   ... kKeyMessage:      TEKey(m->key, te);
//   ... Edit menu:        TECut(te); TEToScrap();   // the clipboard gets the text
//   TEDispose(te);
//
// The text is Windows-1252 bytes. A line ends at a carriage return, a line
// feed, or a carriage return followed by a line feed (one break); Return types
// a carriage return. Lines wider than the destination rectangle break after
// their last blank that fits (a word wider than the rectangle breaks where it
// no longer fits). Everything is drawn in the record's port, inside its view
// rectangle, with its font, size, face and text mode; the destination
// rectangle places the text (its top-left is the first line's top-left) and
// moves when the text scrolls. Offsets count bytes from 0; a selection is
// [selStart, selEnd).
//
// The record draws whenever its text or selection changes, as the person sees
// it happen; an update message draws it again (TEUpdate draws the text and,
// when the record is active, the selection; the caller erases first).
//
// The text scrap: Cut and Copy put the selected text there, Paste takes it.
// It is the kit's own; TEToScrap hands it to the system clipboard (as text,
// line ends as line feeds). Whenever the clipboard has changed since the scrap
// last matched it (another program, or this one, copied something), the scrap
// first takes the clipboard's text, so Paste pastes what was copied last,
// wherever.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Types.h"
#include "platform/draw/QuickDraw.h"

struct TERecord;
using TEHandle = TERecord*;

// The longest text a record holds; what would make it longer is refused.
constexpr int32_t kTEMaxTextLength = 32767;

// Justification of TETextBox.
enum : int16_t { teFlushDefault = 0, teCenter = 1, teFlushRight = -1, teFlushLeft = -2 };
// TETextBox flags.
enum : uint16_t { kTETextBoxNoWrap = 0x0001 };  // one line, never broken

// The caret blinks every so many ticks; two presses this close in time at
// the same place are a double click (which selects a word).
constexpr uint32_t kTECaretBlinkTicks = 32;
constexpr uint32_t kTEDoubleClickTicks = 30;

// Called over and over while TEClick follows the mouse (the current port is
// the record's); false ends the click at once. An automatic-scroll loop
// scrolls the window when the mouse leaves it.
using TEClickLoopProc = bool (*)(TEHandle te);

// ---- Records ----------------------------------------------------------------
// A record in the current port, with the port's font, size, face and text
// mode; empty, inactive, caret at 0. nullptr without a current port or memory.
TEHandle TENew(const Rect* destRect, const Rect* viewRect);
void TEDispose(TEHandle te);

// ---- The text ---------------------------------------------------------------
// Replaces the text (at most kTEMaxTextLength bytes are kept); the caret goes
// to the end. Draws nothing: the caller invalidates or updates.
void TESetText(const void* text, int32_t length, TEHandle te);
const std::string& TEGetText(TEHandle te);
int32_t TEGetTextLength(TEHandle te);
// Inserts the bytes just before the selection (which moves with its text)
// and draws. Refused whole when the text would grow past kTEMaxTextLength.
void TEInsert(const void* text, int32_t length, TEHandle te);

// ---- The selection ----------------------------------------------------------
// Selects [selStart, selEnd) (ordered and held within the text) and draws.
void TESetSelect(int32_t selStart, int32_t selEnd, TEHandle te);
void TEGetSelection(TEHandle te, int32_t* selStart, int32_t* selEnd);

// ---- What a person does -------------------------------------------------------
// A key (Dialogs.h codes): a character 32-255 (not 127) or Tab replaces the
// selection; Return types a carriage return; Backspace deletes the selection
// or the character before the caret, Delete and Clear the selection or the
// character after it (a carriage return and line feed go together); the arrow
// keys move the caret (left and right by a character, or to the selection's
// edge; up and down by a line, keeping the caret's place along the line).
// Other keys do nothing.
void TEKey(int16_t key, TEHandle te);
// A press at a point of the port: the caret goes to the nearest character
// boundary, or with extend the selection reaches there from its far end; a
// second press at the same place within kTEDoubleClickTicks selects the word.
// While the button stays down the selection follows the mouse (the click
// loop runs each round; with automatic view the text scrolls towards a mouse
// outside the view).
void TEClick(Point pt, bool extend, TEHandle te);
void TESetClickLoop(TEClickLoopProc proc, TEHandle te);
// Active records show their selection (or the blinking caret) and take keys
// and clicks; inactive ones show only their text.
void TEActivate(TEHandle te);
void TEDeactivate(TEHandle te);
bool TEIsActive(TEHandle te);
// Blinks the caret of an active record with an empty selection.
void TEIdle(TEHandle te);

// ---- Edit commands (active or not) ---------------------------------------------
// Cut and Copy put a non-empty selection into the text scrap (an empty one
// leaves the scrap as it is); Cut and Delete remove it; Paste replaces the
// selection with the scrap (refused whole when the text would grow too long).
void TECut(TEHandle te);
void TECopy(TEHandle te);
void TEPaste(TEHandle te);
void TEDelete(TEHandle te);

// ---- Drawing, layout and scrolling -------------------------------------------------
// Draws the text inside the update rectangle (port coordinates) and the view
// rectangle and, when active, the selection or the caret.
void TEUpdate(const Rect* updateRect, TEHandle te);
// Breaks the text into lines again (after the rectangles or the style changed).
void TECalText(TEHandle te);
// Moves the text (the destination rectangle) by dh, dv pixels and draws it.
void TEScroll(int16_t dh, int16_t dv, TEHandle te);
// With automatic view, the text scrolls after every change so that the caret
// (the start of the selection) stays inside the view rectangle.
void TEAutoView(bool on, TEHandle te);

void TESetRects(const Rect* destRect, const Rect* viewRect, TEHandle te);
void TEGetRects(TEHandle te, Rect* destRect, Rect* viewRect);
// The port the record draws in (a window pane's, an offscreen one's).
void TESetPort(GrafPtr port, TEHandle te);
// The font, size (0: 12) and face; the line height (ascent + descent +
// leading) and the ascent follow, and the lines are broken again.
void TESetTextStyle(int16_t font, int16_t size, int16_t face, TEHandle te);
void TESetTextMode(int16_t mode, TEHandle te);
// Tab stops every so many widths of a blank (1 and up; 4 at first), counted
// from the destination rectangle's left.
void TESetTabSize(int16_t characters, TEHandle te);

int16_t TEGetLineHeight(TEHandle te);
int16_t TEGetFontAscent(TEHandle te);
// Lines as broken now: at least 1 (an empty text, or the empty line after a
// final line break, is a line).
int32_t TEGetLineCount(TEHandle te);
// The line that holds the offset (the caret at a break goes to the next line).
int32_t TEGetLineOfOffset(int32_t offset, TEHandle te);
// The offset of the character boundary nearest a point of the port.
int32_t TEGetOffset(Point pt, TEHandle te);

// ---- The text scrap ---------------------------------------------------------------
int32_t TEGetScrapLength();
// The scrap's bytes (Windows-1252, carriage returns as line breaks).
std::string TEGetScrapText();
// Shortens the scrap to length bytes (0 empties it).
void TESetScrapLength(int32_t length);
// The scrap onto the system clipboard as text (nothing when it is empty).
// noErr, or kErrInvalidParameter without a GUI application.
OSErr TEToScrap();
// The clipboard's text into the scrap (empty when it holds no text). noErr,
// or kErrInvalidParameter without a GUI application.
OSErr TEFromScrap();

// ---- Static text ------------------------------------------------------------------
// Erases the box in the current port and draws the text in it with the port's
// font: broken into lines as a record would (one unbroken line with
// kTETextBoxNoWrap), each line justified, clipped to the box.
void TETextBox(const void* text, int32_t length, const Rect* box, int16_t just, uint16_t flags = 0);
