// The ECO file: one EcoContext in the byte order of the machine that wrote it.
//
//   version 2 (16-bit)
//   flags (32-bit): the context's flags OR the marker bits 15 and 23
//   source header: name offset (32), name length (16), time (32), kind (16)
//   N (32-bit) and the pool's N string bytes
//   reference names, values: byte length 6k (32-bit), k entries {offset 32, length 16}
//   components: {number 16, package offset 32, length 16}..., 0xFFFF
//   pins: {component number 16, key 32, key 32}..., 0xFFFF
//   nets: {number 16, name offset 32, length 16}..., 0xFFFF
//   connections: last index (32-bit, -1 for none), then
//                {net number 16, component number 16, pin name offset 32, length 16}...
//
// Name offsets count from the first string byte; a length of 0 is an empty
// name. Files without either marker bit come from the earlier big-endian
// platform and are converted while they are read.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "kit/ByteOrder.h"
#include "kit/EcoContext.h"
#include "kit/FailureFrames.h"
#include "platform/core/SafeWrite.h"

namespace {

constexpr int32_t kEcoStreamBuffer = 4096;
constexpr int16_t kEcoPoolQuantum = 1024;

// ---- Writing ----------------------------------------------------------------------------

class Writer {
 public:
  Writer(StreamRef stream, bool bigEndian) : stream_(stream), big_(bigEndian) {}
  OSErr Result() const { return err_; }
  void Fail(OSErr err) {
    if (!err_) err_ = err;
  }
  void Bytes(const void* p, int32_t n) {
    if (!err_ && n > 0) err_ = WriteStream(stream_, p, n);
  }
  void Word(uint16_t v) {
    if (big_) v = ToBigEndian16(v);
    Bytes(&v, 2);
  }
  void Long(uint32_t v) {
    if (big_) v = ToBigEndian32(v);
    Bytes(&v, 4);
  }
  // A pool token as {offset from the first string byte, length}: only the
  // bytes inside the pool's strings, as reading the token would give them.
  void Name(uint32_t token, int32_t used) {
    int64_t offset = PoolTokenOffset(token);
    int64_t length = PoolTokenLength(token);
    if (token == 0 || offset < kStringPoolHeaderSize || offset >= used) offset = length = 0;
    length = std::min<int64_t>(length, used - offset);
    if (length == 0) offset = kStringPoolHeaderSize;
    Long(uint32_t(offset - kStringPoolHeaderSize));
    Word(uint16_t(length));
  }

 private:
  StreamRef stream_;
  bool big_;
  OSErr err_ = noErr;
};

void WriteNameTable(Writer& w, Handle table, int32_t used) {
  int32_t count = table ? GetHandleSize(table) / 4 : 0;
  w.Long(uint32_t(count) * 6);
  for (int32_t i = 0; i < count; ++i) {
    uint32_t token;
    std::memcpy(&token, HandleData(table) + size_t(i) * 4, 4);
    w.Name(token, used);
  }
}

// ---- Reading ----------------------------------------------------------------------------

// A temporary lookup table, freed on every path.
template <typename T>
class Lookup {
 public:
  ~Lookup() { DisposePtr(reinterpret_cast<Ptr>(entries_)); }
  bool Make(int32_t count) {
    if (count <= 0) return true;
    entries_ = reinterpret_cast<T*>(NewPtrClear(Size(count) * Size(sizeof(T))));
    count_ = count;
    return entries_ != nullptr;
  }
  T Get(int32_t i) const { return (i >= 0 && i < count_) ? entries_[i] : T{}; }
  void SetFirst(int32_t i, T value) {
    if (i >= 0 && i < count_ && !entries_[i]) entries_[i] = value;
  }

 private:
  T* entries_ = nullptr;
  int32_t count_ = 0;
};

class Reader {
 public:
  Reader(StreamRef stream, EcoContext* context) : s_(stream), c_(context) {}

  OSErr Run(bool headerOnly) {
    OSErr err = ReadHead();
    if (err || headerOnly) return err;
    if ((err = ReadTables())) return err;
    if ((err = ReadComponents())) return err;
    if ((err = ReadPins())) return err;
    if ((err = ReadNets())) return err;
    return ReadConnections();
  }

 private:
  // A stored name as a token of the context's pool; never trusted.
  OSErr Token(uint32_t offset, uint16_t length, uint32_t* token) const {
    *token = 0;
    if (length == 0) return noErr;
    if (length > kMaxPoolTextLength || int64_t(offset) + length > stringBytes_) return kErrInvalidParameter;
    *token = ((offset + kStringPoolHeaderSize) << 10) | length;
    return noErr;
  }

  OSErr Word(uint16_t* v) { return ReadStreamWord(s_, v); }
  OSErr Long(uint32_t* v) { return ReadStreamLong(s_, v); }

  OSErr ReadHead() {
    // The version and the flags in memory order first: the marker bits tell
    // the file's order, and they read the same in either order.
    uint16_t version;
    uint32_t flags;
    OSErr err = ReadStreamExactly(s_, &version, 2);
    if (!err) err = ReadStreamExactly(s_, &flags, 4);
    if (err) return err;
    bool swapped = (flags & kEcoFileMarker) == 0;
    SetStreamSwapped(s_, swapped);
    if (swapped) {
      SwapWord(&version);
      SwapLong(&flags);
    }
    if (version != kEcoFileVersion) return kErrInvalidParameter;
    c_->flags = flags & ~kEcoFileMarker;

    uint32_t nameOffset, time, length;
    uint16_t nameLength, kind;
    if ((err = Long(&nameOffset)) || (err = Word(&nameLength)) || (err = Long(&time)) || (err = Word(&kind)) ||
        (err = Long(&length)))
      return err;
    c_->sourceTime = time;
    c_->sourceKind = kind;

    // The pool's strings.
    if (int32_t(length) < 0) return kErrInvalidParameter;
    if (int32_t(length) > StreamBytesLeft(s_)) return kErrEndOfFile;
    if (int64_t(length) + kStringPoolHeaderSize > kMaxPoolSize) return kErrInvalidParameter;
    stringBytes_ = int32_t(length);
    StringPool pool = NewStringPool(c_->zone, kEcoPoolQuantum);
    if (!pool) pool = NewStringPool(c_->zone, kMinPoolQuantum);
    if (!pool) return kErrNoMemory;
    c_->pool = pool;
    if ((err = GrowStringPool(pool, kStringPoolHeaderSize + stringBytes_))) return err;
    if ((err = ReadStreamExactly(s_, HandleData(pool) + kStringPoolHeaderSize, stringBytes_))) return err;
    PoolHeader(pool)->used = kStringPoolHeaderSize + stringBytes_;
    return Token(nameOffset, nameLength, &c_->sourceName);
  }

  // A name table: its 6-byte entries become pool tokens in the same block.
  OSErr ReadTable(Handle* out, int32_t* count) {
    // The length is in the file's order, like every other value of the file.
    uint32_t stored;
    OSErr err = Long(&stored);
    if (err) return err;
    int32_t bytes = int32_t(stored);
    if (bytes == -1) bytes = 0;  // stored as "no block": an empty table
    if (bytes < 0 || bytes % 6) return kErrInvalidParameter;
    if (bytes > StreamBytesLeft(s_)) return kErrEndOfFile;
    *count = bytes / 6;
    if (*count > kMaxEcoComponents) return kErrInvalidParameter;
    Handle h = NewHandleInZone(c_->zone, bytes, false);
    if (!h) return kErrNoMemory;
    *out = h;
    if ((err = ReadStreamExactly(s_, HandleData(h), bytes))) return err;
    char* data = HandleData(h);
    // Entry i is read before token i is written, and token i ends before entry i + 1.
    for (int32_t i = 0; i < *count; ++i) {
      NameEntry entry;
      std::memcpy(&entry, data + size_t(i) * 6, 6);
      if (StreamIsSwapped(s_)) SwapByTemplate(&entry, "LW");
      uint32_t token;
      if ((err = Token(uint32_t(entry.offset), uint16_t(entry.length), &token))) return err;
      std::memcpy(data + size_t(i) * 4, &token, 4);
    }
    SetHandleSize(h, Size(*count) * 4);
    return noErr;
  }

  OSErr ReadTables() {
    int32_t values = 0;
    OSErr err = ReadTable(&c_->referenceNames, &names_);
    if (!err) err = ReadTable(&c_->values, &values);
    if (!err && values != names_) err = kErrInvalidParameter;
    return err;
  }

  OSErr ReadComponents() {
    for (;;) {
      uint16_t number, length;
      uint32_t offset, token;
      OSErr err = Word(&number);
      if (err) return err;
      if (number == kEcoNone) break;
      if ((err = Long(&offset)) || (err = Word(&length))) return err;
      if ((err = Token(offset, length, &token))) return err;
      if (number >= names_) return kErrEcoDanglingReference;
      auto* node = reinterpret_cast<EcoComponent*>(NewPtrInZone(c_->zone, sizeof(EcoComponent), true));
      if (!node) return kErrNoMemory;
      node->number = number;
      node->packageToken = token;
      node->matchedNumber = kEcoNone;
      node->relabelSource = kEcoNone;
      node->next = c_->components;
      c_->components = node;
    }
    return noErr;
  }

  // A pin goes to the first component node of its number; a file that names
  // a component it does not hold is refused.
  OSErr ReadPins() {
    Lookup<EcoComponent*> byNumber;
    if (!byNumber.Make(names_)) return kErrNoMemory;
    for (EcoComponent* c = c_->components; c; c = c->next) byNumber.SetFirst(c->number, c);
    for (;;) {
      uint16_t number;
      uint32_t key1, key2;
      OSErr err = Word(&number);
      if (err) return err;
      if (number == kEcoNone) break;
      if ((err = Long(&key1)) || (err = Long(&key2))) return err;
      EcoComponent* component = byNumber.Get(number);
      if (!component) return kErrEcoDanglingReference;
      auto* pin = reinterpret_cast<EcoPin*>(NewPtrInZone(c_->zone, sizeof(EcoPin), true));
      if (!pin) return kErrNoMemory;
      pin->key1 = int32_t(key1);
      pin->key2 = int32_t(key2);
      pin->component = component;
      pin->next = c_->pins;
      c_->pins = pin;
    }
    return noErr;
  }

  OSErr ReadNets() {
    for (;;) {
      uint16_t number, length;
      uint32_t offset, token;
      OSErr err = Word(&number);
      if (err) return err;
      if (number == kEcoNone) break;
      if ((err = Long(&offset)) || (err = Word(&length))) return err;
      if ((err = Token(offset, length, &token))) return err;
      Handle net = NewHandleInZone(c_->zone, sizeof(EcoNet), true);
      if (!net) return kErrNoMemory;
      EcoNet* node = EcoNetOf(net);
      node->number = number;
      node->nameToken = token;
      node->next = c_->nets;
      c_->nets = net;
      netLimit_ = std::max(netLimit_, int32_t(number) + 1);
      // Nets are numbered 0..0xFFFE when written: no file holds more.
      if (++netCount_ > kMaxEcoNets) return kErrInvalidParameter;
    }
    return noErr;
  }

  // A connection goes to the first net of its number; a file that names a net
  // or a component it does not hold is refused.
  OSErr ReadConnections() {
    uint32_t stored;
    OSErr err = Long(&stored);
    if (err) return err;
    int64_t count = int64_t(int32_t(stored)) + 1;
    if (count < 0) return kErrInvalidParameter;
    if (count == 0) return noErr;
    if (count * 10 > StreamBytesLeft(s_)) return kErrEndOfFile;
    Lookup<Handle> byNumber;
    if (!byNumber.Make(netLimit_)) return kErrNoMemory;
    for (Handle net = c_->nets; net; net = EcoNetOf(net)->next) byNumber.SetFirst(EcoNetOf(net)->number, net);
    c_->connections = NewElementArray(c_->zone, sizeof(EcoConnection), 0, 0);
    if (!c_->connections) return kErrNoMemory;
    for (int64_t i = 0; i < count; ++i) {
      uint16_t netNumber, component, length;
      uint32_t offset, token;
      if ((err = Word(&netNumber)) || (err = Word(&component)) || (err = Long(&offset)) || (err = Word(&length)))
        return err;
      if ((err = Token(offset, length, &token))) return err;
      Handle net = byNumber.Get(netNumber);
      if (!net || component >= names_) return kErrEcoDanglingReference;
      void* slot = nullptr;
      if (AddElement(c_->connections, &slot) < 0) return kErrNoMemory;
      EcoConnection record{0, component, token, net, 0, 0};
      std::memcpy(slot, &record, sizeof record);
    }
    return noErr;
  }

  StreamRef s_;
  EcoContext* c_;
  int32_t stringBytes_ = 0;
  int32_t names_ = 0;
  int32_t netLimit_ = 0;
  int32_t netCount_ = 0;
};

}  // namespace

OSErr WriteEcoStream(StreamRef stream, EcoContext* context) {
  Writer w(stream, StreamIsSwapped(stream));
  int32_t used = context->pool ? PoolUsed(context->pool) : kStringPoolHeaderSize;
  if (used < kStringPoolHeaderSize) used = kStringPoolHeaderSize;
  int32_t names = CountEcoComponentNames(context);
  int32_t values = context->values ? GetHandleSize(context->values) / 4 : 0;
  // What a reader would refuse is not written.
  if (names != values) return kErrInvalidParameter;
  for (EcoComponent* c = context->components; c; c = c->next)
    if (c->number >= names) return kErrInvalidParameter;
  for (EcoPin* p = context->pins; p; p = p->next)
    if (!p->component || p->component->number >= names) return kErrInvalidParameter;
  int32_t netCount = 0;
  for (Handle net = context->nets; net; net = EcoNetOf(net)->next)
    if (++netCount > kMaxEcoNets) return kErrInvalidParameter;

  w.Word(kEcoFileVersion);
  w.Long(StreamIsSwapped(stream) ? context->flags & ~kEcoFileMarker : context->flags | kEcoFileMarker);
  w.Name(context->sourceName, used);
  w.Long(context->sourceTime);
  w.Word(context->sourceKind);
  w.Long(uint32_t(used - kStringPoolHeaderSize));
  if (context->pool && used > kStringPoolHeaderSize) {
    bool wasLocked = HIsLocked(context->pool);
    HLock(context->pool);
    w.Bytes(HandleData(context->pool) + kStringPoolHeaderSize, used - kStringPoolHeaderSize);
    if (!wasLocked) HUnlock(context->pool);
  }
  WriteNameTable(w, context->referenceNames, used);
  WriteNameTable(w, context->values, used);

  for (EcoComponent* c = context->components; c; c = c->next) {
    w.Word(c->number);
    w.Name(c->packageToken, used);
  }
  w.Word(kEcoNone);
  for (EcoPin* p = context->pins; p; p = p->next) {
    w.Word(p->component->number);
    w.Long(uint32_t(p->key1));
    w.Long(uint32_t(p->key2));
  }
  w.Word(kEcoNone);
  // The numbers just given, also by handle in a flat table that the
  // connections read: a connection's net read through its handle is a block
  // of its own somewhere in memory, for every pin of a large design.
  std::vector<std::pair<Handle, uint16_t>> numbers(16);
  while (numbers.size() < 2 * size_t(netCount)) numbers.resize(2 * numbers.size());
  const size_t mask = numbers.size() - 1;
  auto slotOf = [&](Handle net) {
    size_t i = size_t((uint64_t(net) * 0x9E3779B97F4A7C15ull) >> 40) & mask;
    while (numbers[i].first != 0 && numbers[i].first != net) i = (i + 1) & mask;
    return i;
  };
  uint16_t number = 0;
  for (Handle net = context->nets; net; net = EcoNetOf(net)->next) {
    EcoNetOf(net)->number = number;
    numbers[slotOf(net)] = {net, number};
    w.Word(number++);
    w.Name(EcoNetOf(net)->nameToken, used);
  }
  w.Word(kEcoNone);

  w.Long(uint32_t(CountElements(context->connections) - 1));
  int32_t index = -1;
  void* p = nullptr;
  while (w.Result() == noErr && NextUsedElement(context->connections, &index, &p)) {
    EcoConnection record;
    std::memcpy(&record, p, sizeof record);
    const auto& numbered = numbers[slotOf(record.net)];
    const bool listed = record.net != 0 && numbered.first == record.net;
    if ((!listed && !IsValidHandle(record.net)) || record.component >= names) {
      w.Fail(kErrInvalidParameter);
      break;
    }
    w.Word(listed ? numbered.second : EcoNetOf(record.net)->number);
    w.Word(record.component);
    w.Name(record.pinNameToken, used);
  }
  return w.Result();
}

OSErr WriteEcoFile(const FSSpec* spec, EcoContext* context) {
  // The caller made the file; it is replaced whole, and only by a complete
  // new one.
  if (!spec || !FSpExists(spec)) return kErrFileNotFound;
  SafeWrite output;
  OSErr err = BeginSafeWrite(spec, &output);
  if (err) return err;
  StreamRef stream = nullptr;
  err = OpenStream(kStreamFile, output.refNum, &stream);
  if (!err) err = SetStreamBuffer(stream, kEcoStreamBuffer);
  if (!err) err = WriteEcoStream(stream, context);
  if (stream) {
    OSErr flushed = FlushStream(stream, false);
    if (!err) err = flushed;
    CloseStream(stream);
  }
  if (err) {
    AbandonSafeWrite(&output);
    return err;
  }
  return CommitSafeWrite(&output);
}

OSErr ReadEcoStream(StreamRef stream, EcoContext* context, bool headerOnly) {
  DisposeEcoContext(context);
  bool wasSwapped = StreamIsSwapped(stream);
  OSErr err = noErr;
  int32_t code = ArmFailureFrame([&] {
    InitEcoContext(context, kEcoZoneOnly);
    err = context->zone ? Reader(stream, context).Run(headerOnly) : kErrNoMemory;
  });
  if (code) err = code < 0 ? kErrNoMemory : code;
  SetStreamSwapped(stream, wasSwapped);
  if (err) DisposeEcoContext(context);
  return err;
}

OSErr ReadEcoFile(const FSSpec* spec, EcoContext* context, bool headerOnly) {
  DisposeEcoContext(context);
  StreamRef stream = nullptr;
  OSErr err = OpenFileStream(spec, fsRdPerm, &stream);
  if (err) return err;
  err = SetStreamBuffer(stream, kEcoStreamBuffer);
  if (!err) err = ReadEcoStream(stream, context, headerOnly);
  CloseFileStream(stream, false);
  if (err) DisposeEcoContext(context);
  return err;
}
