// Files told apart by their first bytes: for any file, the sniff reads at most
// its first 512 bytes and agrees with a plain search of the upper-cased head,
// whatever the file's length (empty, short, longer than the head); the head
// told as text, UTF-16 or other is the same read from the file or the bytes.
#include <algorithm>
#include <cstdint>
#include <string>

#include "kit/files/FileSniffing.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

bool Expected(const uint8_t* data, size_t size, const std::string& keyword) {
  std::string head(reinterpret_cast<const char*>(data), std::min<size_t>(size, kSniffedHeadBytes));
  for (char& c : head)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return !keyword.empty() && head.find(keyword) != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitMemoryManager(0, 256);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte chooses the keyword's length, taken from the input's end
  // (upper-cased as the callers give it) or the ASCII design's keyword.
  if (size < 1) return 0;
  const size_t take = std::min<size_t>(data[0] % 24, size - 1);
  std::string keyword = take == 0 ? std::string("*QUORL_LAMINA_LAYOUT")
                                  : std::string(reinterpret_cast<const char*>(data + size - take), take);
  keyword.erase(std::find(keyword.begin(), keyword.end(), '\0'), keyword.end());
  for (char& c : keyword)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  FSSpec spec = fuzz::ScratchFile("sniffed.bin", data + 1, size - 1);
  FUZZ_CHECK(ReadFileHeadBytes(&spec, keyword.c_str(), nullptr) == Expected(data + 1, size - 1, keyword));
  FUZZ_CHECK(HeadBytesHoldKeyword(data + 1, size - 1, keyword.c_str()) == Expected(data + 1, size - 1, keyword));
  const TextHead head = ClassifyTextHead(data + 1, std::min<size_t>(size - 1, kSniffedHeadBytes));
  FUZZ_CHECK(ClassifyFileTextHead(&spec) == head);
  FUZZ_CHECK((head == TextHead::kEmpty) == (size == 1));
  return 0;
}
