// The scripted presenter: tests (and, later, whole-program scripts) answer the
// program's dialogs and message boxes the way a person would, without a display,
// and read back everything that was shown.
//
//   testing_platform::ScriptedPresenter presenter;   // in place while alive
//   presenter.ExpectDialog(1257).Type(4, "5000").ExpectText(4, "1000").Hit(1);
//   ... run the code under test ...
//   EXPECT_TRUE(presenter.Clean()) << presenter.Report();
//   EXPECT_EQ(presenter.Dialogs()[0].endItem, 1);
//
// Scripts are matched by dialog id: a dialog takes the first unused script
// queued for its id and runs its steps in order, synchronously, so dialogs that
// a procedure opens while it handles a step take their own scripts on the way.
// A dialog without a script is a failure: it is recorded as unexpected and ends
// with item 2 (cancel), so a test never hangs on it. A dialog still open after
// its last step is a failure too, and also ends with item 2.
//
// A modeless dialog (ShowModelessDialog) takes the script queued for its id
// when it is shown, if there is one (it needs none: the program goes on). Its
// steps run when the program gives the dialog a pass (ModalDialog), each pass
// up to the next Wait step:
//
//   presenter.ExpectDialog(406).Hit(1).Wait().ExpectEnabled(2, true).Hit(3);
//   // first pass: Pause; second pass: the check, then Stop
//
// Steps left when the program disposes it are a failure; so is a program that
// keeps giving passes to a dialog with no steps left while it waits for a
// person (kMaxIdlePasses in a row without going back to its event loop): the
// dialog is then ended with item 2. A dialog that stays open beside the menus
// and gets a pass at every idle moment is not waited on, however long the
// program runs.
//
// Texts in scripts and records are Windows-1252 bytes, as in the model.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ColorChooser.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/Windows.h"

namespace testing_platform {

// An item as it was at a moment (the end of a dialog, a delay).
struct ItemSnapshot {
  int16_t number = 0;
  DialogItemKind kind = kStaticDialogItem;
  std::string text;
  int16_t value = 0;
  bool enabled = true;
  bool visible = true;
  std::vector<DialogListRow> rows;
};

struct ShownDialog {
  int32_t id = 0;
  std::string title;
  int16_t endItem = 0;
  bool unexpected = false;          // no script was queued for it
  bool modeless = false;            // shown with ShowModelessDialog
  int32_t passes = 0;               // a modeless dialog: the passes it was given
  int32_t sequence = 0;             // order among dialogs and message boxes
  std::vector<ItemSnapshot> items;  // as they were when the dialog ended (modeless: was disposed)

  const ItemSnapshot* Item(int16_t number) const;
  std::string Text(int16_t number) const;  // "" for a missing item
  int16_t Value(int16_t number) const;
};

struct ShownMessage {
  MessageBoxRequest request;
  int16_t answer = 0;
  bool unexpected = false;
  int32_t sequence = 0;
};

struct DelayRecord {
  int32_t ticks = 0;
  int32_t dialogId = 0;             // the front dialog, 0 for none
  std::vector<ItemSnapshot> items;  // its items while the delay ran
};

// A colour chooser as it was shown and answered (colours 0x00RRGGBB).
struct ShownColorChooser {
  ColorChooserRequest request;
  ColorChooserAnswer answer;
  bool unexpected = false;
  int32_t sequence = 0;
};

class ScriptedPresenter;

// The answer for one colour chooser: the colour chosen (or a cancel), after
// the custom colours the person set in it, with checks of what it showed.
class ColorChoice {
 public:
  ColorChoice& ExpectPrompt(std::string_view prompt);
  ColorChoice& ExpectColor(uint32_t rgb);
  ColorChoice& SetCustomColor(int index, uint32_t rgb);

 private:
  friend class ScriptedPresenter;
  bool cancel_ = false;
  uint32_t color_ = 0;
  std::optional<std::string> prompt_;
  std::optional<uint32_t> expectColor_;
  std::vector<std::pair<int, uint32_t>> custom_;
};

// The answers for one dialog. Every method queues a step and returns the
// script, so steps chain.
class DialogScript {
 public:
  // Types text into an edit item, one keystroke and item hit per character.
  // When the item does not have the keyboard selection, it first gets it with
  // its whole text selected (as when tabbing into it), so typing replaces it.
  DialogScript& Type(int16_t item, std::string_view text);
  // Replaces the whole text of an edit item at once, with one item hit.
  DialogScript& Paste(int16_t item, std::string_view text);
  // Empties an edit item (select all, Delete), with one item hit.
  DialogScript& Erase(int16_t item);
  // Presses a key (kReturnKey, kBackspaceKey, a character, ...).
  DialogScript& Key(int16_t key, uint8_t modifiers = 0);
  // Clicks an item: a mouse click at its centre, then the item hit (buttons,
  // check boxes, radio buttons, user areas, pictures; an edit item gets the
  // keyboard selection instead; labels and group frames only take the click).
  DialogScript& Hit(int16_t item, uint8_t modifiers = 0);
  // Drags on an item: a press at the path's first point (dialog coordinates)
  // that the item's procedure may follow (StillDown, GetMouse) through the
  // others, released at the last.
  DialogScript& Drag(int16_t item, std::vector<Point> path, uint8_t modifiers = 0);
  // Clicks a check box (fails when the item is not one).
  DialogScript& Toggle(int16_t item);
  // Clicks a list row (once or twice).
  DialogScript& PickRow(int16_t item, int32_t row, uint8_t modifiers = 0);
  DialogScript& DoubleClickRow(int16_t item, int32_t row);
  DialogScript& Return() { return Key(kReturnKey); }
  DialogScript& Escape() { return Key(kEscapeKey); }
  DialogScript& CloseBox();
  // A menu command while the dialog is in front.
  DialogScript& Command(int32_t command);
  // A modeless dialog: the steps after this one wait for the program's next
  // pass. Nothing for a modal dialog.
  DialogScript& Wait();

  // Checks: a failure is recorded when they do not hold.
  DialogScript& ExpectOpen();
  DialogScript& ExpectText(int16_t item, std::string_view text);
  DialogScript& ExpectEnabled(int16_t item, bool enabled);
  DialogScript& ExpectVisible(int16_t item, bool visible);
  DialogScript& ExpectValue(int16_t item, int16_t value);
  // The whole text of the item is selected (keyboard selection there).
  DialogScript& ExpectSelectedWhole(int16_t item);
  // Runs a check of the test's own on the live dialog.
  DialogScript& Inspect(std::function<void(DialogRef)> check);

  int32_t Id() const { return id_; }

 private:
  friend class ScriptedPresenter;
  struct Step {
    std::string what;  // for failure messages
    std::function<void(ScriptedPresenter&, DialogRef)> run;
    bool wait = false;
  };
  DialogScript& Add(std::string what, std::function<void(ScriptedPresenter&, DialogRef)> run);

  int32_t id_ = 0;
  bool used_ = false;
  std::vector<Step> steps_;
};

class ScriptedPresenter final : public Presenter {
 public:
  // Puts itself in place; the destructor puts the previous presenter back.
  ScriptedPresenter();
  ~ScriptedPresenter() override;
  ScriptedPresenter(const ScriptedPresenter&) = delete;
  ScriptedPresenter& operator=(const ScriptedPresenter&) = delete;

  // Queues the answers for the next dialog with this id.
  DialogScript& ExpectDialog(int32_t id);
  // Queues the answer (a button number) for the next message box. A message
  // box with one button needs none: it is answered with that button.
  void AnswerMessage(int16_t button);
  // Queues the choice for the next pop-up menu: the command id of one of its
  // enabled items (submenus included), or 0 to choose nothing.
  void ChoosePopUp(uint16_t command);
  // The pop-up menus shown, by menu id.
  const std::vector<int16_t>& PopUps() const { return popUps_; }
  // The next colour chooser chooses this colour (0x00RRGGBB), or is cancelled.
  // One without an answer is a failure, and cancelled.
  ColorChoice& ChooseColor(uint32_t rgb);
  ColorChoice& CancelColorChooser();
  const std::vector<ShownColorChooser>& ColorChoosers() const { return colorChoosers_; }

  // The passes a modeless dialog with no steps left may be given in a row
  // within one event.
  static constexpr int32_t kMaxIdlePasses = 10000;

  const std::vector<ShownDialog>& Dialogs() const { return dialogs_; }
  const std::vector<ShownMessage>& Messages() const { return messages_; }
  const std::vector<StatusMessageState>& StatusChanges() const { return status_; }
  const std::vector<DelayRecord>& Delays() const { return delays_; }
  // The last dialog shown with this id, or nullptr.
  const ShownDialog* LastDialog(int32_t id) const;

  // Failures so far: unexpected dialogs and message boxes, failed checks,
  // impossible steps, dialogs left open by their script.
  const std::vector<std::string>& Failures() const { return failures_; }
  // No failures, and every queued script and answer was used.
  bool Clean() const;
  // Drops the scripts and answers queued and not used yet: no later dialog,
  // message box, pop-up menu or colour chooser takes them.
  void DropUnusedAnswers();
  // The failures and the unused scripts and answers, one a line.
  std::string Report() const;
  // Records a failure (also printed to standard error at once).
  void Fail(const std::string& message);

  // ---- Windows, menus and the event loop ----------------------------------------
  // The event loop of a scripted run (the script runner sets it); without one
  // RunEventLoop returns at once.
  void SetEventLoop(std::function<void()> loop) { loop_ = std::move(loop); }
  // The path of a drag, in global coordinates: each time the kit lets input
  // through (StillDown, Button, IsKeyDown), the mouse moves to the
  // next point; with the last point the button is released. A click is a path
  // of one point.
  void QueueMousePath(std::vector<Point> points, uint16_t button = 0);
  bool MousePathPending() const { return nextPathPoint_ < path_.size(); }
  int32_t WindowsChangedCount() const { return windowsChanged_; }
  int32_t MenuBarChangedCount() const { return menuBarChanged_; }
  // How many times windows drew since the presenter was put in place.
  int32_t WindowsDrawnCount() const { return windowsDrawn_; }
  const std::vector<int16_t>& CursorChanges() const { return cursors_; }
  int32_t Beeps() const { return beeps_; }
  // Files handed to the desktop's viewer, oldest first. Nothing is started;
  // with SetDesktopOpenFails(true) every open reports that no viewer could
  // open the file, as a machine without a browser does.
  const std::vector<std::string>& DesktopOpens() const { return desktopOpens_; }
  void SetDesktopOpenFails(bool fails) { desktopOpenFails_ = fails; }

  // Presenter
  void RunModalDialog(DialogRef dialog) override;
  int16_t ShowMessageBox(const MessageBoxRequest& request) override;
  void StatusMessageChanged(const StatusMessageState& state) override;
  void Delay(int32_t ticks) override;
  void WindowsChanged() override { ++windowsChanged_; }
  void WindowDrawn(WindowRecord*) override { ++windowsDrawn_; }
  void MenuBarChanged() override { ++menuBarChanged_; }
  void CursorChanged(int16_t id) override { cursors_.push_back(id); }
  void Beep() override { ++beeps_; }
  void RunEventLoop() override;
  void QuitEventLoop() override {}
  void PumpEvents() override;
  uint16_t RunPopUpMenu(MenuRecord* menu, Point where) override;
  void OpenWithDesktop(const std::string& path, DesktopOpenFailedProc failed) override;
  void ShowModelessDialog(DialogRef dialog) override;
  void ServeModelessDialog(DialogRef dialog) override;
  void ModelessDialogClosed(DialogRef dialog) override;
  ColorChooserAnswer RunColorChooser(const ColorChooserRequest& request) override;

 private:
  struct Modeless {
    DialogRef dialog = nullptr;
    size_t record = 0;  // in dialogs_
    DialogScript* script = nullptr;
    size_t nextStep = 0;
    int32_t idlePasses = 0;     // passes in a row within one event, no steps left
    int64_t eventsAtPass = -1;  // KitEventsFinished at the last pass
  };
  Modeless* FindModeless(DialogRef dialog);
  // The first step left that is not a Wait, or nullptr.
  const DialogScript::Step* StepLeft(const Modeless& m) const;

  Presenter* previous_ = nullptr;
  std::vector<std::unique_ptr<DialogScript>> scripts_;
  std::vector<int16_t> answers_;
  size_t nextAnswer_ = 0;
  std::vector<uint16_t> popUpChoices_;
  size_t nextPopUp_ = 0;
  std::vector<int16_t> popUps_;
  std::vector<std::unique_ptr<ColorChoice>> colorChoices_;
  size_t nextColorChoice_ = 0;
  std::vector<ShownColorChooser> colorChoosers_;
  std::vector<Modeless> modeless_;
  std::vector<ShownDialog> dialogs_;
  std::vector<ShownMessage> messages_;
  std::vector<StatusMessageState> status_;
  std::vector<DelayRecord> delays_;
  std::vector<std::string> failures_;
  int32_t sequence_ = 0;
  std::function<void()> loop_;
  std::vector<Point> path_;
  size_t nextPathPoint_ = 0;
  uint16_t pathButton_ = 0;
  int32_t idlePumps_ = 0;  // pumps with a button down and no path left
  int32_t windowsChanged_ = 0;
  int32_t menuBarChanged_ = 0;
  int32_t windowsDrawn_ = 0;
  std::vector<int16_t> cursors_;
  int32_t beeps_ = 0;
  std::vector<std::string> desktopOpens_;
  bool desktopOpenFails_ = false;
};

// The items of a live dialog as they are now.
std::vector<ItemSnapshot> SnapshotDialogItems(DialogRef dialog);

}  // namespace testing_platform
