// A hook chain: one call that several parts of a program answer, each entry
// put in once under a name of its own, in an order written down where the
// entries are put. Two kinds:
//
//   HookChain<bool(Design*, Point)> clicks;   // offered front to back until
//   clicks.PutInFront("design tools", ToolClick);  // one takes it (true)
//   clicks.PutInFront("picked-up device", PutDownClick);
//   if (!clicks.Run(design, where)) ...       // nobody took it
//
//   HookChain<void(Sheet*)> disposing;        // every entry does its part,
//   disposing.PutInFront("undo", ForgetUndo); // front to back
//   disposing.Run(sheet);
//
// A third kind, HookChain<uint8_t(...)>, is the first kind for handlers that
// answer a number: the first answer other than 0 ends the call.
//
// An entry whose name is in the chain already is not put again (a second
// start-up in one process changes nothing); Names tells the order, front
// first, for the start-up tests. A chain holds its entries only: it is a
// program's object of its own, not a member of a hook record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

template <typename Signature>
class HookChain;

namespace hook_chain_detail {

template <typename Handler>
class Entries {
 public:
  // Puts the handler in front of those already there, once per name.
  void PutInFront(const char* name, Handler handler) {
    if (Has(name) || !handler) return;
    entries_.insert(entries_.begin(), Entry{name, handler});
  }
  // Puts the handler behind those already there, once per name.
  void PutBehind(const char* name, Handler handler) {
    if (Has(name) || !handler) return;
    entries_.push_back(Entry{name, handler});
  }
  // Takes the entry of that name out; false when there was none.
  bool Remove(const std::string& name) {
    for (auto e = entries_.begin(); e != entries_.end(); ++e)
      if (name == e->name) {
        entries_.erase(e);
        return true;
      }
    return false;
  }
  bool Empty() const { return entries_.empty(); }
  bool Has(const std::string& name) const {
    for (const Entry& e : entries_)
      if (name == e.name) return true;
    return false;
  }
  void Clear() { entries_.clear(); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const Entry& e : entries_) names.emplace_back(e.name);
    return names;
  }

 protected:
  struct Entry {
    const char* name;
    Handler handler;
  };
  std::vector<Entry> entries_;
};

}  // namespace hook_chain_detail

// Entries that may take the call: the first to answer true ends it.
template <typename... Args>
class HookChain<bool(Args...)> : public hook_chain_detail::Entries<bool (*)(Args...)> {
 public:
  using Handler = bool (*)(Args...);
  // True when an entry took the call.
  bool Run(Args... args) const {
    for (const auto& e : this->entries_)
      if (e.handler(args...)) return true;
    return false;
  }
};

// Entries that answer a number, 0 for "not mine": the first other answer
// ends the call and is its answer.
template <typename... Args>
class HookChain<uint8_t(Args...)> : public hook_chain_detail::Entries<uint8_t (*)(Args...)> {
 public:
  using Handler = uint8_t (*)(Args...);
  // 0 when no entry took the call.
  uint8_t Run(Args... args) const {
    for (const auto& e : this->entries_)
      if (uint8_t answer = e.handler(args...)) return answer;
    return 0;
  }
};

// Entries that each do their part: all of them run, front first.
template <typename... Args>
class HookChain<void(Args...)> : public hook_chain_detail::Entries<void (*)(Args...)> {
 public:
  using Handler = void (*)(Args...);
  void Run(Args... args) const {
    for (const auto& e : this->entries_) e.handler(args...);
  }
};
