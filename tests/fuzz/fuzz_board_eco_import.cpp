// Applies arbitrary bytes, read as an ECO file, to a small board built in code
// as File > Import > "ECO..." applies a file (its first byte chooses the
// options: bit 0 component changes only, bit 1 synchronise by reference
// designator); whatever the file says, every pin tie of the board afterwards
// names a pad of a device that names it back, and the design saves.
#include <cstdint>
#include <cstring>

#include "board/database/connectivity/NetStore.h"
#include "board/routing/eco/BoardEco.h"
#include "board/shell/support/SessionLog.h"
#include "kit/BitStrings.h"
#include "kit/EcoContext.h"
#include "tests/board/support/EcoBoards.h"
#include "tests/fuzz/BoardFuzzSupport.h"

namespace {

DesignRecord* NewBoard() {
  Str255 title;
  CToPStr("eco", title);
  DesignRecord* g = NewDesignRecord(title, nullptr, nullptr, nullptr);
  if (!g) return nullptr;
  eco_boards::Build(g);
  gCurrentDesign = g;
  return g;
}

void CheckPins(DesignRecord* g) {
  int32_t n = 0;
  void* p = nullptr;
  while (NextUsedElement(g->netStore, &n, &p)) {
    auto* net = static_cast<NetRecord*>(p);
    int32_t t = 0;
    void* q = nullptr;
    while (net->ties && NextUsedElement(net->ties, &t, &q)) {
      auto* tie = static_cast<TieRecord*>(q);
      if (tie->kind != kTiePin) continue;
      bool listed = false;
      for (Handle h = g->objectListHead; h && !listed; h = HandleAs<DesignObject>(h)->next)
        listed = h == Handle(tie->object);
      FUZZ_CHECK(listed);
      const DesignElement* e = ObjectElement(Handle(tie->object), int32_t(tie->element));
      FUZZ_CHECK(e && e->net == n && e->tie == t);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::InitBoardFuzzing();
  fuzz::InstallBoardFuzzHooks();
  SetApplicationLogEnabled(false);
  NewScrapDocument();
  // What an import makes once for the program (fonts for measuring texts,
  // the scrap's and the net engine's working blocks) is made before any
  // input is watched: a file that deletes, relabels, moves and renames.
  if (DesignRecord* g = NewBoard()) {
    eco_boards::EcoFile changes = eco_boards::FileOf(g);
    changes.Remove("R2");
    changes.Rename("R1", "R7");
    changes.MovePin("C1", "1", "GND");
    changes.RenameNet("SIG", "SIGNAL");
    changes.connections.push_back({"V2", "U1", "9"});
    changes.Find("U1")->value = "TL072";
    changes.Find("C1")->package = "CAP300";
    changes.components.push_back({"R9", "1K", "RES400", {{5, 5}}});
    EcoContext file;
    InitEcoContext(&file, kEcoWithPools);
    changes.Fill(&file);
    ApplyBoardEco(&file, EcoImportOptions());
    DisposeEcoContext(&file);
    DisposeDesign(g);
  }
  gCurrentDesign = nullptr;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fuzz::InstallBoardFuzzHooks();
  fuzz::ZoneLeakWatch watch;
  EcoImportOptions options;
  options.componentsOnly = data[0] & 1;
  options.byReference = (data[0] >> 1) & 1;
  EcoContext file;
  InitEcoContext(&file, 0);
  {
    fuzz::BytesStream stored(data + 1, size - 1);
    FUZZ_CHECK(stored.get());
    if (ReadEcoStream(stored.get(), &file, false) != noErr) return 0;
  }
  // The comparison's own limits are the sizes of real designs.
  int32_t pins = 0;
  for (EcoPin* p = file.pins; p; p = p->next) ++pins;
  if (CountEcoComponentNames(&file) > 200 || LastEcoAttributeIndex(file.connections) > 400 || pins > 400) {
    DisposeEcoContext(&file);
    return 0;
  }
  DesignRecord* g = NewBoard();
  FUZZ_CHECK(g);
  if (options.byReference) BitSet(g->designFlags, kDesignEcoByReferenceBit);
  ApplyBoardEco(&file, options);
  CheckPins(g);
  FUZZ_CHECK(!fuzz::WriteDesignBytes(g).empty());
  DisposeEcoContext(&file);
  DisposeDesign(g);
  gCurrentDesign = nullptr;
  return 0;
}
