// Reads text style lists from arbitrary bytes, in both byte orders. A list
// that reads writes, reads back and writes again to the same bytes, and every
// style in it can be measured.
#include <string>

#include "kit/TextStyle.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

std::string WriteList(TextStyleList list) {
  fuzz::WrittenBytes out;
  FUZZ_CHECK(out.get() && WriteTextStyleList(list, out.get()) == noErr);
  return out.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartOffscreenApplication();
  InitTextStyles();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ZoneLeakWatch watch;
  for (bool swapped : {false, true}) {
    fuzz::BytesStream stored(data, size);
    if (!stored.get()) break;
    SetStreamSwapped(stored.get(), swapped);
    TextStyleList list = nullptr;
    if (ReadTextStyleList(&list, nullptr, stored.get()) != noErr) continue;
    std::string written = WriteList(list);
    fuzz::BytesStream back(written);
    TextStyleList again = nullptr;
    FUZZ_CHECK(ReadTextStyleList(&again, nullptr, back.get()) == noErr);
    FUZZ_CHECK(NodeCount(again) == NodeCount(list));
    FUZZ_CHECK(WriteList(again) == written);
    DisposeTextStyleList(again);
    for (void* node = FirstNode(list); node; node = NextNode(list, node)) {
      TextStyleMetrics m;
      GetTextStyleMetrics(static_cast<TextStyle*>(node), &m);
    }
    DisposeTextStyleList(list);
  }
  return 0;
}
