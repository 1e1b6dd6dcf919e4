/*
 * Plays the part of a person at the screen: tests queue dialog scripts and answers beforehand, and
 * the calls that would show a dialog, message box, pop-up menu or colour chooser take them from
 * the queues and record what was shown. A DialogScript gathers named closures; its builder methods
 * merely append steps, which run later inside RunModalDialog or over the passes of
 * ServeModelessDialog. Scripts are matched by dialog id, the other answers by position. Used
 * entries stay in their vectors, marked or passed by an index, so Clean and Report can tell what
 * is left over. Fail records and returns, so a script goes on after a failed step.
 */
#include "platform/testing/ScriptedPresenter.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"

namespace testing_platform {

namespace {

// How far a dialog drag's screen points lie from the dialog's own.
constexpr int16_t kDialogDragOffset = 400;

std::string Quote(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string DialogName(DialogRef d) { return "dialog " + std::to_string(GetDialogId(d)); }

// An item a person can act on; records a failure when there is none.
bool Usable(ScriptedPresenter& p, DialogRef d, int16_t item, const std::string& what) {
  // Kind 0 is taken to mean that the dialog has no such item, so this test comes before the ones
  // that ask about the item's state.
  if (GetDialogItemKind(d, item) == 0) {
    p.Fail(DialogName(d) + ": " + what + ": there is no item " + std::to_string(item));
    return false;
  }
  // An item both hidden and disabled is reported as hidden, because the message looks at
  // visibility first.
  if (!IsDialogItemVisible(d, item) || !IsDialogItemEnabled(d, item)) {
    p.Fail(DialogName(d) + ": " + what + ": item " + std::to_string(item) + " is " +
           (IsDialogItemVisible(d, item) ? "disabled" : "hidden"));
    return false;
  }
  return true;
}

bool UsableEdit(ScriptedPresenter& p, DialogRef d, int16_t item, const std::string& what) {
  if (!Usable(p, d, item, what)) return false;
  if (GetDialogItemKind(d, item) != kEditDialogItem) {
    p.Fail(DialogName(d) + ": " + what + ": item " + std::to_string(item) + " is not an edit item");
    return false;
  }
  return true;
}

}  // namespace

// ---- Records ----------------------------------------------------------------

const ItemSnapshot* ShownDialog::Item(int16_t number) const {
  for (const auto& item : items)
    if (item.number == number) return &item;
  return nullptr;
}

// A missing item gives the same empty string as an item without text; call Item when the
// difference matters.
std::string ShownDialog::Text(int16_t number) const {
  const ItemSnapshot* item = Item(number);
  return item ? item->text : std::string();
}

// As with Text, a missing item cannot be told from one whose value is 0.
int16_t ShownDialog::Value(int16_t number) const {
  const ItemSnapshot* item = Item(number);
  return item ? item->value : 0;
}

// Copies the items out of the dialog's layout, so the records can still be read when the dialog
// has changed or gone. A null dialog gives an empty list.
std::vector<ItemSnapshot> SnapshotDialogItems(DialogRef dialog) {
  std::vector<ItemSnapshot> out;
  if (!dialog) return out;
  for (const auto& item : GetDialogLayout(dialog).items) {
    ItemSnapshot s;
    s.number = item.number;
    s.kind = item.kind;
    s.text = item.text;
    s.value = item.value;
    s.enabled = item.enabled;
    s.visible = item.visible;
    s.rows = item.rows;
    out.push_back(std::move(s));
  }
  return out;
}

// ---- Script steps -----------------------------------------------------------

DialogScript& DialogScript::Add(std::string what, std::function<void(ScriptedPresenter&, DialogRef)> run) {
  // The description is kept beside the closure because the runners quote it when a dialog ends
  // before reaching the step.
  steps_.push_back(Step{std::move(what), std::move(run)});
  return *this;
}

// Sends the text as single key presses, so the dialog can react between them. The text is copied
// into the closure because the caller's view may no longer be valid when the step runs.
DialogScript& DialogScript::Type(int16_t item, std::string_view text) {
  std::string t(text);
  std::string what = "type " + Quote(t) + " into item " + std::to_string(item);
  return Add(what, [item, t, what](ScriptedPresenter& p, DialogRef d) {
    if (!UsableEdit(p, d, item, what)) return;
    // When the item already has the keyboard nothing is refocused, so the first key meets the
    // selection as the dialog left it.
    if (GetDialogKeyboardItem(d) != item) DialogUserFocusItem(d, item, true);
    // Going through unsigned char keeps bytes above 127 positive: 0xE9 is sent as 233, not -23.
    for (unsigned char c : t) {
      // Any key may end the dialog or move the keyboard elsewhere, so both are tested before each
      // key. They are not tested after the last one, so a text whose final key ends the dialog
      // passes.
      if (DialogHasEnded(d)) {
        p.Fail(DialogName(d) + ": " + what + ": the dialog ended while typing");
        return;
      }
      if (GetDialogKeyboardItem(d) != item) {
        p.Fail(DialogName(d) + ": " + what + ": the keyboard selection left the item");
        return;
      }
      DialogUserKey(d, int16_t(c), 0, true);
    }
  });
}

DialogScript& DialogScript::Paste(int16_t item, std::string_view text) {
  std::string t(text);
  std::string what = "paste " + Quote(t) + " into item " + std::to_string(item);
  return Add(what, [item, t, what](ScriptedPresenter& p, DialogRef d) {
    if (!UsableEdit(p, d, item, what)) return;
    // The selection is an insertion point behind the text: pasting "abc" gives 3, 3. The limit is
    // applied in size_t, before narrowing, so a very long text cannot wrap round first.
    int16_t end = int16_t(std::min<size_t>(t.size(), size_t(kMaxDialogItemText)));
    DialogUserEditText(d, item, t, end, end);
  });
}

// One edit to an empty text with the insertion point at 0, not a run of delete keys.
DialogScript& DialogScript::Erase(int16_t item) {
  std::string what = "erase item " + std::to_string(item);
  return Add(what, [item, what](ScriptedPresenter& p, DialogRef d) {
    if (!UsableEdit(p, d, item, what)) return;
    DialogUserEditText(d, item, "", 0, 0);
  });
}

// Names no item, so nothing is checked beforehand; the dialog decides where the key goes.
DialogScript& DialogScript::Key(int16_t key, uint8_t modifiers) {
  return Add("key " + std::to_string(key),
             [key, modifiers](ScriptedPresenter&, DialogRef d) { DialogUserKey(d, key, modifiers, true); });
}

DialogScript& DialogScript::Drag(int16_t item, std::vector<Point> path, uint8_t modifiers) {
  std::string what = "drag on item " + std::to_string(item);
  return Add(what, [item, path, modifiers, what](ScriptedPresenter& p, DialogRef d) {
    if (!Usable(p, d, item, what)) return;
    // The calls below take the front of both point lists, so an empty path has to stop here.
    if (path.empty()) {
      p.Fail(DialogName(d) + ": " + what + ": no points");
      return;
    }
    // The dialog's points stand for the screen's, moved well off its origin.
    std::vector<Point> global;
    // A dialog point of v 10, h 20 becomes the screen point v 410, h 420, so code that mixes up
    // the two kinds of coordinates gets visibly different numbers.
    for (Point q : path) global.push_back(Point{int16_t(q.v + kDialogDragOffset), int16_t(q.h + kDialogDragOffset)});
    // Queued before the press, because an item procedure may track the mouse inside
    // DialogUserMouseDown and needs the points by then. The path is passed by value, so `global`
    // is still intact for the next line.
    p.QueueMousePath(global, kPrimaryButton);
    DialogUserMouseDown(d, item, path.front(), modifiers, &global.front());
    // A procedure that did not follow the drag leaves the button to come up.
    while (IsMouseButtonHeld()) StillDown();
  });
}

// Offers the click as a mouse press first and falls back on what the item's kind calls for. The
// order matters: a press that was taken must not also count as an ordinary click.
DialogScript& DialogScript::Hit(int16_t item, uint8_t modifiers) {
  std::string what = "hit item " + std::to_string(item);
  return Add(what, [item, modifiers, what](ScriptedPresenter& p, DialogRef d) {
    if (!Usable(p, d, item, what)) return;
    Rect r;
    GetDialogItemRect(d, item, &r);
    // The middle of the item: top 10 and bottom 30 give v 20.
    Point where{int16_t((r.top + r.bottom) / 2), int16_t((r.left + r.right) / 2)};
    // True means the press was dealt with, so the handling by kind below is skipped.
    if (DialogUserMouseDown(d, item, where, modifiers)) return;
    if (GetDialogItemKind(d, item) == kEditDialogItem) {
      DialogUserFocusItem(d, item, false);
      return;
    }
    if (GetDialogItemKind(d, item) == kListDialogItem) {
      p.Fail(DialogName(d) + ": " + what + ": a list is clicked with PickRow");
      return;
    }
    // Labels and group frames take the click but give no item hit.
    DialogItemKind kind = GetDialogItemKind(d, item);
    if (kind == kStaticDialogItem || kind == kGroupDialogItem) return;
    DialogUserClickItem(d, item, modifiers);
  });
}

// Adds two steps, a check of the kind and then a Hit. A wrong kind is recorded but the hit still
// follows, and the resulting value is not checked; use ExpectValue for that.
DialogScript& DialogScript::Toggle(int16_t item) {
  std::string what = "toggle item " + std::to_string(item);
  Add(what, [item, what](ScriptedPresenter& p, DialogRef d) {
    if (GetDialogItemKind(d, item) != kCheckBoxDialogItem) p.Fail(DialogName(d) + ": " + what + ": not a check box");
  });
  return Hit(item);
}

// Rows count from 0, and the range is checked against the list as it stands when the step runs: a
// list of 3 rows accepts 0 to 2.
DialogScript& DialogScript::PickRow(int16_t item, int32_t row, uint8_t modifiers) {
  std::string what = "pick row " + std::to_string(row) + " of item " + std::to_string(item);
  return Add(what, [item, row, modifiers, what](ScriptedPresenter& p, DialogRef d) {
    if (!Usable(p, d, item, what)) return;
    if (GetDialogItemKind(d, item) != kListDialogItem) {
      p.Fail(DialogName(d) + ": " + what + ": not a list");
      return;
    }
    if (row < 0 || row >= CountDialogListRows(d, item)) {
      p.Fail(DialogName(d) + ": " + what + ": the list has " + std::to_string(CountDialogListRows(d, item)) + " rows");
      return;
    }
    DialogUserPickListRow(d, item, row, 1, modifiers);
  });
}

// Two steps, like the two clicks of a person: PickRow sends the first with its checks, the second
// goes out with a click count of 2. If the first click ends the dialog, the second is reported as
// a step not reached.
DialogScript& DialogScript::DoubleClickRow(int16_t item, int32_t row) {
  PickRow(item, row);
  std::string what = "double-click row " + std::to_string(row) + " of item " + std::to_string(item);
  return Add(what, [item, row](ScriptedPresenter&, DialogRef d) {
    if (!DialogHasEnded(d)) DialogUserPickListRow(d, item, row, 2, 0);
  });
}

DialogScript& DialogScript::CloseBox() {
  return Add("close box", [](ScriptedPresenter&, DialogRef d) { DialogUserCloseBox(d); });
}

DialogScript& DialogScript::Command(int32_t command) {
  return Add("command " + std::to_string(command),
             [command](ScriptedPresenter&, DialogRef d) { DialogUserCommand(d, command); });
}

// Matters for modeless dialogs, where it ends the current pass: with Hit, Wait, Hit the second hit
// runs on the next ServeModelessDialog. In a modal dialog it does nothing and the script runs
// straight on.
DialogScript& DialogScript::Wait() {
  Add("wait", [](ScriptedPresenter&, DialogRef) {});
  steps_.back().wait = true;
  return *this;
}

DialogScript& DialogScript::ExpectOpen() {
  // Steps never run on an ended dialog, so reaching this step is the check.
  return Add("expect open", [](ScriptedPresenter&, DialogRef) {});
}

// Reads the item without the Usable check, so the text of hidden and disabled items can be tested
// too.
DialogScript& DialogScript::ExpectText(int16_t item, std::string_view text) {
  std::string t(text);
  return Add("expect text of item " + std::to_string(item), [item, t](ScriptedPresenter& p, DialogRef d) {
    std::string now = GetDialogItemText(d, item);
    if (now != t)
      p.Fail(DialogName(d) + ": item " + std::to_string(item) + " holds " + Quote(now) + ", expected " + Quote(t));
  });
}

DialogScript& DialogScript::ExpectEnabled(int16_t item, bool enabled) {
  return Add("expect item " + std::to_string(item) + (enabled ? " enabled" : " disabled"),
             [item, enabled](ScriptedPresenter& p, DialogRef d) {
               // The message is reached only on a mismatch, so the actual state is the opposite of
               // the expected one.
               if (IsDialogItemEnabled(d, item) != enabled)
                 p.Fail(DialogName(d) + ": item " + std::to_string(item) + " is " + (enabled ? "disabled" : "enabled"));
             });
}

DialogScript& DialogScript::ExpectVisible(int16_t item, bool visible) {
  return Add("expect item " + std::to_string(item) + (visible ? " shown" : " hidden"),
             [item, visible](ScriptedPresenter& p, DialogRef d) {
               if (IsDialogItemVisible(d, item) != visible)
                 p.Fail(DialogName(d) + ": item " + std::to_string(item) + " is " + (visible ? "hidden" : "shown"));
             });
}

DialogScript& DialogScript::ExpectValue(int16_t item, int16_t value) {
  return Add("expect value of item " + std::to_string(item), [item, value](ScriptedPresenter& p, DialogRef d) {
    int16_t now = GetDialogItemValue(d, item);
    if (now != value)
      p.Fail(DialogName(d) + ": item " + std::to_string(item) + " has value " + std::to_string(now) + ", expected " +
             std::to_string(value));
  });
}

// The item must hold the keyboard and the selection must span its text: "abc" needs 0..3, an empty
// item 0..0.
DialogScript& DialogScript::ExpectSelectedWhole(int16_t item) {
  return Add("expect item " + std::to_string(item) + " selected whole", [item](ScriptedPresenter& p, DialogRef d) {
    int16_t first = 0, last = 0;
    GetDialogSelection(d, &first, &last);
    int16_t len = int16_t(GetDialogItemText(d, item).size());
    if (GetDialogKeyboardItem(d) != item || first != 0 || last != len)
      p.Fail(DialogName(d) + ": item " + std::to_string(item) + " is not selected whole (keyboard item " +
             std::to_string(GetDialogKeyboardItem(d)) + ", selection " + std::to_string(first) + ".." +
             std::to_string(last) + ")");
  });
}

// The check receives the dialog but no presenter, so it reports through the test's own assertions
// or through something it captured.
DialogScript& DialogScript::Inspect(std::function<void(DialogRef)> check) {
  return Add("inspect", [check = std::move(check)](ScriptedPresenter&, DialogRef d) { check(d); });
}

// ---- The presenter ----------------------------------------------------------

ScriptedPresenter::ScriptedPresenter() { previous_ = SetPresenter(this); }

// Puts back the presenter found at construction, so nested presenters must be destroyed in reverse
// order. Leftovers are only printed here; a test that should fail on them has to check Clean
// itself.
ScriptedPresenter::~ScriptedPresenter() {
  SetPresenter(previous_);
  if (!Clean()) std::fprintf(stderr, "scripted presenter:\n%s", Report().c_str());
}

// Each script is held by its own pointer, so the reference returned stays valid while further
// scripts are queued, even from a running step.
DialogScript& ScriptedPresenter::ExpectDialog(int32_t id) {
  scripts_.push_back(std::make_unique<DialogScript>());
  scripts_.back()->id_ = id;
  return *scripts_.back();
}

void ScriptedPresenter::AnswerMessage(int16_t button) { answers_.push_back(button); }

void ScriptedPresenter::ChoosePopUp(uint16_t command) { popUpChoices_.push_back(command); }

uint16_t ScriptedPresenter::RunPopUpMenu(MenuRecord* menu, Point) {
  popUps_.push_back(GetMenuID(menu));
  if (nextPopUp_ >= popUpChoices_.size()) {
    Fail("unexpected pop-up menu " + std::to_string(GetMenuID(menu)) + ": nothing chosen");
    return 0;
  }
  // The choice is used up even when the menu turns out not to offer it.
  uint16_t command = popUpChoices_[nextPopUp_++];
  // A queued 0 means the person closes the menu without choosing, which is no failure.
  if (command == 0) return 0;
  // The item number belongs to the menu the search returns in `holder`, so the enabled test must
  // ask that one, not `menu`.
  MenuRef holder = nullptr;
  int16_t item = FindMenuItemByCommand(menu, command, &holder);
  if (!item || !IsMenuItemEnabled(holder, item)) {
    Fail("pop-up menu " + std::to_string(GetMenuID(menu)) + " has no enabled item " + std::to_string(command));
    return 0;
  }
  return command;
}

// Searches from the newest record back. The pointer leads into a vector that grows with the next
// dialog, so don't keep it across one.
const ShownDialog* ScriptedPresenter::LastDialog(int32_t id) const {
  for (auto it = dialogs_.rbegin(); it != dialogs_.rend(); ++it)
    if (it->id == id) return &*it;
  return nullptr;
}

void ScriptedPresenter::Fail(const std::string& message) {
  // Printed at once as well as kept, so the message is out even if the program stops before anyone
  // asks for the report.
  std::fprintf(stderr, "scripted presenter: %s\n", message.c_str());
  failures_.push_back(message);
}

bool ScriptedPresenter::Clean() const {
  if (!failures_.empty() || nextAnswer_ < answers_.size()) return false;
  if (nextPopUp_ < popUpChoices_.size()) return false;
  if (nextColorChoice_ < colorChoices_.size()) return false;
  for (const auto& s : scripts_)
    if (!s->used_) return false;
  return true;
}

// Marks everything as used and removes nothing, because a dialog on screen may still be running
// one of these scripts. Failures already recorded stay.
void ScriptedPresenter::DropUnusedAnswers() {
  for (const auto& s : scripts_) s->used_ = true;
  nextAnswer_ = answers_.size();
  nextPopUp_ = popUpChoices_.size();
  nextColorChoice_ = colorChoices_.size();
}

std::string ScriptedPresenter::Report() const {
  std::string out;
  for (const auto& f : failures_) out += f + "\n";
  for (const auto& s : scripts_)
    if (!s->used_) out += "the script for dialog " + std::to_string(s->id_) + " was not used\n";
  // Counts what lies beyond the index: 3 answers queued and 1 taken reports 2.
  if (nextAnswer_ < answers_.size())
    out += std::to_string(answers_.size() - nextAnswer_) + " message box answers were not used\n";
  if (nextPopUp_ < popUpChoices_.size())
    out += std::to_string(popUpChoices_.size() - nextPopUp_) + " pop-up choices were not used\n";
  if (nextColorChoice_ < colorChoices_.size())
    out += std::to_string(colorChoices_.size() - nextColorChoice_) + " colour chooser answers were not used\n";
  return out;
}

void ScriptedPresenter::RunModalDialog(DialogRef d) {
  // Steps can raise further dialogs and so make dialogs_ reallocate; the record is therefore
  // reached by index, never by a kept reference.
  size_t index = dialogs_.size();
  {
    ShownDialog shown;
    shown.id = GetDialogId(d);
    shown.title = GetDialogLayout(d).title;
    shown.sequence = sequence_++;
    dialogs_.push_back(std::move(shown));
  }
  DialogScript* script = nullptr;
  // Takes the first unused script with this id, so two scripts for one id serve its first and
  // second showing.
  for (const auto& s : scripts_) {
    if (!s->used_ && s->id_ == GetDialogId(d)) {
      script = s.get();
      break;
    }
  }
  if (!DialogHasEnded(d)) {
    if (!script) {
      dialogs_[index].unexpected = true;
      Fail("unexpected " + DialogName(d) + " \"" + GetDialogLayout(d).title + "\": cancelled");
      ForceEndDialog(d, 2);
    } else {
      // Set before the steps run, so a dialog of the same id raised by one of them takes the next
      // script instead of this one.
      script->used_ = true;
      DialogShown(d);
      size_t step = 0;
      // Steps may queue further scripts; index, never iterators.
      for (; step < script->steps_.size() && !DialogHasEnded(d); ++step) script->steps_[step].run(*this, d);
      // `step` is now the first step that did not run: if the second of four steps ends the
      // dialog, it is 2 and the message names the third.
      if (step < script->steps_.size()) {
        Fail(DialogName(d) + " ended with item " + std::to_string(GetDialogEndItem(d)) + " before the step \"" +
             script->steps_[step].what + "\"");
      } else if (!DialogHasEnded(d)) {
        Fail(DialogName(d) + " is still open after its script: cancelled");
        ForceEndDialog(d, 2);
      }
    }
  } else if (script) {
    script->used_ = true;  // ended during init; its steps cannot run
    // An empty script passes, which is how a test says that a dialog is expected to end during
    // init.
    if (!script->steps_.empty()) Fail(DialogName(d) + " ended during init, before its script");
  }
  dialogs_[index].endItem = GetDialogEndItem(d);
  dialogs_[index].items = SnapshotDialogItems(d);
}

int16_t ScriptedPresenter::ShowMessageBox(const MessageBoxRequest& request) {
  ShownMessage shown;
  shown.request = request;
  shown.sequence = sequence_++;
  int16_t buttons = int16_t(request.buttons.size());
  // A queued answer comes first whatever the number of buttons, so a box with a single button uses
  // one up too. Only with an empty queue does such a box answer itself.
  if (nextAnswer_ < answers_.size()) {
    shown.answer = answers_[nextAnswer_++];
    // Buttons count from 1, and a box listing none still accepts 1. An answer out of range is
    // recorded as a failure but returned all the same.
    if (shown.answer < 1 || shown.answer > std::max<int16_t>(buttons, 1))
      Fail("message box \"" + request.text + "\" has no button " + std::to_string(shown.answer));
  } else if (buttons <= 1) {
    shown.answer = 1;
  } else {
    shown.unexpected = true;
    shown.answer = buttons;  // the last button answers Escape
    Fail("unexpected message box \"" + request.text + "\": answered with button " + std::to_string(buttons));
  }
  messages_.push_back(shown);
  return shown.answer;
}

// Opens nothing. When failure is switched on, the callback runs before this returns.
void ScriptedPresenter::OpenWithDesktop(const std::string& path, DesktopOpenFailedProc failed) {
  desktopOpens_.push_back(path);
  if (desktopOpenFails_ && failed) failed(path);
}

void ScriptedPresenter::StatusMessageChanged(const StatusMessageState& state) { status_.push_back(state); }

// Does not wait; it records the length and the front dialog's items, so a test can see what was on
// show during the pause.
void ScriptedPresenter::Delay(int32_t ticks) {
  DelayRecord record;
  record.ticks = ticks;
  DialogRef front = FrontDialog();
  record.dialogId = GetDialogId(front);
  record.items = SnapshotDialogItems(front);
  delays_.push_back(std::move(record));
}

// ---- Modeless dialogs ---------------------------------------------------------

ScriptedPresenter::Modeless* ScriptedPresenter::FindModeless(DialogRef dialog) {
  // The pointer leads into modeless_ and is good only until a dialog is added or removed.
  for (auto& m : modeless_)
    if (m.dialog == dialog) return &m;
  return nullptr;
}

// Finds the next step that does something. Waits are passed over, so a script that has only waits
// left counts as finished.
const DialogScript::Step* ScriptedPresenter::StepLeft(const Modeless& m) const {
  if (!m.script) return nullptr;
  for (size_t i = m.nextStep; i < m.script->steps_.size(); ++i)
    if (!m.script->steps_[i].wait) return &m.script->steps_[i];
  return nullptr;
}

void ScriptedPresenter::ShowModelessDialog(DialogRef d) {
  // A second show of a dialog already listed must not add another record or use up another script.
  if (FindModeless(d)) return;
  Modeless m;
  m.dialog = d;
  m.record = dialogs_.size();
  ShownDialog shown;
  shown.id = GetDialogId(d);
  shown.title = GetDialogLayout(d).title;
  shown.modeless = true;
  shown.sequence = sequence_++;
  dialogs_.push_back(std::move(shown));
  // Finding no script is not a failure here: the pointer stays null, and the idle limit in
  // ServeModelessDialog deals with a program that waits on the dialog.
  for (const auto& s : scripts_) {
    if (!s->used_ && s->id_ == GetDialogId(d)) {
      m.script = s.get();
      s->used_ = true;
      break;
    }
  }
  // Listed before DialogShown, so a call about this dialog made from there already finds it.
  modeless_.push_back(m);
  DialogShown(d);
}

void ScriptedPresenter::ServeModelessDialog(DialogRef d) {
  Modeless* m = FindModeless(d);
  if (!m) return;
  ++dialogs_[m->record].passes;
  if (!StepLeft(*m)) {
    // Nothing left for the person to do: a program that keeps waiting on the
    // dialog would wait for ever. One that went back to its event loop since
    // the last pass (a dialog served at its idle moments) waits on nothing.
    const int64_t events = KitEventsFinished();
    if (events != m->eventsAtPass) m->idlePasses = 0;
    m->eventsAtPass = events;
    // Exactly kMaxIdlePasses passes without a finished event in between are tolerated; the next
    // one ends the dialog.
    if (++m->idlePasses > kMaxIdlePasses) {
      Fail(DialogName(d) + " keeps waiting for a person after its script: ended with item 2");
      ForceEndDialog(d, 2);
      m->idlePasses = 0;
    }
    return;
  }
  m->idlePasses = 0;
  DialogScript* script = m->script;
  // Steps may show or dispose dialogs (and so move modeless_): index, never pointers.
  size_t step = m->nextStep;
  while (step < script->steps_.size() && !DialogHasEnded(d)) {
    const bool wait = script->steps_[step].wait;
    // Saved before the step runs, so if the step makes the program close the dialog,
    // ModelessDialogClosed does not report that very step as unreached. A Wait is passed the same
    // way, and the next pass starts behind it.
    if (Modeless* now = FindModeless(d)) now->nextStep = step + 1;
    if (wait) break;
    script->steps_[step].run(*this, d);
    ++step;
    if (!FindModeless(d)) return;  // disposed by the step
  }
  Modeless* now = FindModeless(d);
  if (now && DialogHasEnded(d)) {
    if (const DialogScript::Step* left = StepLeft(*now))
      Fail(DialogName(d) + " ended with item " + std::to_string(GetDialogEndItem(d)) + " before the step \"" +
           left->what + "\"");
  }
}

// Has to come while the dialog can still be read, since its end item and final items are taken
// here. The entry's position comes from the distance between `m` and the start of the vector, so
// modeless_ must not change in between.
void ScriptedPresenter::ModelessDialogClosed(DialogRef d) {
  Modeless* m = FindModeless(d);
  if (!m) return;
  if (const DialogScript::Step* left = StepLeft(*m))
    Fail(DialogName(d) + " was closed by the program before the step \"" + left->what + "\"");
  dialogs_[m->record].endItem = GetDialogEndItem(d);
  dialogs_[m->record].items = SnapshotDialogItems(d);
  modeless_.erase(modeless_.begin() + (m - modeless_.data()));
}

// ---- The colour chooser -----------------------------------------------------

ColorChoice& ColorChoice::ExpectPrompt(std::string_view prompt) {
  prompt_ = std::string(prompt);
  return *this;
}

ColorChoice& ColorChoice::ExpectColor(uint32_t rgb) {
  expectColor_ = rgb;
  return *this;
}

// Stores the pair unchecked; the index is tested when the chooser runs. Pairs apply in order, so
// the later of two for one index wins.
ColorChoice& ColorChoice::SetCustomColor(int index, uint32_t rgb) {
  custom_.emplace_back(index, rgb);
  return *this;
}

ColorChoice& ScriptedPresenter::ChooseColor(uint32_t rgb) {
  colorChoices_.push_back(std::make_unique<ColorChoice>());
  // Keeps the low 24 bits: 0xFF123456 becomes 0x123456. ExpectColor does not mask, so its value
  // must match the request's in full.
  colorChoices_.back()->color_ = rgb & 0x00FFFFFF;
  return *colorChoices_.back();
}

ColorChoice& ScriptedPresenter::CancelColorChooser() {
  colorChoices_.push_back(std::make_unique<ColorChoice>());
  colorChoices_.back()->cancel_ = true;
  return *colorChoices_.back();
}

ColorChooserAnswer ScriptedPresenter::RunColorChooser(const ColorChooserRequest& request) {
  ShownColorChooser shown;
  shown.request = request;
  shown.sequence = sequence_++;
  ColorChooserAnswer answer;
  // Starts from the request's custom colours, so those the test does not set come back unchanged.
  answer.customColors = request.customColors;
  const std::string name = "colour chooser \"" + request.prompt + "\"";
  if (nextColorChoice_ >= colorChoices_.size()) {
    shown.unexpected = true;
    Fail("unexpected " + name + ": cancelled");
  } else {
    const ColorChoice& c = *colorChoices_[nextColorChoice_++];
    if (c.prompt_ && *c.prompt_ != request.prompt) Fail(name + ": expected the prompt \"" + *c.prompt_ + "\"");
    if (c.expectColor_ && *c.expectColor_ != request.color) {
      char text[64];
      std::snprintf(text, sizeof text, ": shows %06X, expected %06X", unsigned(request.color),
                    unsigned(*c.expectColor_));
      Fail(name + text);
    }
    // Runs before the cancel test, so custom colours set by the test are returned even from a
    // cancelled chooser.
    for (const auto& [index, rgb] : c.custom_) {
      if (index < 0 || index >= kCustomColorCount) {
        Fail(name + ": there is no custom colour " + std::to_string(index));
        continue;
      }
      answer.customColors[size_t(index)] = rgb & 0x00FFFFFF;
    }
    if (!c.cancel_) {
      answer.chosen = true;
      answer.color = c.color_;
    }
  }
  shown.answer = answer;
  colorChoosers_.push_back(shown);
  return answer;
}

// ---- Windows and the event loop --------------------------------------------

void ScriptedPresenter::QueueMousePath(std::vector<Point> points, uint16_t button) {
  // Replaces any earlier path, dropping points not yet delivered.
  path_ = std::move(points);
  nextPathPoint_ = 0;
  pathButton_ = button;
  idlePumps_ = 0;
}

void ScriptedPresenter::RunEventLoop() {
  if (loop_) loop_();
}

// Delivers one point a call, so a tracking loop sees the drag move by move. With three points, the
// first two calls move the mouse; the third moves it and releases the button at the same place.
void ScriptedPresenter::PumpEvents() {
  if (nextPathPoint_ < path_.size()) {
    FlushWindowDrawing();  // what a drag drew, for tests that look at it
    idlePumps_ = 0;
    Point p = path_[nextPathPoint_++];
    UserMouseMoved(p);
    if (nextPathPoint_ == path_.size()) UserMouseUp(p, pathButton_);
    return;
  }
  // A button held with no path to follow would hold a tracking loop forever.
  if (IsMouseButtonHeld() && ++idlePumps_ > 100000) {
    Fail("a mouse button stayed down with no path to follow: released");
    // Which button is held is not known here, so all three are released.
    for (uint16_t b = 0; b < 3; ++b) UserMouseUp(Point{0, 0}, b);
    idlePumps_ = 0;
  }
}

}  // namespace testing_platform
