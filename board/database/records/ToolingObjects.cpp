/*
 * Reorders a design's linked object list so that the objects drawn first lead it. One function
 * judges a single object by its flag or its pool label; the other gathers the handles, partitions
 * them with that test and relinks the chain.
 */
#include "board/database/records/ToolingObjects.h"

#include <algorithm>
#include <string>
#include <vector>

#include "kit/BitStrings.h"
#include "kit/StringPool.h"
#include "platform/core/Strings.h"

namespace {

// At most this many objects are walked, so that a damaged list cannot loop.
constexpr size_t kMaxListSteps = size_t(1) << 20;

}  // namespace

bool IsToolingObject(DesignRecord* design, const DesignObject* object) {
  if (BitTst(object->flags, 5)) return true;
  Str255 name;
  GetNameEntryPString(object->name, design->labelPool, name);
  const std::string text = PStrToString(name);
  return text == "SOLDER MASK" || text == "DRILL TEMPLATE" || text == "GND/PWR MASK";
}

void MarkToolingObjects(DesignRecord* design) {
  std::vector<Handle> objects;
  for (Handle h = design->objectListHead; IsValidHandle(h) && objects.size() <= kMaxListSteps;) {
    objects.push_back(h);
    h = HandleAs<DesignObject>(h)->next;
  }
  std::stable_partition(objects.begin(), objects.end(),
                        [&](Handle h) { return IsToolingObject(design, HandleAs<DesignObject>(h)); });
  Handle tail = 0;
  design->objectListHead = 0;
  for (Handle h : objects) {
    if (tail)
      HandleAs<DesignObject>(tail)->next = h;
    else
      design->objectListHead = h;
    tail = h;
  }
  // The new last object may have stood mid-list, so its old link must be cleared or the chain
  // could run back into itself.
  if (tail) HandleAs<DesignObject>(tail)->next = 0;
  design->objectListTail = tail;
}
