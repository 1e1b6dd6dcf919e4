// Reads text style lists from arbitrary bytes, in both byte orders, and
// writes back whatever was read.
#include <QGuiApplication>
#include <cstring>

#include "kit/TextStyle.h"
#include "platform/core/Memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = [] {
    InitMemoryManager(0, 256);
    return new QGuiApplication(argc, argv);
  }();
  (void)app;
  Handle h = NewHandle(Size(size));
  if (!h) return 0;
  if (size) std::memcpy(HandleData(h), data, size);
  for (bool swapped : {false, true}) {
    StreamRef s = nullptr;
    if (OpenStream(kStreamBlock, int32_t(h), &s)) break;
    SetStreamSwapped(s, swapped);
    TextStyleList list = nullptr;
    if (ReadTextStyleList(&list, nullptr, s) == noErr) {
      Handle outBlock = NewHandle(0);
      StreamRef out = nullptr;
      if (OpenStream(kStreamBlock, int32_t(outBlock), &out) == noErr) {
        WriteTextStyleList(list, out);
        CloseStream(out);
      }
      DisposeHandle(outBlock);
      for (void* node = FirstNode(list); node; node = NextNode(list, node)) {
        TextStyleMetrics m;
        GetTextStyleMetrics(static_cast<TextStyle*>(node), &m);
      }
      DisposeTextStyleList(list);
    }
    CloseStream(s);
  }
  DisposeHandle(h);
  return 0;
}
