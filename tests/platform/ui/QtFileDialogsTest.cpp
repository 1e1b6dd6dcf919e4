// The Qt view of the file dialogs and of print records (offscreen): a real
// QFileDialog is driven as a person would, and records go onto a QPrinter and back.
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "platform/qt/QtFileDialogs.h"
#include "platform/testing/Testing.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Printing.h"

namespace {

using testing_platform::ScratchFolder;

constexpr OSType kQtDesignType = FourCC("QBDD");
constexpr OSType kQtAsciiType = FourCC("QASC");

// Acts on the file dialog once it is on screen (it runs modally). A dialog
// that the action leaves open, or a message box it raises, is closed with a
// failure, so no test hangs.
int gWatchers = 0;  // watchers still to finish

void WhenShown(std::function<void(QFileDialog*)> act) {
  struct State {
    int tries = 0;
    bool acted = false;
    QPointer<QFileDialog> dialog;
    QTimer poll, watchdog;
  };
  auto* state = new State;
  ++gWatchers;
  auto finish = [state] {
    state->poll.stop();
    state->watchdog.stop();
    QTimer::singleShot(0, [state] {
      delete state;
      --gWatchers;
    });
  };
  QObject::connect(&state->poll, &QTimer::timeout, [state, act, finish] {
    if (!state->acted) {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog && dialog->isVisible()) {
        state->acted = true;
        state->dialog = dialog;
        act(dialog);
        return;
      }
      if (++state->tries < 500) return;
      ADD_FAILURE() << "no file dialog was shown";
    } else if (state->dialog && state->dialog->isVisible()) {
      ADD_FAILURE() << "the file dialog was left open";
      state->dialog->reject();
    }
    finish();
  });
  // Runs even while the action waits in a message box of the dialog's.
  QObject::connect(&state->watchdog, &QTimer::timeout, [] {
    while (QWidget* modal = QApplication::activeModalWidget()) {
      if (qobject_cast<QFileDialog*>(modal)) break;
      ADD_FAILURE() << "a window was left open: " << modal->windowTitle().toStdString();
      modal->close();
    }
  });
  state->poll.start(10);
  state->watchdog.start(3000);
}

// Types a name into the dialog's name field, as a person does.
void TypeFileName(QFileDialog* d, const QString& name) {
  auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(edit, nullptr);
  edit->setText(name);
}

class QtFileDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearFileTypes();
    RegisterFileType(kQtDesignType, ".QBD", "Lamina Files");
    RegisterFileType(kQtAsciiType, ".ASC", "ASCII Files");
    testing_platform::WriteWholeFile(scratch.File("lower.qbd"), "x");
    SetStandardFileFolder(scratch.Path());
    previous = SetFileDialogPresenter(&view);
  }
  void TearDown() override {
    // A watcher finishes, and deletes itself, from the event loop: at its
    // next look once the dialog has gone, or after its last look for one.
    // It is waited for however long that takes on a busy host; one left
    // running would act on the next case's dialog.
    while (gWatchers > 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    SetFileDialogPresenter(previous);
    ClearFileTypes();
  }

  FileDialogRequest Request() {
    FileDialogRequest r;
    r.prompt = "Save as:";
    r.filters = {{"Lamina Files", {kQtDesignType}}, {"PCB ASCII Files", {kQtAsciiType}}};
    r.folder = scratch.Path();
    r.name = "Untitled";
    return r;
  }

  // HOME is redirected: the dialog keeps its own settings under it.
  ScratchFolder scratch{true};
  QtFileDialogs view;
  FileDialogPresenter* previous = nullptr;
};

TEST_F(QtFileDialogsTest, SaveDialogShowsTheRequestAndAnswersTheTypedName) {
  QString title, directory, typed;
  QStringList filters;
  bool native = true;
  QString suffix;
  WhenShown([&](QFileDialog* d) {
    title = d->windowTitle();
    filters = d->nameFilters();
    directory = d->directory().absolutePath();
    native = !d->testOption(QFileDialog::DontUseNativeDialog);
    suffix = d->defaultSuffix();
    // The person picks the ASCII filter and types a name without extension.
    auto* combo = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(1);
    Q_EMIT combo->activated(1);
    TypeFileName(d, QStringLiteral("exported"));
    static_cast<QDialog*>(d)->accept();  // as the Save or Open button does
  });
  StandardFileReply reply;
  CustomPutFile(Request(), &reply);

  EXPECT_EQ(title, QStringLiteral("Save as:"));
  EXPECT_EQ(filters, (QStringList{"Lamina Files (*.QBD)", "PCB ASCII Files (*.ASC)"}));
  EXPECT_EQ(directory, QString::fromStdString(scratch.Path()));
  EXPECT_FALSE(native);
  EXPECT_EQ(suffix, QStringLiteral("QBD"));
  ASSERT_TRUE(reply.sfGood);
  EXPECT_EQ(FSSpecPath(reply.sfFile), scratch.File("exported.ASC"));
  EXPECT_EQ(reply.sfFilterIndex, 2);
  EXPECT_EQ(reply.sfType, kQtAsciiType);
  EXPECT_FALSE(reply.sfReplacing);
}

TEST_F(QtFileDialogsTest, OpenDialogIgnoresCaseAndCancels) {
  bool caseSensitive = true;
  WhenShown([&](QFileDialog* d) {
    caseSensitive = d->filter().testFlag(QDir::CaseSensitive);
    TypeFileName(d, QStringLiteral("lower.qbd"));
    static_cast<QDialog*>(d)->accept();  // as the Save or Open button does
  });
  const OSType types[] = {kQtDesignType};
  StandardFileReply reply;
  StandardGetFile("Select Lamina document", 1, types, &reply);
  EXPECT_FALSE(caseSensitive);
  ASSERT_TRUE(reply.sfGood);
  EXPECT_EQ(FSSpecPath(reply.sfFile), scratch.File("lower.qbd"));
  EXPECT_EQ(reply.sfType, kQtDesignType);

  WhenShown([](QFileDialog* d) { d->reject(); });
  StandardGetFile("Select Lamina document", 1, types, &reply);
  EXPECT_FALSE(reply.sfGood);
}

TEST_F(QtFileDialogsTest, AMultipleChoiceOpenAnswersEveryFileSelected) {
  testing_platform::WriteWholeFile(scratch.File("upper.qbd"), "x");
  QFileDialog::FileMode mode = QFileDialog::AnyFile;
  WhenShown([&](QFileDialog* d) {
    mode = d->fileMode();
    TypeFileName(d, QStringLiteral("\"lower.qbd\" \"upper.qbd\""));
    static_cast<QDialog*>(d)->accept();
  });
  FileDialogRequest request = Request();
  request.name.clear();
  const std::vector<StandardFileReply> chosen = CustomGetFiles(request);
  EXPECT_EQ(mode, QFileDialog::ExistingFiles);
  std::vector<std::string> paths;
  for (const StandardFileReply& r : chosen) paths.push_back(FSSpecPath(r.sfFile));
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{scratch.File("lower.qbd"), scratch.File("upper.qbd")}));
}

TEST_F(QtFileDialogsTest, TheFolderChooserShowsFoldersOnlyAndAnswersTheOneChosen) {
  std::filesystem::create_directory(scratch.File("libs"));
  QFileDialog::FileMode mode = QFileDialog::AnyFile;
  bool dirsOnly = false;
  QString title;
  WhenShown([&](QFileDialog* d) {
    mode = d->fileMode();
    dirsOnly = d->testOption(QFileDialog::ShowDirsOnly);
    title = d->windowTitle();
    TypeFileName(d, QStringLiteral("libs"));
    static_cast<QDialog*>(d)->accept();  // as the Choose button does
  });
  StandardFileReply reply;
  StandardGetFolder("Select Library Directory", scratch.Path(), &reply);
  EXPECT_EQ(mode, QFileDialog::Directory);
  EXPECT_TRUE(dirsOnly);
  EXPECT_EQ(title, QStringLiteral("Select Library Directory"));
  ASSERT_TRUE(reply.sfGood);
  EXPECT_EQ(FSSpecPath(reply.sfFile), scratch.File("libs"));
  EXPECT_EQ(reply.sfType, kFolderType);

  WhenShown([](QFileDialog* d) { d->reject(); });
  StandardGetFolder("Select Library Directory", scratch.Path(), &reply);
  EXPECT_FALSE(reply.sfGood);
}

TEST(QtPrintRecord, RecordsGoOntoAPrinterAndBack) {
  struct Case {
    const char* what;
    int32_t width, height;
    int16_t orientation, resolution;
    int32_t margin;
  } cases[] = {
      {"A4 landscape", 210000, 297000, kLandscapeOrientation, 600, 10000},
      {"Letter portrait", 215900, 279400, kPortraitOrientation, 1200, 6350},
      {"a custom sheet", 500000, 700000, kPortraitOrientation, 300, 0},
  };
  for (const auto& c : cases) {
    TPrint record;
    FillPdfPrinterDefaults(&record);
    record.paperWidth = c.width;
    record.paperHeight = c.height;
    record.orientation = c.orientation;
    record.resolution = c.resolution;
    record.marginLeft = record.marginTop = record.marginRight = record.marginBottom = c.margin;
    QPrinter printer(QPrinter::HighResolution);
    ApplyPrintRecord(record, printer);
    EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat) << c.what;
    TPrint back;
    ReadPrintRecord(printer, &back);
    EXPECT_EQ(back.paperWidth, c.width) << c.what;
    EXPECT_EQ(back.paperHeight, c.height) << c.what;
    EXPECT_EQ(back.orientation, c.orientation) << c.what;
    EXPECT_EQ(back.resolution, c.resolution) << c.what;
    EXPECT_EQ(back.marginLeft, c.margin) << c.what;
    EXPECT_EQ(back.marginBottom, c.margin) << c.what;
    EXPECT_EQ(GetPrinterName(back), "") << c.what;
    EXPECT_TRUE(IsValidPrintRecord(back)) << c.what;
  }
}

TEST(QtPrintRecord, ThePdfFileIsAlwaysThereAndNewRecordsAreValid) {
  QtFileDialogs view;
  PrintPresenter* previous = SetPrintPresenter(&view);
  EXPECT_TRUE(view.HasPrinter(""));
  EXPECT_FALSE(view.HasPrinter("no printer has this name 7f3a"));
  Handle h = NewPrintRecord();
  ASSERT_NE(h, 0u);
  EXPECT_FALSE(PrValidate(h));
  DisposePrintRecord(h);

  // The PDF file offers its fixed list; a printer that is gone cannot be asked.
  TPrint record;
  FillPdfPrinterDefaults(&record);
  std::vector<PrinterResolution> list;
  EXPECT_EQ(view.PrinterResolutions(record, &list), PrinterResolutionAnswer::kListed);
  ASSERT_EQ(list.size(), PdfPrinterResolutions().size());
  EXPECT_EQ(list.back().horizontal, PdfPrinterResolutions().back().horizontal);
  SetPrinterName(&record, "no printer has this name 7f3a");
  list.clear();
  EXPECT_EQ(view.PrinterResolutions(record, &list), PrinterResolutionAnswer::kUnreadable);
  EXPECT_TRUE(list.empty());
  SetPrintPresenter(previous);
}

}  // namespace
