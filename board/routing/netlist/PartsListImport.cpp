/*
 * Reads a parts list line by line and puts one footprint with its labels on the design for each
 * part. ReadPartsList drives the run: it checks the header line, splits each further line into
 * fields, tests the sizes with PartSizesFit and hands them to PlacePartsFromList. That one loads
 * the generator settings for the shape, or searches the libraries, and falls back to a
 * placeholder; LabelImportedPart then writes the reference and name. The generators take their
 * input from program-wide settings, so these are saved and put back around each part. PartSizesFit
 * has to pass before anything is placed, because placing narrows the sizes to 16 bits without a
 * further test.
 */
#include "board/routing/netlist/PartsListImport.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "board/database/files/DesignFile.h"
#include "board/database/records/DesignRecord.h"
#include "board/database/records/FabTools.h"
#include "board/database/records/ShellHooks.h"
#include "board/editing/devices/DeviceReferences.h"
#include "board/editing/drawing/DesignDrawing.h"
#include "board/editing/drawing/TextDrawing.h"
#include "board/editing/state/EditingState.h"
#include "board/footprints/creation/CreateByTool.h"
#include "board/footprints/creation/ToolObjects.h"
#include "board/footprints/library/FootprintChannels.h"
#include "board/footprints/library/LibraryFolders.h"
#include "board/footprints/library/PlacementBuffer.h"
#include "board/footprints/placement/FootprintPlacement.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/settings/GeneratorSettings.h"
#include "board/shell/settings/Preferences.h"
#include "board/shell/support/ShellUtilities.h"
#include "kit/BitStrings.h"
#include "kit/FailureFrames.h"
#include "kit/StringPool.h"
#include "platform/core/Strings.h"
#include "platform/draw/Geometry.h"
#include "platform/ui/FileDialogs.h"

namespace {

constexpr int16_t kToolCreate = 4;
constexpr int32_t kTextSerialLimit = 31501;
// Generated footprints must keep inside the board's coordinates: their
// extent from the origin stays below this.
constexpr int32_t kMaxFootprintExtent = 30000;
constexpr int32_t kMaxPadSize = 2000;
constexpr int32_t kMaxLineWidth = 2000;

constexpr int16_t kCommonPadsLayer = 2;
constexpr int16_t kTopPadsRole = 4;  // the layer type "Top Pads"

// The design's layer of the top pads; the common pad layer when it has none.
int16_t TopPadsLayer(const DesignRecord* g) {
  // The slot counts from 1 while the attribute array counts from 0. The layer type is tested again
  // on the slot returned, so a design without a top pads layer ends on the common pad layer.
  const int16_t slot = FindLayerSlot(g->layerAttributes, kTopPadsRole, 1);
  return g->layerAttributes[slot - 1] == kTopPadsRole ? slot : kCommonPadsLayer;
}

// The program-wide generator settings one part changes; they come back after
// the part, so that importing a list changes no menu.
class GeneratorSettingsScope {
 public:
  explicit GeneratorSettingsScope(DesignRecord* g) : g_(g) {
    // The scope keeps pointers to the settings, not just their values, so the view, draw and tool
    // records must stay in place until it ends. A 16-bit setting that PlacePartsFromList starts to
    // change has to be added here, or it would stay changed after the import.
    words_ = {&gHoleSize,
              &gPadSize,
              &gIcPinsPerSide,
              &gIcRowSpacing,
              &gIcPadWidth,
              &gIcPadSpace,
              &gSoicPinsPerSide,
              &gSoicRowSpacing,
              &gSoicPadWidth,
              &gSoicPadSpace,
              &gSoicPadLength,
              &gConnectorPins,
              &gToLeadCount,
              &gChipCarrierStyle,
              &gEuroStyle,
              &gSmtPadWidth,
              &gSmtPadLength,
              &gPadPairSpace,
              &ViewState(g)->paletteSubValue,
              &DrawFields(g)->currentLayer,
              &ToolMode(g),
              &ToolElementKind(g)};
    for (int16_t* w : words_) saved_.push_back(*w);
    surfaceMount_ = gSurfaceMountTool;
    toCustom_ = gToCustom;
    lineWidth_ = g->toolLineWidth;
    gridStep_ = g->placeGridStep;
  }
  ~GeneratorSettingsScope() {
    // saved_ was filled in the order of words_, so the same index joins a setting to its old
    // value.
    for (size_t k = 0; k < words_.size(); ++k) *words_[k] = saved_[k];
    gSurfaceMountTool = surfaceMount_;
    gToCustom = toCustom_;
    g_->toolLineWidth = lineWidth_;
    g_->placeGridStep = gridStep_;
  }
  // A copy would put the settings back a second time, at a moment when they may hold something
  // newer.
  GeneratorSettingsScope(const GeneratorSettingsScope&) = delete;
  GeneratorSettingsScope& operator=(const GeneratorSettingsScope&) = delete;

 private:
  DesignRecord* g_;
  std::vector<int16_t*> words_;
  std::vector<int16_t> saved_;
  uint8_t surfaceMount_, toCustom_;
  int32_t lineWidth_, gridStep_;
};

// Gives the fallback when the value lies below the limit. With a limit of 1, zero counts as
// missing: Or(0, 50, 1) is 50. With a limit of 0, only negative numbers do: Or(0, 35, 0) stays 0,
// so a list can ask for no hole.
int32_t Or(int32_t value, int32_t fallback, int32_t below) { return value < below ? fallback : value; }

// A hole that leaves too little ring on the pad shrinks (not below 0).
int16_t ClampHole(int32_t pad, int32_t hole, int32_t ring) {
  // With a pad of 50 and a ring of 10, a hole of 35 needs 45 and stays. With a ring of 20 it would
  // need 55, so it shrinks to 30.
  if (pad < ring + hole) hole = std::max<int32_t>(pad - ring, 0);
  return int16_t(hole);
}

bool Within(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

// The hole of a placeholder's pads when the settings give none: that of the
// in-line packages of the list.
constexpr int16_t kPlaceholderHole = 35;

// A placeholder's pads lie on the common pad layer, on both copper sides: a
// pad there without a hole would be flashed on both films and joined by
// nothing. So they get the hole in force, else the placeholder's, cut to the
// ring the pad leaves; a pad too small for any hole goes on the top pads only.
void DrillPlaceholder(DesignRecord* g, int32_t ring) {
  // Reads gIcPadWidth, so the pad width must be set before the call. The current layer must be set
  // before it too, since the next line may replace it. For a pad of 50 the hole reaches 0 once the
  // ring is 50 or more.
  gHoleSize = ClampHole(gIcPadWidth, gHoleSize > 0 ? gHoleSize : kPlaceholderHole, ring);
  if (gHoleSize < 1) DrawFields(g)->currentLayer = TopPadsLayer(g);
}

// Pins per side of the in-line kinds and of a placeholder: p1 / 2, 7 when p1
// is not positive.
int32_t PinsPerSide(int32_t p1) { return p1 < 1 ? 7 : p1 / 2; }

std::string Text(const unsigned char* s) { return PStrToString(s); }

void ReportCut(const std::string& message) { ReportOrLogMessageC(message.c_str()); }

bool HasReservedCharacter(const unsigned char* reference) {
  // strchr also finds the zero that ends its string, so without the second test a zero byte in the
  // reference would count as reserved.
  for (int32_t k = 1; k <= reference[0]; ++k)
    if (std::strchr("][.=*&;:", reference[k]) && reference[k] != 0) return true;
  return false;
}

// New objects join at the tail. PlacePartsFromList compares the tail before and after a step to
// learn whether an object was really made.
Handle LastObject(DesignRecord* g) { return g ? g->objectListTail : 0; }

int32_t CountObjects(DesignRecord* g) {
  int32_t n = 0;
  for (Handle o = g->objectListHead; o; o = HandleAs<DesignObject>(o)->next) ++n;
  return n;
}

LibraryChannel* ChannelRecord(int16_t n) {
  // The channel in use is read from the working record, the others from their slots. The result is
  // null for a slot that holds nothing, which callers must test.
  if (n == gLibraryChannelIndex) return WorkingLibraryChannel();
  Handle slot = gLibraryChannelSlots[n];
  return slot ? HandleAs<LibraryChannel>(slot) : nullptr;
}

// Only the library's name is put in capitals here, so the name passed in must be in capitals
// already. A partial match with an empty name would fit each entry; FindFootprintInLibraries keeps
// empty names out.
bool EntryMatches(const PlbEntry* entry, const std::string& name, bool partial) {
  Str255 entryName;
  const int32_t length = std::min<int32_t>(entry->stored.name[0], 25);
  entryName[0] = uint8_t(length);
  std::memcpy(entryName + 1, entry->stored.name + 1, size_t(length));
  UpperCaseName(entryName);
  const std::string text = PStrToString(entryName);
  return partial ? text.find(name) != std::string::npos : text == name;
}

// Selects the entry on the channel, loads it for placing and places it.
bool PlaceChannelEntry(int16_t channel, int16_t ordinal, bool place, Point at) {
  // The channel must be current before the footprint is selected, because the selection names only
  // the ordinal. The old placement buffer is freed first, so that the emptiness test below speaks
  // of this footprint.
  if (gLibraryChannelIndex != channel) SwitchLibraryChannel(channel);
  FreePlacementBuffer();
  SelectChannelFootprint(ordinal, false);
  // Without placing, the call only selects the entry and counts as a success.
  if (!place) return true;
  DesignRecord* g = gCurrentDesign;
  PreparePlacementFootprint(g);
  if (PlacementBufferEmpty()) return false;
  Handle placed = 0;
  // Both the result code and the handle are checked; a call that reports no error but gives no
  // device still counts as a failure.
  return PlaceBufferAsDevice(at, true, false, &placed) == noErr && placed != 0;
}

// The parts that got a placeholder, by the footprint their line names (empty:
// none), in the order first met.
class Placeholders {
 public:
  void Add(const unsigned char* footprint, const unsigned char* reference) {
    std::string name = PStrToString(footprint);
    // With the prefix gone, a footprint written with and without it is reported under one name.
    if (name.rfind("\\F.", 0) == 0) name.erase(0, 3);  // the library footprint's own name
    // A linear search over a vector, rather than a sorted map, keeps the names in the order the
    // list first used them.
    auto it = std::find_if(names_.begin(), names_.end(), [&](const auto& entry) { return entry.first == name; });
    if (it == names_.end()) it = names_.insert(names_.end(), {name, {}});
    it->second.push_back(PStrToString(reference));
    ++count_;
  }

  // Told at the end of the import, so that a part does not go to the board
  // as a 14-pin stand-in without a word: how many, then one line a name.
  void Report() const {
    if (count_ == 0) return;
    ReportOrLogMessageC((std::to_string(count_) + (count_ == 1 ? " part" : " parts") +
                         " of the list got a placeholder footprint, which stands in until a "
                         "footprint replaces it.")
                            .c_str());
    for (const auto& [name, references] : names_) {
      const std::string head = name.empty() ? "No footprint is named for "
                                            : "No open library or library folder holds the footprint \"" + name + "\"" +
                                                  KeywordHint(name) + "; it was named for ";
      // The room is what the heading leaves of 255 characters, less one for the full stop. The
      // subtraction is unsigned, so the heading must stay shorter than 255; the cut footprint
      // names see to that.
      ReportOrLogMessageC((head + Listed(references, kMessageMax - head.size() - 1) + ".").c_str());
    }
  }

 private:
  static constexpr size_t kMessageMax = 255;

  // "VDIP 8" typed in one field: the keyword and its sizes are fields of
  // their own.
  static std::string KeywordHint(const std::string& name) {
    // For "VDIP 8" the text before the blank is looked up alone. The hint appears only when that
    // word is a known shape keyword; a library name that happens to hold a blank gets none.
    const size_t blank = name.find(' ');
    if (blank == std::string::npos) return "";
    Str255 word;
    StringToPStr(name.substr(0, blank), word);
    if (ShapeKindByName(word) < 0) return "";
    return " (a footprint generator's sizes go in the fields after \"" + name.substr(0, blank) + "\")";
  }

  // The references, as many as fit, then how many more.
  static std::string Listed(const std::vector<std::string>& references, size_t room) {
    std::string out;
    for (size_t k = 0; k < references.size(); ++k) {
      const std::string next = (k ? ", " : "") + references[k];
      const std::string rest = " and " + std::to_string(references.size() - k) + " more";
      const bool last = k + 1 == references.size();
      // Each reference is taken only if the "and N more" tail would still fit after it, except the
      // last, which needs no tail. As the tail never grows, it still fits when a later reference
      // does not. With five references and room for three, the text ends in " and 2 more".
      if (out.size() + next.size() + (last ? 0 : rest.size()) > room) return out + rest;
      out += next;
    }
    return out;
  }

  std::vector<std::pair<std::string, std::vector<std::string>>> names_;
  int32_t count_ = 0;
};

}  // namespace

bool ChoosePartsListFile(FSSpec* spec) {
  return ChooseListFile("Select Parts List File", "Parts Files", {FourCC("PRT "), FourCC("PART")}, kPartsListLocation,
                        spec);
}

bool ImportPartsList(int32_t* objectCount) {
  FSSpec spec{};
  // Cancelling the dialog returns before objectCount is touched.
  if (!ChoosePartsListFile(&spec)) return false;
  return ImportPartsListFile(&spec, objectCount);
}

bool ImportPartsListFile(const FSSpec* spec, int32_t* objectCount) {
  return ReadListFile(spec, [&](ImportFile* file) { return ReadPartsList(file, objectCount); });
}

// Takes the fields in their fixed order: name, reference, footprint, then three sizes, with one
// running position. It returns false only when the user declines a reference with reserved
// characters, and ReadPartsList then ends the whole import.
bool ReadPartsListLine(const ImportLine& line, PartsListLine* part) {
  int32_t at = 0;
  NextImportField(line, &at, 1, part->partName);
  UpperCaseField(part->partName);
  Str255 asRead;
  // The full field is kept before the cut, so that the message can show what the file really said.
  PStrCopy(asRead, part->partName);
  if (CutImportField(part->partName, kPartNameMax))
    ReportCut("A Footprint with the name -> " + Text(asRead) +
              " <- has been trimmed to 20 "
              "characters to allow processing to continue. Please correct Input file.");
  NextImportField(line, &at, 1, part->reference);
  PStrCopy(asRead, part->reference);
  if (CutImportField(part->reference, kReferenceMax))
    ReportCut("A Reference Designator " + Text(asRead) +
              " has been trimmed to 17 characters to "
              "permit Parts List processing to continue. Please correct Input file.");
  UpperCaseField(part->reference);
  if (HasReservedCharacter(part->reference) &&
      !ConfirmAlertText(Text(part->reference) + "  -- Reference designator contains reserved characters!! Do you wish "
                                                "to continue?",
                        "Continue", "NO"))
    return false;
  NextImportField(line, &at, 3, part->footprint);
  PStrCopy(asRead, part->footprint);
  if (CutImportField(part->footprint, kFootprintFieldMax))
    ReportCut("A footprint name [ " + Text(asRead) +
              " ] has been trimmed to 20 characters to "
              "permit Parts List processing to continue. Please correct Input file.");
  UpperCaseField(part->footprint);
  // Each size is kept both as text and as a number: the text goes into the part's description as
  // typed, the number to the size test and the placing.
  for (int k = 0; k < 3; ++k) {
    NextImportField(line, &at, 1, part->sizes[k]);
    part->p[k] = ImportFieldNumber(part->sizes[k]);
  }
  return true;
}

// Applies the same fallbacks as PlacePartsFromList, so it judges the sizes that will really be
// used. A default changed in one of the two must be changed in the other. The reason is written
// only when the caller passes a string for it.
bool PartSizesFit(int16_t kind, const int32_t p[3], std::string* why) {
  auto fail = [&](const std::string& what) {
    if (why) *why = what;
    return false;
  };
  switch (kind) {
    case kRoundPadKind:
      if (!Within(Or(p[0], 50, 1), 1, kMaxPadSize)) return fail("pad size " + std::to_string(p[0]));
      return true;
    case kDipVKind:
    case kDipHKind:
    case kSmDipVKind:
    case kSmDipHKind:
    case kSoicVKind:
    case kSoicHKind: {
      // The comparisons rely on the order of the kind constants: plain dual-in-line, then the 70
      // pitch kinds, then small outline.
      const int32_t pitch = kind <= kDipHKind ? 100 : kind <= kSmDipHKind ? 70 : 50;
      const int32_t spacing = Or(p[1], kind >= kSoicVKind ? 250 : 300, 1);
      // A dual-in-line part of 600 pins has 300 a side at 100, which is 30000 and just fits; 602
      // pins give 30100 and are refused.
      if (PinsPerSide(p[0]) * pitch > kMaxFootprintExtent) return fail("pin count " + std::to_string(p[0]));
      if (spacing > kMaxFootprintExtent) return fail("row spacing " + std::to_string(p[1]));
      return true;
    }
    case kDConnectorVKind:
    case kDConnectorHKind:
      if (!Within(Or(p[0], 9, 1), 1, 100)) return fail("pin count " + std::to_string(p[0]));
      return true;
    case kToPackageKind:
      if (!Within(Or(p[0], 3, 1), 1, 64)) return fail("lead count " + std::to_string(p[0]));
      return true;
    case kChipCarrierKind:
    case kFlatPackKind:
      if (!Within(Or(p[0], 1, 1), 1, 24)) return fail("package style " + std::to_string(p[0]));
      return true;
    case kEdgeConnectorHKind:
    case kEdgeConnectorVKind: {
      const int32_t pitch = Or(p[1], 100, 1), count = Or(p[0], 11, 1);
      // The product is taken in 64 bits, because two large numbers from the file could overflow 32
      // bits and pass as small. At the default pitch of 100, 300 contacts fit and 301 do not.
      if (int64_t(pitch) * count > kMaxFootprintExtent)
        return fail("contact count " + std::to_string(p[0]) + " at pitch " + std::to_string(p[1]));
      if (Or(p[2], 50, 1) > kMaxLineWidth) return fail("finger width " + std::to_string(p[2]));
      return true;
    }
    case kPadArrayKind: {
      const int32_t pitch = Or(p[1], 100, 1);
      // The pad is ten sevenths of the pitch. A pitch of 1400 gives a pad of 2000, the largest
      // allowed, and 1401 gives 2001 and is refused.
      if (pitch * 10 / 7 > kMaxPadSize) return fail("pitch " + std::to_string(p[1]));
      if (int64_t(pitch) * Or(p[0], 10, 1) > kMaxFootprintExtent ||
          int64_t(pitch) * Or(p[2], 10, 1) > kMaxFootprintExtent)
        return fail("array of " + std::to_string(p[0]) + " by " + std::to_string(p[2]));
      return true;
    }
    case kEuroConnectorKind:
      if (!Within(Or(p[0], 3, 1), 1, 3)) return fail("row count " + std::to_string(p[0]));
      return true;
    case kPadPairKind:
      if (!Within(Or(p[0], 50, 1), 1, kMaxPadSize)) return fail("pad size " + std::to_string(p[0]));
      // Only the upper end needs a test, since a negative spacing is replaced by 600 when the part
      // is placed.
      if (p[2] > kMaxFootprintExtent) return fail("pair spacing " + std::to_string(p[2]));
      return true;
    default:  // a placeholder for an empty or unknown footprint
      // Library names come here too. Whether the library search succeeds is not known yet, and if
      // it fails the placeholder is built with this pin count.
      if (PinsPerSide(p[0]) * 100 > kMaxFootprintExtent) return fail("pin count " + std::to_string(p[0]));
      return true;
  }
}

bool PlacePartsFromList(const unsigned char* partName, const unsigned char* reference, const unsigned char* description,
                        const unsigned char* shapeField, int32_t p1, int32_t p2, int32_t p3) {
  return PlacePartsFromList(partName, reference, description, shapeField, p1, p2, p3, nullptr);
}

// Works on the current design and returns true only when a new object has joined it. stoodIn, when
// given, tells whether a placeholder was used instead of the footprint asked for.
bool PlacePartsFromList(const unsigned char* partName, const unsigned char* reference, const unsigned char* description,
                        const unsigned char* shapeField, int32_t p1, int32_t p2, int32_t p3, bool* stoodIn) {
  if (stoodIn) *stoodIn = false;
  DesignRecord* g = gCurrentDesign;
  if (!g) return false;
  // A positive kind names a generator, -2 goes straight to a placeholder, and the other values
  // make the field a library footprint's name.
  const int16_t kind = ShapeKindByName(shapeField);
  const Handle tailBefore = LastObject(g);
  // Texts added after this one belong to the part being made; LabelImportedPart starts its search
  // here.
  TextRecord* const textTail = g->textListTail;
  const int32_t ring = g->minimumAnnularRing;
  bool made = false, placeholder = false;
  {
    // The settings return when this block closes, after the footprint is made and before it is
    // labelled. Leaving through an early return would restore them as well.
    GeneratorSettingsScope scope(g);
    // A fixed starting point for each part, so that the user's present menu choices do not shape
    // footprints whose case below leaves these settings alone.
    ViewState(g)->paletteSubValue = kRoundPadKind;
    gIcPadSpace = 100;
    gSurfaceMountTool = 0;
    gToCustom = 0;
    Point extent{0, 0};
    bool dragged = false;
    switch (kind) {
      case kRoundPadKind:
        gPadSize = int16_t(Or(p1, 50, 1));
        gHoleSize = ClampHole(gPadSize, Or(p2, 0, 0), ring);
        break;
      case kDipVKind:
      case kDipHKind:
      case kSmDipVKind:
      case kSmDipHKind:
        gHoleSize = 35;
        gPadSize = gIcPadWidth = 50;
        gIcPadSpace = kind >= kSmDipVKind ? 70 : 100;
        gIcRowSpacing = int16_t(Or(p2, 300, 1));
        // A part with 14 pins gets 7 a side, and so does one with no pin count.
        gIcPinsPerSide = int16_t(PinsPerSide(p1));
        break;
      case kSoicVKind:
      case kSoicHKind:
        // The list's pads are 27 square at a pitch of 50. The pitch goes to
        // the small-outline pitch only: a 50 ICs pitch would make a
        // surface-mount dual-in-line of the ICs menu's 50 x 100 pads, four a
        // side touching.
        gHoleSize = 0;
        gSoicPadWidth = gSoicPadLength = gSmtPadWidth = gSmtPadLength = 27;
        gSoicPadSpace = 50;
        gIcRowSpacing = gSoicRowSpacing = int16_t(Or(p2, 250, 1));
        gIcPinsPerSide = gSoicPinsPerSide = int16_t(PinsPerSide(p1));
        ViewState(g)->paletteSubValue = kind == kSoicVKind ? kRectPadHKind : kRectPadVKind;
        gSurfaceMountTool = 1;
        break;
      case kDConnectorVKind:
      case kDConnectorHKind:
        gPadSize = 55;
        gConnectorPins = int16_t(Or(p1, 9, 1));
        gHoleSize = ClampHole(55, Or(p2, 0, 0), ring);
        break;
      case kToPackageKind:
        gPadSize = 55;
        gToLeadCount = int16_t(Or(p1, 3, 1));
        gHoleSize = ClampHole(55, Or(p2, 0, 0), ring);
        break;
      case kChipCarrierKind:
      case kFlatPackKind:
        gChipCarrierStyle = int16_t(Or(p1, 1, 1));
        break;
      case kEdgeConnectorHKind:
      case kEdgeConnectorVKind: {
        // The connector is drawn as if dragged with the tool: the grid step serves as the contact
        // pitch and the line width as the finger width. Both belong to the design, and the scope
        // puts them back.
        g->placeGridStep = Or(p2, 100, 1);
        g->toolLineWidth = Or(p3, 50, 1);
        const int32_t count = Or(p1, 11, 1);
        // The extent uses the pitch in force, so that a missing pitch still
        // gives a connector rather than an improper dimension.
        const int32_t length = g->placeGridStep * count;
        extent = kind == kEdgeConnectorHKind ? Point{int16_t(length), 500} : Point{500, int16_t(length)};
        dragged = true;
        break;
      }
      case kPadArrayKind: {
        g->placeGridStep = Or(p2, 100, 1);
        // The default pitch of 100 gives a pad of 142, as the division drops the fraction.
        gPadSize = int16_t(g->placeGridStep * 10 / 7);
        gHoleSize = ClampHole(gPadSize, 35, ring);
        const int32_t columns = Or(p1, 10, 1), rows = Or(p3, 10, 1);
        // Point takes the vertical value first, so the rows set the height and the columns the
        // width. Ten by ten at a pitch of 100 makes an extent of 1000 by 1000.
        extent = Point{int16_t(g->placeGridStep * rows), int16_t(g->placeGridStep * columns)};
        dragged = true;
        break;
      }
      case kEuroConnectorKind:
        gPadSize = 60;
        gHoleSize = ClampHole(60, 35, ring);
        gEuroStyle = int16_t(Or(p1, 3, 1));
        break;
      case kPadPairKind:
        gPadSize = int16_t(Or(p1, 50, 1));
        gHoleSize = ClampHole(gPadSize, Or(p2, 35, 0), ring);
        gPadPairSpace = int16_t(Or(p3, 600, 0));
        break;
      default:
        break;
    }
    // Through-hole pads go on the common pad layer (both copper sides);
    // surface-mount pads only on the top pads, or a fabricator would find
    // them on the bottom too.
    const bool surfaceMount =
        kind == kSoicVKind || kind == kSoicHKind || kind == kChipCarrierKind || kind == kFlatPackKind;
    DrawFields(g)->currentLayer = surfaceMount ? TopPadsLayer(g) : kCommonPadsLayer;
    ToolMode(g) = kToolCreate;
    Point origin{0, 0};
    if (kind > 0) {
      ToolElementKind(g) = kind;
      made = CreateByTool(&origin, &extent, kDesignWindowKind, false, false, dragged, true);
    } else if (kind == -2) {
      // This placeholder takes the pin count, row spacing and pad width from the ICs settings as
      // they stand; only the pad spacing was fixed above.
      ToolElementKind(g) = kPlaceholderFootprintKind;
      DrillPlaceholder(g, ring);
      made = CreateByTool(&origin, &extent, kDesignWindowKind, false, false, false, true);
      placeholder = true;
      if (stoodIn) *stoodIn = true;
    } else {
      Str255 name;
      PStrCopy(name, shapeField);
      if (name[0] >= 3 && name[1] == '\\' && name[2] == 'F' && name[3] == '.') {
        // The length is reduced first because memmove uses it as the count of characters left. The
        // ranges overlap, hence memmove and not memcpy.
        name[0] = uint8_t(name[0] - 3);
        std::memmove(name + 1, name + 4, name[0]);
      }
      // A search that reports success but leaves the object tail where it was has placed nothing,
      // and is treated like a footprint that was not found.
      made = FindFootprintInLibraries(name, true, false, origin) && LastObject(g) != tailBefore;
      if (!made) {
        if (stoodIn) *stoodIn = true;
        gHoleSize = 0;  // no hole of its own: the placeholder's (DrillPlaceholder)
        gPadSize = gIcPadWidth = 50;
        gIcRowSpacing = 150;
        gIcPinsPerSide = int16_t(PinsPerSide(p1));
        DrillPlaceholder(g, ring);
        ToolElementKind(g) = kPlaceholderFootprintKind;
        made = CreateByTool(&origin, &extent, kDesignWindowKind, false, false, false, true);
      }
      placeholder = true;
    }
  }
  Handle object = LastObject(g);
  // Comparing with the old tail keeps a failed creation from relabelling the part before it.
  if (!made || !object || object == tailBefore) return false;
  if (placeholder) BitSet(HandleAs<DesignObject>(object)->flags, 3);
  LabelImportedPart(textTail, object, reference, partName);
  // The object's footprint entry gets the description, which is the shape field with its sizes,
  // and not the bare shape name.
  InternNameEntry(description, &HandleAs<DesignObject>(object)->footprint, g->labelPool);
  AssignMasterReference(object, &g->masterReferenceSerial);
  return true;
}

// Reuses the reference and name texts that came with the footprint, or makes new ones. textTail is
// the last text from before the part was made; null means the list was empty then, and the search
// starts at its head.
void LabelImportedPart(TextRecord* textTail, Handle object, const unsigned char* reference,
                       const unsigned char* partName) {
  DesignRecord* g = gCurrentDesign;
  if (!g || !object) return;
  Str255 ref, name;
  PStrCopy(ref, reference);
  PStrCopy(name, partName);
  if (ref[0] == 0) CToPStr("?Ref", ref);
  if (name[0] == 0) CToPStr("?Name", name);
  // The name is held to the reference's length limit here, although the list's own cut allows it
  // more characters.
  CutImportField(name, kReferenceMax);
  const int16_t number = HandleAs<DesignObject>(object)->number;
  TextRecord* refText = nullptr;
  TextRecord* nameText = nullptr;
  for (TextRecord* t = textTail ? textTail->next : g->textListHead; t; t = t->next) {
    if (t->stored.objectIndex != number) continue;
    // The first match wins, and texts that are node attributes are passed over, so that a pin's
    // text is not overwritten with the part's reference.
    if (!refText && t->stored.pinNode == kTextRefDes && !TextFlag(t, kTextNodeAttrib)) refText = t;
    if (!nameText && t->stored.pinNode == kTextObjectName) nameText = t;
  }
  // Without a defaults record the reference shows and the name is hidden.
  const bool refVisible = !gDesignDefaults || gDesignDefaults->refLabelsVisible != 0;
  const bool nameVisible = gDesignDefaults && gDesignDefaults->nameLabelsVisible != 0;
  const int16_t layer = FindLayerSlot(g->layerAttributes, 1, 1);
  auto label = [&](TextRecord* text, int16_t kind, const unsigned char* string, bool visible, bool below) {
    const bool fresh = text == nullptr;
    Point keep{0, 0};
    if (fresh) {
      text = NewTextRecord(&g->textListHead, &g->textListTail);
      // During an import this failure lands in the frame armed by ReadPartsList, which reports it
      // and still restores the labelling option.
      if (!text) RaiseFailure(kErrNoMemory);
      text->stored.layer = layer;
      text->stored.pinNode = kind;
    } else {
      // The corner must be noted before the new string is placed, since it is where the text is
      // moved back to afterwards. A footprint's own label position thus survives the change of
      // wording.
      keep = Point{text->stored.bounds.top, text->stored.bounds.left};
    }
    SetTextFlag(text, kTextNotVisible, !visible);
    InternTextString(string, text, g->labelPool);
    PlaceAttributeTextOfObject(text, g->labelPool, number);
    const Rect device = HandleAs<DesignObject>(object)->bounds;
    Rect& b = text->stored.bounds;
    if (!fresh) {
      OffsetRect(&b, int16_t(keep.h - b.left), int16_t(keep.v - b.top));
    } else if (below) {
      OffsetRect(&b, int16_t(device.left + 10 - b.left), int16_t(device.bottom + 25 - b.top));
    } else {
      // Puts the text's bottom edge 25 above the device. With the device's top at 200 and a text
      // 40 high, the text runs from 135 to 175.
      OffsetRect(&b, int16_t(device.left + 10 - b.left), int16_t(device.top - 25 - (b.bottom - b.top) - b.top));
    }
    // Layers count from 1 and bits from 0, so layer 1 sets bit 0. A layer outside 1 to 32 has no
    // bit in the set and is left out.
    if (text->stored.layer >= 1 && text->stored.layer <= 32) BitSet(g->textLayerSet, text->stored.layer - 1);
  };
  label(refText, kTextRefDes, ref, refVisible, false);
  label(nameText, kTextObjectName, name, nameVisible, true);
  InternNameEntry(name, &HandleAs<DesignObject>(object)->name, g->labelPool);
  InternNameEntry(ref, &HandleAs<DesignObject>(object)->refDes, g->labelPool);
}

// Looks first in the libraries open on the two external channels, then in the library folders, and
// takes the first match. Failure at any stage, an empty name included, ends in the beep and false,
// except that a match on an open channel returns the result of placing it directly.
bool FindFootprintInLibraries(const unsigned char* name, bool place, bool partial, Point at) {
  Str255 wanted;
  PStrCopy(wanted, name);
  UpperCaseName(wanted);
  const std::string text = PStrToString(wanted);
  if (!text.empty()) {
    for (int16_t channel : {kChannelExternal1, kChannelExternal2}) {
      const LibraryChannel* c = ChannelRecord(channel);
      if (!c || !c->fileRef) continue;
      for (const PlbEntry* e = c->directoryHead; e; e = e->next)
        if (EntryMatches(e, text, partial)) return PlaceChannelEntry(channel, e->ordinal, place, at);
    }
    int16_t folder = 0, item = 0;
    uint16_t ordinal = 0;
    Str255 found;
    PStrCopy(found, wanted);
    FindFootprintInFolders(found, 0, true, partial, &folder, &item, &ordinal);
    // An item of 0 means the folders hold no such footprint.
    if (item != 0) {
      SelectFolderLibrary(&gFootprintFolders, folder);
      FSSpec spec{};
      if (FolderLibraryPath(&gFootprintFolders, item, &spec)) {
        // The library found is opened with the first external channel current, and its entry is
        // then selected on that same channel.
        if (gLibraryChannelIndex != kChannelExternal1) SwitchLibraryChannel(kChannelExternal1);
        if (OpenFootprintLibrary(&spec)) {
          SaveLibraryChannelBuffer();
          return PlaceChannelEntry(kChannelExternal1, int16_t(ordinal), place, at);
        }
      }
    }
  }
  ImportBeep();
  return false;
}

// Returns true only when the header was accepted and reading ended without an error, a stop or a
// refusal. Parts made before such an end stay on the board.
bool ReadPartsList(ImportFile* file, int32_t* objectCount) {
  DesignRecord* g = gCurrentDesign;
  if (!g) return false;
  if (objectCount) *objectCount = CountObjects(g);
  FocusDesignWindow();
  uint8_t savedAutoLabels = 0;
  // Automatic reference labelling is switched off for the run, because the references come from
  // the list. The old value is put back after the failure frame, so it returns on each way out of
  // the loop.
  if (gDesignDefaults) std::swap(savedAutoLabels, gDesignDefaults->autoRefLabeling);
  MarkDesignChanged();
  ResetReportOrLog();
  // Every part interns its names and texts into the design's pool.
  StringPoolIndexing indexing;
  bool header = true, finished = false;
  ListSource source;
  ImportLine line;
  Placeholders placeholders;
  // A return inside this function leaves only the frame, so the reports and restoring steps after
  // it still run. finished stays false unless its last line is reached.
  const int32_t code = ArmFailureFrame([&] {
    ImportProgress progress("parts list");
    while (ReadImportLine(&line, file, kImportLineEnd)) {
      IdleSpinCursor();
      if (progress.Stopped(*file)) {
        ReportOrLogMessageC(OnImportLine(file->lineNumber,
                                         "the import was stopped (Escape); the parts before "
                                         "this line have been made, this line and the rest "
                                         "have not.")
                                .c_str());
        return;
      }
      int32_t at = 0;
      Str255 first;
      NextImportField(line, &at, 1, first);
      UpperCaseField(first);
      // Lines that begin with one of these marks are skipped, before the header as well as after
      // it.
      if (first[0] > 0 && (first[1] == '<' || first[1] == '>' || first[1] == '#')) continue;
      if (header) {
        // The field is in capitals by now, so the header is accepted in either case.
        if (PStrToString(first) != "PART LIST") {
          ShowListErrorAlert(file, 4, "PART LIST");
          return;
        }
        ReadListHeader(line, at, &source);
        const bool hasNets = g->netStore && CountElements(g->netStore) > 1;
        if (!ConfirmListSource(source, hasNets, false)) return;
        header = false;
        continue;
      }
      // The end line, as net lists have it; past it nothing is read.
      if (PStrToString(first) == "/END.") {
        Str255 reference;
        NextImportField(line, &at, 1, reference);
        // The end mark counts only when no reference follows it; a part that is itself named
        // "/END." and has a reference is read as a part.
        if (reference[0] == 0) break;
      }
      PartsListLine part;
      if (!ReadPartsListLine(line, &part)) return;
      const int16_t kind = ShapeKindByName(part.footprint);
      std::string why;
      // Must come before the placing, which casts the sizes to 16 bits. A part that fails is
      // reported and left out, and the list goes on with the next line.
      if (!PartSizesFit(kind, part.p, &why)) {
        ReportOrLogMessageC(OnImportLine(file->lineNumber, "the part " + Text(part.reference) + " asks for a " + why +
                                                               " that does not fit on the board; it has "
                                                               "not been made.")
                                .c_str());
        continue;
      }
      Str255 description;
      PStrCopy(description, part.footprint);
      // Joins the footprint and its sizes with tabs. VDIP with 14, 300 and an empty third field
      // gives "VDIP", tab, "14", tab, "300", tab. A size that would carry the string past 255
      // characters, the limit of its length byte, is left out.
      for (const Str255& s : part.sizes) {
        PStrCatC(description, "\t");
        if (description[0] + s[0] <= 255) PStrCat(description, s);
      }
      bool placeholder = false;
      if (PlacePartsFromList(part.partName, part.reference, description, part.footprint, part.p[0], part.p[1],
                             part.p[2], &placeholder)) {
        // Success means the part just made is the list's tail, so the tail can be used without a
        // null test.
        BitSet(HandleAs<DesignObject>(g->objectListTail)->flags, 9);
        if (placeholder) placeholders.Add(part.footprint, part.reference);
      } else if (DesignObjectNumbersFull(g)) {
        // Object numbers are 16-bit: the rest of the list cannot be made, and
        // the user must hear so rather than find parts missing later.
        ReportOrLogMessageC(OnImportLine(file->lineNumber,
                                         "the design holds no more parts (at most 32767 "
                                         "objects); " +
                                             Text(part.reference) + " and the parts after it have not been made.")
                                .c_str());
        break;
      }
      // Checked after each part, since each may add texts and move the counter on.
      if (ViewState(g)->textSerialCounter > kTextSerialLimit) OptimizeTextRecords(kDesignWindowKind);
    }
    // The loop also ends when reading fails, so the error is tested here to keep a broken file
    // from passing as a finished list.
    if (file->error != noErr) {
      ReportImportReadError(file);
      return;
    }
    // A file that ended before any header line is not a finished import.
    finished = !header;
  });
  if (code != 0) ReportOSError(OSErr(code));
  // Also told after a stop or a failure, as the placeholders made until then remain on the board.
  placeholders.Report();
  if (gDesignDefaults) gDesignDefaults->autoRefLabeling = savedAutoLabels;
  // The list's source is recorded only for a completed import.
  if (finished) StoreListSource(source);
  ToolMode(g) = 0;
  SetAppCursor(kArrowCursor);
  ResetReportOrLog();
  return finished;
}
