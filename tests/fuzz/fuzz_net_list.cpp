// Reads arbitrary bytes as a net list onto a design of a few generated parts
// (U1 and U2, 14 pins each; R1, 2 pins) in each merge mode. Whatever the
// list, every pin tie and its pad point at each other, every net name fits
// its field, and nothing is left behind.
#include "board/database/connectivity/NetStore.h"
#include "tests/fuzz/ListFuzzSupport.h"

namespace {

const char kParts[] =
    "PART LIST\tDEMO\t1\t1\n74HC00\tU1\t\t\tVDIP\t14\n74HC04\tU2\t\t\tVDIP\t14\n"
    "R\tR1\t\t\tPADPR\t60\t30\t400\n";

void CheckPinsAgree(DesignRecord* design) {
  int32_t n = 0;
  void* p = nullptr;
  while (NextUsedElement(design->netStore, &n, &p)) {
    auto* net = static_cast<NetRecord*>(p);
    FUZZ_CHECK(net->name[0] <= kNetNameMax);
    int32_t t = 0;
    void* q = nullptr;
    while (NextUsedElement(net->ties, &t, &q)) {
      auto* tie = static_cast<TieRecord*>(q);
      if (tie->kind != kTiePin) continue;
      const DesignElement* e = ObjectElement(Handle(tie->object), int32_t(tie->element));
      FUZZ_CHECK(e && e->net == n && e->tie == t);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::InitListFuzzing();
  if (DesignRecord* design = fuzz::NewListDesign()) {
    fuzz::ImportPartsBytes(kParts);
    DisposeDesign(design);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The parts are blocks of the application zone until the design goes.
  fuzz::ZoneLeakWatch watch;
  DesignRecord* design = fuzz::NewListDesign();
  if (!design) return 0;
  {
    fuzz::ImportPartsBytes(kParts);
    // The first byte chooses the merge mode.
    gDesignDefaults->netListMergeMode = int16_t(1 + data[0] % 6);
    ImportFile file;
    OpenImportMemory(data + 1, int32_t(size - 1), &file);
    ReadNetList(&file);
    CheckPinsAgree(design);
  }
  DisposeDesign(design);
  return 0;
}
