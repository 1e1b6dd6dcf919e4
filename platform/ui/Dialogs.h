// The dialog engine: dialogs built from XDLG layouts, their items and values,
// the procedure that the program gives each dialog, the messages it receives and
// the default handling that follows whenever the procedure leaves a message to it.
//
// Everything here runs without a display. Showing a dialog and turning a
// person's actions into model calls is the presenter's work (Presenter.h): the
// Qt view in platform/qt, or the scripted presenter of the tests.
//
// Texts in the model are Windows-1252 bytes, as stored strings are.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Types.h"

class QImage;

struct DialogRecord;
using DialogRef = DialogRecord*;

// ---- Messages ---------------------------------------------------------------
enum : uint8_t {
  kDialogInit = 1,      // before the dialog is shown
  kDialogCloseBox = 2,  // the close box was clicked
  kDialogActivate = 4,  // activating says whether it becomes active
  kDialogUpdate = 7,    // the dialog is being drawn
  kDialogKey = 8,       // a key was pressed; key holds it
  kDialogItemHit = 17,  // a click on an item, or a keystroke in an edit item
  kDialogClick = 18,    // a mouse click in the dialog; item is the item under it or 0
  kDialogEnd = 19,      // the dialog ends with item
  kDialogCommand = 23,  // a menu command (edit commands) while the dialog is in front
};

// Key codes: characters are their Windows-1252 codes; special keys these codes.
enum : int16_t {
  kBackspaceKey = 8,
  kTabKey = 9,
  kReturnKey = 13,
  kEscapeKey = 27,
  kDeleteKey = 127,
  kUpArrowKey = 301,
  kDownArrowKey = 302,
  kRightArrowKey = 303,
  kLeftArrowKey = 304,
  kShiftTabKey = 315,
  kClearKey = 317,
};

// Modifier bits of a message.
enum : uint8_t { kShiftDown = 0x01, kControlDown = 0x02, kAltDown = 0x04 };

#pragma pack(push, 2)
struct DialogMessage {
  uint8_t kind;        // one of the kinds above
  uint8_t clickCount;  // 2 for a double click (item hits of list rows, clicks), else 1 or 0
  int16_t item;        // the item the message is about; 0 for none
  int16_t key;         // kDialogKey: the key
  uint8_t modifiers;   // kShiftDown | kControlDown | kAltDown
  uint8_t activating;  // kDialogActivate: 1 becoming active, 0 losing it
  Point where;         // kDialogClick: the point in dialog coordinates
  int32_t command;     // kDialogCommand: the command id
};
#pragma pack(pop)
static_assert(sizeof(DialogMessage) == 16);

// The dialog procedure. Returns 1 when it handled the message completely, 0 to
// let DefaultDialogHandler follow. Returning 1 from a kDialogItemHit of button 1
// keeps the dialog open (the usual answer to a failed validation). Returning 1
// from kDialogEnd also keeps the dialog open, so a procedure that only records
// the ending item must return 0 there.
using DialogProc = int16_t (*)(DialogRef dialog, const DialogMessage* message);

// ---- Layouts ----------------------------------------------------------------
enum DialogItemKind : uint8_t {
  kButtonDialogItem = 1,
  kCheckBoxDialogItem = 2,
  kRadioDialogItem = 3,
  kEditDialogItem = 4,
  kStaticDialogItem = 5,
  kGroupDialogItem = 6,
  kListDialogItem = 7,
  kUserDialogItem = 8,
  kPictureDialogItem = 9,
  kIconDialogItem = 10,  // an alert icon; its text names the kind: "stop", "caution" or "note"
};

// List options (SetDialogListOptions, and the layout's list flags).
enum : uint16_t {
  kListMultipleRows = 0x0001,  // several rows may be selected at once
  kListCheckMarks = 0x0002,    // every row shows its check mark (the row flag)
};

// The longest text an item holds; longer texts are cut.
constexpr int32_t kMaxDialogItemText = 32000;
// The most rows a list holds.
constexpr int32_t kMaxDialogListRows = 32000;

struct DialogListRow {
  std::string text;
  bool checked = false;
  bool selected = false;
};

struct DialogItem {
  int16_t number = 0;
  DialogItemKind kind = kStaticDialogItem;
  Rect rect{};        // in dialog coordinates
  std::string text;   // Windows-1252; "&&" shows as one "&" on buttons and labels
  int16_t value = 0;  // check box and radio button: 0 or 1
  int16_t group = 0;  // radio button: its group
  bool enabled = true;
  bool visible = true;
  bool multiline = false;  // edit item of several lines
  uint16_t listOptions = 0;
  bool listDrawing = true;
  std::vector<DialogListRow> rows;
  std::shared_ptr<const QImage> picture;  // user and picture items: what the procedure drew
};

struct DialogLayout {
  int32_t id = 0;
  int16_t width = 0;
  int16_t height = 0;
  std::string title;
  std::vector<DialogItem> items;  // ascending item numbers
};

// Reads the text of an XDLG layout (docs/resources.md). False, with a message
// naming the line, when the text is not a valid layout.
bool ParseDialogLayout(std::string_view text, DialogLayout& layout, std::string* error = nullptr);
// Loads resources "dialogs/<id>.xdlg" and parses it.
bool LoadDialogLayout(int32_t id, DialogLayout& layout, std::string* error = nullptr);

// ---- Running dialogs --------------------------------------------------------
// Creates the dialog from its layout, runs it modally through the presenter and
// returns the number of the item that ended it; 0 when the layout cannot be
// loaded or the dialog cannot be created (the procedure is then never called).
int16_t RunModalDialog(int32_t id, uint32_t flags, DialogProc proc, void* userData);

// Creates the dialog and sends it kDialogInit (with the default handling); it is
// not shown (RunModalDialog, ShowModelessDialog). nullptr when the layout
// cannot be loaded or created.
DialogRef GetNewDialog(int32_t id, uint32_t flags, DialogProc proc, void* userData);
DialogRef NewDialogFromLayout(const DialogLayout& layout, uint32_t flags, DialogProc proc, void* userData);
void DisposeDialog(DialogRef dialog);

// ---- Modeless dialogs -----------------------------------------------------------
// A dialog made with GetNewDialog can be shown modeless: it stays on screen
// while the program goes on, and the person's actions on it reach its
// procedure whenever the program gives it a pass (ModalDialog), as the long
// operations that show progress dialogs do between their steps. The program
// disposes it (DisposeDialog) when it is done; a button or the close box that
// ends it (the default handling of buttons 1 and 2) only hides it.
//
//   DialogRef progress = GetNewDialog(406, flags, ProgressProc, &pause);
//   ShowModelessDialog(progress);
//   for (...) { ...one step...; ModalDialog(progress); if (pause.stop) break; }
//   DisposeDialog(progress);
//
// While shown it has a window of the kit's modeless dialog kind
// (kModelessDialogKind, Windows.h) in front of the documents: FindWindowOfKind
// with kDocumentsAndDialogsKind finds it first, and a key or the close box
// sent to that window goes to the dialog.
void ShowModelessDialog(DialogRef dialog);
// One pass of a shown modeless dialog's loop: the person's pending actions on
// it reach its procedure (and the display shows its items as they are now).
// Nothing for a dialog that is not shown modeless or has ended.
void ModalDialog(DialogRef dialog);
bool IsModelessDialog(DialogRef dialog);
// The window of a shown modeless dialog (nullptr otherwise), and the dialog of
// such a window (nullptr for any other window).
struct WindowRecord;
WindowRecord* GetDialogWindow(DialogRef dialog);
DialogRef GetDialogFromWindow(WindowRecord* window);

int32_t GetDialogId(DialogRef dialog);
uint32_t GetDialogFlags(DialogRef dialog);
void* GetDialogUserData(DialogRef dialog);
const DialogLayout& GetDialogLayout(DialogRef dialog);  // the title and the items as they are now
// The innermost dialog that is running (created and not yet disposed; a
// modeless one counts while it exists), or nullptr.
DialogRef FrontDialog();

// The platform's handling of a message that the procedure left to it: on an
// item hit, buttons 1 and 2 end the dialog with their number, a check box
// toggles, a radio button is selected within its group; the close box ends the
// dialog with item 2; at init the first edit item gets the keyboard selection;
// Return is a hit of button 1 and Escape one of button 2, other keys edit the
// edit item that has the keyboard selection. Returns 1 when it acted.
int16_t DefaultDialogHandler(DialogRef dialog, const DialogMessage* message);

// Ends the dialog as if item had been pressed: the procedure receives
// {kDialogEnd, item}; unless it returns 1 the dialog ends with that item.
void EndDialogWithItem(DialogRef dialog, int16_t item);
bool DialogHasEnded(DialogRef dialog);
int16_t GetDialogEndItem(DialogRef dialog);  // 0 while it has not ended

// ---- Items ------------------------------------------------------------------
// Unknown item numbers are ignored (getters give empty text, 0, false).
void SetDialogItemText(DialogRef dialog, int16_t item, std::string_view text);
std::string GetDialogItemText(DialogRef dialog, int16_t item);
void SetDialogItemNumber(DialogRef dialog, int16_t item, int32_t number);
// The decimal number at the start of the text (leading blanks and a sign
// allowed; 0 when there is none; held within the 32-bit range).
int32_t GetDialogItemNumber(DialogRef dialog, int16_t item);
// Gives the item the keyboard selection and selects characters first..last-1
// (cut to the text; 0, 32767 selects it whole).
void SelectDialogItemText(DialogRef dialog, int16_t item, int16_t first, int16_t last);
void EnableDialogItem(DialogRef dialog, int16_t item, bool enable);
bool IsDialogItemEnabled(DialogRef dialog, int16_t item);
void SetDialogItemVisible(DialogRef dialog, int16_t item, bool visible);
bool IsDialogItemVisible(DialogRef dialog, int16_t item);
void SetCheckBoxItem(DialogRef dialog, int16_t item, int16_t value);
int16_t GetDialogItemValue(DialogRef dialog, int16_t item);
// Selects one radio button and clears the others of its group.
void SelectRadioItem(DialogRef dialog, int16_t item);
void GetDialogItemRect(DialogRef dialog, int16_t item, Rect* rect);
// The picture a user or picture item shows: what its procedure drew, at the
// item's size, its top-left pixel at the item's top-left corner. An empty
// image shows nothing. The getter gives nullptr when there is none.
void SetDialogItemPicture(DialogRef dialog, int16_t item, const QImage& picture);
const QImage* GetDialogItemPicture(DialogRef dialog, int16_t item);
DialogItemKind GetDialogItemKind(DialogRef dialog, int16_t item);

// The edit item with the keyboard selection (0 for none) and its selection.
int16_t GetDialogKeyboardItem(DialogRef dialog);
void GetDialogSelection(DialogRef dialog, int16_t* first, int16_t* last);

// The live range guard of number fields. Cuts the text at the first character
// that does not belong to the number (a leading minus belongs to it in a signed
// field) and to at most 10 characters (11 with a minus sign); lowers a value
// above maximum to maximum; raises a value below minimum to minimum only when
// minimum is below 2; fills an empty field, and a field holding 0 when minimum
// is below 1, with minimum (with 0 in a signed field whose minimum is negative)
// and selects it whole; rewrites the text whenever it changed. True when the
// value lies within minimum..maximum. A lone "-" in a signed field is left as
// it is (the start of a negative number) and gives false.
bool GetDialogItemNumberInRange(DialogRef dialog, int16_t item, int32_t minimum, int32_t maximum, bool isSigned);

// ---- List items (rows count from 0) -------------------------------------------
// Deletes count rows from first; count 0 deletes every row.
void DeleteDialogListRows(DialogRef dialog, int16_t item, int32_t first, int32_t count);
// Sets the text of a row; a row at or past the end (or a negative row) is added
// at the end.
void SetDialogListRowText(DialogRef dialog, int16_t item, int32_t row, std::string_view text);
// The check mark of a row.
void SetDialogListRowFlag(DialogRef dialog, int16_t item, int32_t row, bool checked);
// Drawing off while a list is refilled; the view shows the rows when it is on again.
void SetDialogListDrawing(DialogRef dialog, int16_t item, bool on);
void SetDialogListOptions(DialogRef dialog, int16_t item, uint16_t options);
// Selects or deselects a row; in a single-selection list selecting a row
// deselects the others. A negative row with select false deselects every row.
void SelectDialogListRow(DialogRef dialog, int16_t item, int32_t row, bool select);
// The first selected row at or after fromRow, or -1.
int32_t NextSelectedDialogListRow(DialogRef dialog, int16_t item, int32_t fromRow);
int32_t CountDialogListRows(DialogRef dialog, int16_t item);
std::string GetDialogListRowText(DialogRef dialog, int16_t item, int32_t row);
bool GetDialogListRowFlag(DialogRef dialog, int16_t item, int32_t row);

// ---- The person's side --------------------------------------------------------
// Presenters call these for what a person does; each sends the procedure its
// message and applies the default handling when the procedure leaves it. They
// do nothing on a dialog that has ended, and on items that are disabled or
// hidden (then they return false).

// Sends one message to the procedure only; its result.
int16_t SendDialogMessage(DialogRef dialog, const DialogMessage& message);
// Sends the message and applies the default handling when the procedure returns 0.
void DispatchDialogMessage(DialogRef dialog, const DialogMessage& message);

// The dialog was put on screen: {kDialogActivate, 1}, then {kDialogUpdate}.
void DialogShown(DialogRef dialog);
// A mouse press on an item (0: on no item) at a point: {kDialogClick}. True when
// the procedure handled it (the press goes no further). With global (where the
// press is in the frame the presenter reports the mouse's moves in), the
// primary button is held there while the procedure runs, so that a user item
// can follow a drag with StillDown and GetMouse until the button comes up.
bool DialogUserMouseDown(DialogRef dialog, int16_t item, Point where, uint8_t modifiers, const Point* global = nullptr);
// A click on a button, check box, radio button, user area or picture: {kDialogItemHit}.
bool DialogUserClickItem(DialogRef dialog, int16_t item, uint8_t modifiers = 0);
// A key press: {kDialogKey}; when left to the default, Return and Escape hit
// buttons 1 and 2, Tab moves the keyboard selection, and, when editText is set,
// characters, Backspace, Delete and the arrows edit the keyboard item, followed
// by {kDialogItemHit} for it. A view whose edit widgets edit their own text
// passes editText false. True when the key was used up (handled by the
// procedure, or a key the default acted on).
bool DialogUserKey(DialogRef dialog, int16_t key, uint8_t modifiers, bool editText = true);
// The text of an edit item as the person left it (the view's widget changed),
// with its selection; the item gets the keyboard selection; then {kDialogItemHit}.
bool DialogUserEditText(DialogRef dialog, int16_t item, std::string_view text, int16_t first, int16_t last);
// The person moved into an edit item (click or Tab): keyboard selection there,
// the whole text selected when selectAll. No message.
bool DialogUserFocusItem(DialogRef dialog, int16_t item, bool selectAll);
// The caret or selection moved inside the keyboard item. No message.
void DialogUserSelectText(DialogRef dialog, int16_t item, int16_t first, int16_t last);
// A click on a list row: the row is selected alone (with Control in a
// multiple-selection list it flips and the others stay), then {kDialogItemHit} with the click
// count. A click below the last row does nothing (false).
bool DialogUserPickListRow(DialogRef dialog, int16_t item, int32_t row, int16_t clickCount, uint8_t modifiers = 0);
// The close box: {kDialogCloseBox}; the default ends the dialog with item 2.
void DialogUserCloseBox(DialogRef dialog);
// A menu command while the dialog is in front: {kDialogCommand}.
void DialogUserCommand(DialogRef dialog, int32_t command);
// Ends the dialog with item whatever the procedure answers to {kDialogEnd}:
// for presenters that cannot go on (an unexpected dialog in a script, a view
// that was destroyed).
void ForceEndDialog(DialogRef dialog, int16_t item);
