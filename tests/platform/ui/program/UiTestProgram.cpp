// A small program on the kit, for the tests of the application frame: the
// single-instance check, the document queue and scripted runs. It logs what
// happens to the file QUORL_UITEST_LOG names (one line per event).
//
// At start without documents it opens "Window 1". Commands: 9001 a new window (kind 9264) titled
// "Window <n>"; 9002 a window for a file chosen in the open dialog; 9003 asks a value (dialog 9001)
// and titles the front window "Value <n>"; 9004 writes "uitest-output.txt" in the current folder;
// 9005 titles the front window "Stubborn"; 9006 titles it "Held" followed by the modifier keys
// held ("shift", "ctrl", "alt") or "none"; 9007 asks a colour ("Pick a colour", red at first) and
// titles the front window "Colour RRGGBB" or "Colour none"; 9008 asks a folder and titles it
// "Folder <name>" or "Folder none"; 9009 shows dialog 9001 modeless and gives it up to five
// passes, its label saying "Pass <n>", until its Cancel, then titles the front window
// "Passes <n> <item 4>"; 9010 shows "Working..." in the status window and hides it again; 208 (Exit) is left to the
// kit, which quits after the quit hook has closed every window. A window answers a click by its title "Clicked <pane>
// <h> <v>", a key by "Key <code>", and refuses to close while titled "Stubborn".
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/core/Files.h"
#include "platform/core/Memory.h"
#include "platform/qt/QtApplication.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Application.h"
#include "platform/ui/ColorChooser.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Windows.h"

namespace {

constexpr int16_t kTestWindowKind = 9264;
int gWindowCount = 0;

void Log(const std::string& line) {
  const char* path = std::getenv("QUORL_UITEST_LOG");
  if (!path || !*path) return;
  std::ofstream out(path, std::ios::app);
  out << line << "\n";
}

uint8_t TestWindowProc(WindowRef window, const WindowMessage* m) {
  switch (m->kind) {
    case kUpdateMessage: {
      Rect r = m->updateRect;
      EraseRect(&r);
      Rect frame{10, 10, 40, 60};
      PaintRect(&frame);
      return 1;
    }
    case kMouseDownMessage:
    case kDoubleClickMessage:
      SetWTitle(window, "Clicked " + std::to_string(m->pane) + " " + std::to_string(m->where.h) + " " +
                            std::to_string(m->where.v));
      return 1;
    case kKeyMessage:
      SetWTitle(window, "Key " + std::to_string(m->key));
      return 1;
    case kCloseBoxMessage:
      if (GetWTitle(window) == "Stubborn") {
        CancelWindowClose();
        return 1;
      }
      Log("closed " + GetWTitle(window));
      DisposeWindow(window);
      return 1;
    default:
      return 0;
  }
}

WindowRef NewTestWindow(const std::string& title) {
  Rect r;
  GetDefaultDocumentRect(&r);
  ++gWindowCount;
  return NewDocumentWindow(&r, title, true, kTestWindowKind, 55, TestWindowProc, nullptr);
}

int16_t ValueProc(DialogRef d, const DialogMessage* m) {
  if (m->kind == kDialogEnd && m->item == 1) *static_cast<int32_t*>(GetDialogUserData(d)) = GetDialogItemNumber(d, 4);
  return 0;
}

int16_t PassesProc(DialogRef d, const DialogMessage* m) {
  if (m->kind == kDialogItemHit && m->item == 2) {
    *static_cast<bool*>(GetDialogUserData(d)) = true;
    return 1;
  }
  return 0;
}

uint8_t DoCommand(WindowRef front, MenuCommandRecord* record) {
  switch (record->command) {
    case 9001:
      NewTestWindow("Window " + std::to_string(gWindowCount + 1));
      return 1;
    case 9002: {
      StandardFileReply reply;
      StandardGetFile("Open a file", 0, nullptr, &reply);
      if (reply.sfGood) NewTestWindow(FSSpecName(reply.sfFile));
      return 1;
    }
    case 9003: {
      int32_t value = 0;
      if (RunModalDialog(9001, 0, ValueProc, &value) == 1 && front) SetWTitle(front, "Value " + std::to_string(value));
      return 1;
    }
    case 9004: {
      std::ofstream out("uitest-output.txt");
      out << "written\n";
      return 1;
    }
    case 9005:
      if (front) SetWTitle(front, "Stubborn");
      return 1;
    case 9006: {
      std::string held;
      if (IsKeyDown(kVKShift)) held += " shift";
      if (IsKeyDown(kVKControl)) held += " ctrl";
      if (IsKeyDown(kVKMenu)) held += " alt";
      if (front) SetWTitle(front, "Held" + (held.empty() ? std::string(" none") : held));
      return 1;
    }
    case 9007: {
      RGBColor chosen{};
      std::string title = "Colour none";
      if (GetColor("Pick a colour", RGBColor{0xFFFF, 0, 0}, &chosen)) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02X%02X%02X", chosen.red >> 8, chosen.green >> 8, chosen.blue >> 8);
        title = std::string("Colour ") + hex;
      }
      if (front) SetWTitle(front, title);
      return 1;
    }
    case 9008: {
      StandardFileReply reply;
      StandardGetFolder("Pick a folder", "", &reply);
      if (front) SetWTitle(front, "Folder " + (reply.sfGood ? FSSpecName(reply.sfFile) : "none"));
      return 1;
    }
    case 9009: {
      bool cancelled = false;
      DialogRef d = GetNewDialog(9001, 0, PassesProc, &cancelled);
      if (!d) return 1;
      ShowModelessDialog(d);
      int passes = 0;
      while (passes < 5 && !cancelled) {
        SetDialogItemText(d, 3, "Pass " + std::to_string(++passes));
        ModalDialog(d);
      }
      if (front) SetWTitle(front, "Passes " + std::to_string(passes) + " " + GetDialogItemText(d, 4));
      DisposeDialog(d);
      return 1;
    }
    case 9010:
      ShowStatusMessage(1, "Working...");
      ShowStatusMessage(0, "");
      return 1;
    case 208:
      Log("exit command");
      return 0;
    default:
      return 0;
  }
}

bool AdjustHook(MenuAdjustRecord* r) {
  if (r->command == 9003) r->enabled = FrontWindow() != nullptr;
  if (r->command == 9021) r->enabled = 0;
  return true;
}

bool OpenApplication() {
  Log("open-application");
  NewTestWindow("Window 1");
  return true;
}

bool OpenDocument(const FSSpec* file) {
  std::string path = file ? FSSpecPath(*file) : "(none)";
  Log("open " + path);
  if (file && FSSpecName(*file) == "quit-now") {
    RequestQuit();
    return true;
  }
  NewTestWindow(file ? FSSpecName(*file) : "none");
  return true;
}

bool PrintDocument(const FSSpec* file) {
  Log("print " + (file ? FSSpecPath(*file) : std::string("(none)")));
  return true;
}

bool QuitApplication() {
  SendCommand(nullptr, 208, 0);
  return true;
}

bool Reopen() {
  Log("reopen");
  return true;
}

bool QuitHook() {
  bool closed = CloseAllWindows();
  Log(closed ? "quit hook: closed" : "quit hook: refused");
  return closed;
}

int AppMain() {
  if (!SingleInstanceCheck("uitest")) {
    Log("handed over");
    return 0;
  }
  InitMemoryManager(0x18000, 256);
  InitApplication("UI Test", 9000);
  SetAppEventHandlers(OpenApplication, OpenDocument, PrintDocument, QuitApplication, Reopen);
  GetApplicationBlock()->quitHook = QuitHook;
  SetCommandHandler(DoCommand);
  SetMenuAdjustHook(nullptr, AdjustHook);
  Log("ready");
  {
    // How this process converts numbers, whatever locale it was started in.
    char written[32];
    std::snprintf(written, sizeof written, "%.1f", std::strtod("12.5", nullptr));
    Log(std::string("numbers ") + written);
  }
  RunApplication();
  Log("quit");
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return StartApplication(argc, argv, "uitest", 0, AppMain); }
