/*
 * Answers for the model when no real view is in place, through base-class defaults and one
 * fallback object. GetPresenter chooses between the set presenter and the fallback at each call,
 * so a change by SetPresenter counts from the next call on. The fallback overrides just the
 * methods that have no default and inherits the others.
 */
#include "platform/ui/Presenter.h"

#include <cstdio>

namespace {

// In place until a real presenter is set: nothing can be shown, so nothing
// waits. Every dialog is cancelled, loudly, so that a forgotten presenter shows.
class HeadlessPresenter final : public Presenter {
 public:
  void RunModalDialog(DialogRef dialog) override {
    if (DialogHasEnded(dialog)) return;
    std::fprintf(stderr, "dialog %d shown with no presenter: cancelled\n", int(GetDialogId(dialog)));
    // Callers of RunModalDialog count on the dialog having ended when it returns, so it is ended
    // by force, not left open.
    ForceEndDialog(dialog, 2);
  }
  int16_t ShowMessageBox(const MessageBoxRequest& request) override {
    std::fprintf(stderr, "message box with no presenter: %s\n", request.text.c_str());
    return 1;
  }
  void StatusMessageChanged(const StatusMessageState&) override {}
  void Delay(int32_t) override {}
};

HeadlessPresenter gHeadless;
Presenter* gPresenter = nullptr;

}  // namespace

Presenter::~Presenter() = default;
void Presenter::WindowsChanged() {}
void Presenter::WindowDrawn(WindowRecord*) {}
void Presenter::MenuBarChanged() {}
void Presenter::CursorChanged(int16_t) {}
void Presenter::Beep() {}
void Presenter::RunEventLoop() {}
void Presenter::QuitEventLoop() {}
void Presenter::PumpEvents() {}
void Presenter::PumpEventsHoldingInput() {}
uint16_t Presenter::RunPopUpMenu(MenuRecord*, Point) { return 0; }
bool Presenter::ReadModifierKeys(uint8_t*) { return false; }
int16_t Presenter::DragDistance() { return kDefaultDragDistance; }
void Presenter::ShowModelessDialog(DialogRef) {}
void Presenter::ServeModelessDialog(DialogRef) {}
void Presenter::ModelessDialogClosed(DialogRef) {}
ColorChooserAnswer Presenter::RunColorChooser(const ColorChooserRequest& request) {
  std::fprintf(stderr, "colour chooser \"%s\" shown with no presenter: cancelled\n", request.prompt.c_str());
  ColorChooserAnswer answer;
  answer.customColors = request.customColors;
  return answer;
}
void Presenter::OpenWithDesktop(const std::string& path, DesktopOpenFailedProc failed) {
  if (failed) failed(path);
}

Presenter* GetPresenter() { return gPresenter ? gPresenter : &gHeadless; }

// Takes no ownership: the presenter must stay alive while it is in place. The answer is nullptr
// when the headless one stood in, and passing that back restores it.
Presenter* SetPresenter(Presenter* presenter) {
  Presenter* previous = gPresenter;
  gPresenter = presenter;
  return previous;
}
