// Documents named on the command line or handed over by a second start: what
// opens, and what the user is told about a name that cannot be opened as a
// document, instead of nothing happening (or the program waiting for good on
// a pipe).
#include <sys/stat.h>
#include <unistd.h>

#include "board/database/files/DocumentHandlers.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "tests/board/support/AppShellSupport.h"

namespace {

class DocumentHandoverTest : public AppShellTest {
 protected:
  void SetUp() override {
    AppShellTest::SetUp();
    gDatabaseHooks.documents = DocumentHandlerHooks{};
    gDatabaseHooks.documents.openDesignWindow = OpenDesignWindow;
    SetAppEventHandlers(OpenApplicationHandler, OpenDocumentsHandler, PrintDocumentsHandler, QuitApplicationHandler,
                        ReopenApplicationHandler);
    ResetDocumentQueue();
  }
  void TearDown() override {
    ResetDocumentQueue();
    SetAppEventHandlers(nullptr, nullptr, nullptr, nullptr, nullptr);
    gDatabaseHooks.documents = DocumentHandlerHooks{};
    AppShellTest::TearDown();
  }
  // The command line as a start hands it over; every queued name handled.
  void HandOver(const std::vector<std::string>& arguments) {
    QueueCommandLine(arguments, scratch_.Path(), true);
    while (HandleNextDocument()) {
    }
  }
};

TEST_F(DocumentHandoverTest, WhatCannotBeOpenedAsADocumentIsToldWithItsName) {
  SaveFixture("good.QBD");
  std::string truncated = Bytes("good.QBD");
  Write("cut.QBD", truncated.substr(0, truncated.size() / 2));
  Write("board.ASC", "*QUORL_LAMINA_LAYOUT\r\n*END\r\n");
  Write("notes.txt", "not a design");
  ASSERT_EQ(::mkfifo(scratch_.File("pipe.QBD").c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::string told;
  } cases[] = {
      {"board.ASC",
       "\"board.ASC\" is an ASCII board database, not a design: open it with File > Open "
       "(\"ASCII Files\"), which converts it into a new design."},
      {"notes.txt",
       "\"notes.txt\" cannot be opened as a document: board designs (.QBD) and footprint "
       "libraries (.PLB) are opened this way."},
      {"missing.QBD", "The file was not found. -- missing.QBD --"},
      {"pipe.QBD", "It is not a regular file (a folder, a pipe or a device). -- pipe.QBD --"},
      {"cut.QBD", "The file ends too early: it is truncated or damaged. -- cut.QBD --"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DefaultHookAlerts().clear();
    HandOver({c.name});
    EXPECT_EQ(DefaultHookAlerts(), std::vector<std::string>{c.told});
    EXPECT_TRUE(DesignWindows().empty());
  }
  // A print request of such a name is told the same way.
  DefaultHookAlerts().clear();
  HandOver({"-p", "notes.txt"});
  EXPECT_EQ(DefaultHookAlerts().size(), 1u);
}

TEST_F(DocumentHandoverTest, ANameBeginningWithADashOpensAfterADoubleDash) {
  SaveFixture("-odd.QBD");
  HandOver({"-odd.QBD"});  // an option, skipped
  EXPECT_TRUE(DesignWindows().empty());
  HandOver({"--", "-odd.QBD"});
  EXPECT_EQ(DesignTitles(), std::vector<std::string>{"-odd.QBD"});
  EXPECT_TRUE(DefaultHookAlerts().empty());
}

}  // namespace
