// The information dialogs of a symbol's pin and of a component: the editor
// fills a record, runs the dialog, and applies the record when it comes back
// confirmed. Cancel leaves the record as it was.
//
//   ComponentInfoRecord r = ...;   // from the component and its texts
//   if (RunComponentDialog(r)) ApplyComponentInfo(component, r);
#pragma once

#include <cstdint>
#include <functional>
#include <string>

enum : int32_t {
  kComponentInfoDialogId = 1005,
  kComponentInfoNoComponentDialogId = 1006,
};

// A pin number's check against the symbol's other pins.
enum PinNumberCheck : int16_t { kPinNumberFree = 0, kPinNumberInUse = 1, kPinNumberIllegal = 2 };

struct NodeInfoRecord {
  std::string pinNumber;   // at most 17 characters
  std::string pinLabel;    // at most 17
  std::string attributes;  // at most 235
  bool numberVisible = false;
  bool labelVisible = false;
  bool numberFixed = false;  // the number cannot be changed
  bool confirmed = false;    // out
  // Checks a trimmed, upper-cased pin number; none accepts every number.
  std::function<PinNumberCheck(const std::string&)> checkPinNumber;
};
// OK checks a changed pin number: one in use or refused flashes "In Use" or
// "Illegal" for 90 ticks and the dialog stays open.
bool RunNodeInfoDialog(NodeInfoRecord& record);

enum : uint8_t { kComponentRefLink = 0x01, kComponentTransparent = 0x02 };
enum ComponentText : int16_t { kUserText = 0, kInterfaceText = 1, kSpiceText = 2 };

struct ComponentInfoRecord {
  bool hasComponent = true;  // dialog 1005; without: 1006
  bool packaged = false;     // the component belongs to a package
  std::string deviceName;    // at most 17
  std::string refDes;        // at most 17
  std::string value;         // at most 254
  uint32_t classId = 0;
  uint8_t flags = 0;
  bool deviceVisible = false, refDesVisible = false, valueVisible = false, userVisible = false;
  std::string texts[3];    // user, interface and Spice attribute texts, at most 254 each
  bool confirmed = false;  // out
};
// OK with a changed class ID asks "Are you sure you want to modify the Class
// ID?" unless Ctrl is held; declining keeps the dialog open.
bool RunComponentDialog(ComponentInfoRecord& record);
