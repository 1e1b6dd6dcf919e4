// Whole programs run from a script, with no display: when QUORL_SCRIPT names a
// script file, StartApplication (platform/qt/QtApplication.h) puts a runner in
// place of the Qt view, and the program follows the script: menu commands,
// clicks and keys in windows, answers for dialogs, message boxes and file
// dialogs, checks, and quitting. docs/testing.md describes the language.
//
//   testing_platform::ScriptRunner runner("/path/to/test.script");
//   if (!runner.Load(&error)) ...          // the script's own mistakes
//   runner.Begin();                        // presenters in place, early answers queued
//   int status = runner.Finish(AppMain()); // the program runs; failures give 1
//
// A failed step stops the run: the program quits at once (its quit hook is not
// asked) and the exit status is 1, with each failure on standard error as
// "<script>:<line>: <what>".
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/testing/ScriptedFiles.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ResourceText.h"

namespace testing_platform {

class ScriptRunner {
 public:
  explicit ScriptRunner(std::string path);
  ~ScriptRunner();
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;

  // Reads the script file. False, with "<script>:<line>: <reason>", when it
  // cannot be read or is not valid.
  bool Load(std::string* error);
  // The same from a text; relative paths in it are taken from folder.
  bool LoadText(std::string_view text, const std::string& folder, std::string* error);

  // Puts the scripted presenters in place (dialogs and message boxes, file
  // dialogs and printing) and queues the answers and held keys that the script
  // gives before its first action, so that dialogs during start-up find them.
  void Begin();
  // After the program's main returned: its status when the script ran clean
  // and to its end, else 1; failures are written to standard error.
  int Finish(int programStatus);

  const std::vector<std::string>& Failures() const { return failures_; }
  ScriptedPresenter* Presenter() { return presenter_.get(); }

  // The verbs of the steps the language has, and of the steps of a dialog
  // block: one row each in the tables below.
  static std::vector<std::string> StepVerbs();
  static std::vector<std::string> DialogStepVerbs();

 private:
  struct StepKind;
  struct DialogStepKind;
  struct Step {
    int line = 0;
    std::string verb;
    std::vector<ResourceToken> args;
    std::vector<Step> body;                      // the steps of a dialog block or of an audit's fresh block
    const StepKind* kind = nullptr;              // its row, once read
    const DialogStepKind* dialogKind = nullptr;  // a dialog block's step: its row
  };
  using Args = std::vector<ResourceToken>;
  // Whether a step's arguments fit its verb; a modifier word not understood
  // goes to *bad.
  using ArgsFit = bool (*)(const Args& args, std::string* bad);
  // One row per verb: its name, the shape its arguments must have (the
  // script error, "<script>:<line>: <shape>", when they do not), the check of
  // that shape, and the handler that runs the step. A script naming a verb
  // without a row is not valid ("unknown step").
  struct StepKind {
    const char* verb;
    const char* shape;
    ArgsFit fits;
    bool (ScriptRunner::*run)(const Step& step);
    // An answer (dialog, message box, file, print, pop-up, colour, held key):
    // those before the program's first action are queued before it starts.
    bool instant = false;
  };
  struct DialogStepKind {
    const char* verb;
    const char* shape;
    ArgsFit fits;
    void (*run)(DialogScript& dialog, const Args& args);
  };
  static const std::vector<StepKind>& StepKinds();
  static const std::vector<DialogStepKind>& DialogStepKinds();

  // What a person can see of the program at a moment: how much the
  // presenters have shown (boxes, dialogs, file and print dialogs, pop-ups,
  // colour choosers, status lines, beeps, pages handed to the desktop), how
  // often windows drew or changed, the clipboard's changes, and the menus as
  // the adjust pass leaves them. Equal sights before and after a command mean
  // the command showed nothing. The Save item (Ctrl+S, "Save...") turned on
  // and nothing else shows nothing either (OnlySaveTurnedOn): it only tells
  // that the document changed, and an item must show what it changed.
  struct Sight {
    std::vector<int64_t> counts;
    std::string menus;    // the Save item without its enabled state
    bool saveOn = false;  // the Save item is enabled
    bool operator==(const Sight&) const = default;
  };
  static bool OnlySaveTurnedOn(const Sight& before, const Sight& after) {
    return after.counts == before.counts && after.menus == before.menus && after.saveOn && !before.saveOn;
  }
  Sight Look();
  // Adjusts the menus for the front window and notes which items they show,
  // and which of them enabled (a submenu's items count as enabled only when
  // the way to them is): every adjust the runner makes is a state of the run
  // that expect-every-item-enabled looks back on.
  void AdjustMenus();
  void NoteMenuBar();
  void NoteItems(MenuRef menu, bool reachable, int depth);
  // The enabled items of the adjusted menu bar (the audit's walk), noted.
  std::vector<std::pair<int16_t, int16_t>> EnabledItemsNoted();

  bool Parse(std::string_view text, std::string* error);
  // Runs the fresh block of an audit (its steps, as the script's own), then
  // drops the answers it queued that were not needed. False when a step failed.
  bool RunFreshBlock(const Step& audit);
  static bool IsInstant(const Step& step);
  void RunLoop();
  // Runs one step through the handler of its row; false when it failed (the
  // failure is recorded). Each handler runs its step and answers false for a
  // failure it recorded; the presenters' own failures are taken after.
  bool RunStep(const Step& step);
  // The window kind in argument i of a step.
  static int16_t KindArg(const Step& step, size_t i);
  // The front window of that kind (any kind for 0); none is a failure.
  WindowRef StepWindow(const Step& step, int16_t kind);
  bool StepDialog(const Step& step);                  // dialog
  bool StepAnswer(const Step& step);                  // answer
  bool StepFile(const Step& step);                    // file
  bool StepFileCancel(const Step& step);              // file-cancel
  bool StepPopup(const Step& step);                   // popup
  bool StepPopupCancel(const Step& step);             // popup-cancel
  bool StepColor(const Step& step);                   // color
  bool StepColorCancel(const Step& step);             // color-cancel
  bool StepPrint(const Step& step);                   // print
  bool StepPrintCancel(const Step& step);             // print-cancel
  bool StepPageSetup(const Step& step);               // page-setup
  bool StepPageSetupCancel(const Step& step);         // page-setup-cancel
  bool StepHold(const Step& step);                    // hold, release
  bool StepCommand(const Step& step);                 // command, choose
  bool StepClick(const Step& step);                   // click, drag
  bool StepKey(const Step& step);                     // key
  bool StepSelect(const Step& step);                  // select
  bool StepClose(const Step& step);                   // close
  bool StepMainWindowSize(const Step& step);          // main-window-size
  bool StepIdle(const Step& step);                    // idle
  bool StepQuit(const Step& step);                    // quit
  bool StepExpectWindow(const Step& step);            // expect-window
  bool StepExpectNoWindow(const Step& step);          // expect-no-window
  bool StepExpectTitle(const Step& step);             // expect-title
  bool StepExpectFront(const Step& step);             // expect-front
  bool StepExpectFile(const Step& step);              // expect-file, expect-no-file
  bool StepExpectItem(const Step& step);              // expect-item, expect-item-text
  bool StepListMenus(const Step& step);               // list-menus
  bool StepClipboardSave(const Step& step);           // clipboard-save
  bool StepExpectNoItem(const Step& step);            // expect-no-item
  bool StepAuditMenus(const Step& step);              // audit-menus
  bool StepExpectEveryItemEnabled(const Step& step);  // expect-every-item-enabled
  bool StepExpectStatus(const Step& step);            // expect-status
  bool StepExpectMessage(const Step& step);           // expect-message
  bool StepExpectDesktopOpen(const Step& step);       // expect-desktop-open
  bool StepExpectRunning(const Step& step);           // expect-running
  bool StepExpectCursor(const Step& step);            // expect-cursor
  void QueueDialog(const Step& step);
  void Fail(int line, const std::string& what);
  // A step's file written whole (through the safe writer); a failure names
  // what could not be written.
  bool WriteStepFile(const Step& step, const std::string& path, const std::string& bytes, const char* what);
  // Records the presenters' failures that came since the last look.
  bool TakePresenterFailures(int line, const std::string& context);
  std::string PathOf(const std::string& path) const;

  std::string path_;
  std::string folder_;
  std::string name_;
  std::vector<Step> steps_;
  size_t next_ = 0;
  bool loaded_ = false;
  bool stopped_ = false;
  bool reachedEnd_ = false;
  std::unique_ptr<ScriptedPresenter> presenter_;
  std::unique_ptr<ScriptedFiles> files_;
  size_t seenFailures_ = 0;
  size_t seenStatus_ = 0;    // status changes looked at by expect-status
  size_t seenMessages_ = 0;  // message boxes looked at by expect-message
  std::vector<std::string> failures_;
  // Every item the menus showed in an adjust of the run, by command: its
  // text (as last shown enabled) and whether any state enabled it.
  struct SeenItem {
    std::string text;
    bool enabled = false;
  };
  std::map<uint16_t, SeenItem> seenItems_;
};

}  // namespace testing_platform
