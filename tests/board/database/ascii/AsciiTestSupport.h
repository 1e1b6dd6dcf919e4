// What the tests of the ASCII board database share: design creation through
// the database's hooks without the shell (bare designs of DesignFixture.h), a
// fixed time stamp, writing a design into a string, and a dump of everything
// the format carries in a form that does not depend on slot numbers or pool
// offsets, so that two designs compare as text.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "board/database/ascii/AsciiDatabase.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/exports/TextExport.h"
#include "board/database/files/DesignFile.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/BoardPredicates.h"
#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignServices.h"
#include "board/database/records/ShellHooks.h"
#include "board/database/records/TextRecord.h"
#include "kit/BitStrings.h"
#include "kit/ElementArray.h"
#include "kit/StringPool.h"
#include "kit/TextStyle.h"
#include "platform/core/Files.h"
#include "platform/core/Strings.h"
#include "platform/testing/Testing.h"
#include "tests/board/support/DesignFixture.h"

namespace ascii_test {

// The creation line of the text holds the stamp, so a running clock could make two writings of one
// design differ. AsciiWriterTest.cpp expects this very string in the second line.
constexpr const char* kStamp = "2024-03-07 @ 09:05";

inline void FixedStamp(unsigned char* text) { CToPStr(kStamp, text); }

// Designs made by the import are bare designs, current when made.
inline void InstallBareDesignHooks() {
  // Without the shell the hook has to supply the design and make it current itself; Import in
  // AsciiRoundTripTest.cpp picks it up from gCurrentDesign. A null name leaves the bare design's
  // own name alone.
  gDatabaseHooks.shell.newDesignRecord = [](ConstStringPtr name) {
    DesignRecord* g = design_fixture::MakeBareDesign();
    if (name) CopyNameMax17(name, g->name);
    gCurrentDesign = g;
    return g;
  };
  // Must stay the counterpart of MakeBareDesign, which makes the designs that the hook above hands
  // out.
  gDatabaseHooks.shell.disposeDesign = design_fixture::FreeBareDesign;
  gDatabaseHooks.shell.formatTimeStamp = FixedStamp;
}

// The whole ASCII text of a design at a level, written into a file of the
// folder; *complete tells whether WriteBoardAscii succeeded.
inline std::string WriteToString(DesignRecord* g, int16_t level, const testing_platform::ScratchFolder& folder,
                                 bool* complete = nullptr) {
  FSSpec spec;
  FSMakeFSSpecFromPath(folder.File("out.asc"), &spec);
  // An earlier call in the same folder leaves out.asc behind, and FSpCreate has to start without
  // it. The result is ignored, since on the first call there is nothing to delete.
  FSpDelete(&spec);
  EXPECT_EQ(FSpCreate(&spec, kAsciiFileCreator, kAsciiFileType, 0), noErr);
  int16_t file = 0;
  EXPECT_EQ(FSpOpenDF(&spec, fsRdWrPerm, &file), noErr);
  // Has to come before WriteBoardAscii, whose output goes to the file named here. The budget of
  // 2^40 bytes is far above the size of a test's text, so no line is skipped for want of room.
  BeginTextExport(file, int64_t(1) << 40);
  bool ok = WriteBoardAscii(g, level);
  if (complete) *complete = ok;
  // Closed before the file is read back, so that the whole text is in it.
  FSClose(file);
  return testing_platform::ReadWholeFile(folder.File("out.asc"));
}

// The design saved as board.QBD in the folder and opened again: the design
// read back (current), or nullptr when the save or the opening failed.
inline DesignRecord* SavedAndOpenedAgain(DesignRecord* g, const testing_platform::ScratchFolder& folder) {
  FSSpec spec;
  if (FSMakeFSSpecFromPath(folder.File("board.QBD"), &spec) != noErr || !SaveDesignFile(g, &spec)) return nullptr;
  // If gCurrentDesign is still g, the caller would end up comparing the design with itself, so
  // this counts as a failure. Freeing the design returned is left to the caller.
  if (OpenDesignFileChecked(&spec) != noErr || gCurrentDesign == g) return nullptr;
  return gCurrentDesign;
}

inline std::string Name(const NameEntry& entry, StringPool pool) {
  Str255 s;
  GetNameEntryPString(entry, pool, s);
  return PStrToString(s);
}

// Lists the numbers of the set bits, each followed by a dot, counting from the top bit of the
// first byte: 0xA0 gives "0.2.". An empty set gives "-", so it stays visible in the dump.
inline std::string Bits(const uint8_t* bytes, int32_t count) {
  std::string out;
  for (int32_t n = 0; n < count; ++n)
    if (BitTst(bytes, n)) out += std::to_string(n) + ".";
  return out.empty() ? "-" : out;
}

// The vertical value comes first, as in the record; the ASCII text has the horizontal one first.
inline std::string R(const Rect& r) {
  return "(" + std::to_string(r.top) + "," + std::to_string(r.left) + "," + std::to_string(r.bottom) + "," +
         std::to_string(r.right) + ")";
}
inline std::string P(Point p) { return "(" + std::to_string(p.v) + "," + std::to_string(p.h) + ")"; }

// The element's net and tie are left out, since they are slot numbers that may differ between
// equal designs; Dump adds them by name through pinRef.
inline std::string Element(const DesignElement& e) {
  std::ostringstream out;
  out << e.param[0] << "/" << e.param[1] << "/" << e.param[2] << "/" << e.param[3] << " pin " << e.pinIndex << " flags "
      << Bits(e.flags, 16) << " kind " << e.kind << " layer " << e.layer << " at " << P(e.point) << " " << R(e.bounds);
  return out.str();
}

// NextUsedElement moves index on from 0 to the next used slot, so free slots are left out and the
// numbers rise, which Compact relies on. A null array gives an empty list.
inline std::vector<int32_t> Slots(ElementArray array) {
  std::vector<int32_t> out;
  int32_t index = 0;
  while (array && NextUsedElement(array, &index, nullptr)) out.push_back(index);
  return out;
}

// Everything the ASCII format carries, by position and name rather than by
// slot and pool offset. withSettings adds what only Robust writes; withObjectIndices
// the three run-time numbers of objects that the design file does not keep.
inline std::string Dump(DesignRecord* g, bool withSettings = true, bool withObjectIndices = true) {
  std::ostringstream out;
  StringPool pool = g->labelPool;
  out << "serial " << g->designSerial << " docversion " << g->docVersion << " index " << g->masterReferenceSerial
      << "\n";
  if (withSettings) {
    out << "frame " << R(g->windowFrame) << " line " << g->toolLineWidth << " flags " << int(g->snapToGridFlag)
        << int(g->gridShown) << int(g->rulersShown) << int(g->usePlaceGrid) << int(g->vectorFont)
        << int(g->windowSettings.gridStyle) << " grids " << g->trackGridStep << "/" << g->placeGridStep << " plot "
        << P(g->plotOrigin) << g->plotCompensation[0] << "/" << g->plotCompensation[1] << " via " << g->defaultViaOD
        << "/" << g->defaultViaID << " gap " << g->padGap << "\n";
    out << "menu";
    const auto* menu = reinterpret_cast<const int32_t*>(reinterpret_cast<const uint8_t*>(&g->windowSettings) + 2);
    for (int i = 0; i < 33; ++i) out << " " << menu[i];
    const PrintSettings& p = g->printSettings;
    out << "\nprint " << p.scale << " " << p.printerType << " " << P(p.origin) << " " << int(p.mirror) << " "
        << p.printMode << " " << p.sheetType << " " << p.hSize << " " << p.vSize << "\n";
    out << "view " << P(g->viewOrigin) << " " << g->viewScale << " ring " << g->minimumAnnularRing << " vialayer "
        << g->defaultViaLayer << " sets " << Bits(g->textLayerSet, 32) << " " << Bits(g->objectLayerSet, 32) << " "
        << Bits(g->netLayerSet, 32) << " " << Bits(g->visibleLayers, 32) << " " << Bits(g->visibleLayers2, 32)
        << " mode " << g->drawLayersMode << " datums " << int(g->datumsShown) << P(g->datums[0]) << P(g->datums[1])
        << P(g->datums[2]) << "\n";
    out << "defaults " << g->defaultDrillLayer << " " << g->defaultOutlineLayer << " " << g->defaultPowerMaskLayer
        << " " << g->defaultSolderMaskLayer << " " << g->drillSymbolMode << " " << g->drillSymbolSizeLimit << " "
        << int(g->hideThermalRats) << int(g->showPrintDialogs) << int(g->showPlotDialogs) << int(g->singleTextPassPlot)
        << "\n";
    const LayerDisplaySettings& d = g->layerDisplayTable;
    out << "display " << d.displayMode << " " << d.gridColour << " " << d.colourBackground << " " << d.bwBackground
        << "\n";
    for (int n = 1; n <= 32; ++n)
      for (int mode : {0, 2}) {
        const LayerDrawStyle& s = d.entries[n].modes[mode];
        out << " " << s.colour << "/" << s.backColour << "/" << s.patternId << "/" << s.pattern;
      }
    out << "\n";
  }
  // Bit 0 is the on switch and bits 1 to 32 are the layers, hence 33 bits. The loop ends at tool
  // 30, so a difference in tools 31 and 32 does not show.
  for (int n = 1; n <= 30; ++n)
    out << "fab " << n << " " << Bits(g->fabTools[n - 1].bits, 33) << " " << Name(g->fabToolNames[n - 1], pool)
        << " chk " << Bits(g->checkTools[n - 1].bits, 33) << " " << Name(g->checkToolNames[n - 1], pool) << "\n";
  for (int n = 1; n <= 32; ++n)
    out << "layer " << n << " " << g->layerAttributes[n - 1] << " " << Name(g->dataLayerNames[n - 1], pool) << "\n";
  out << "route " << Bits(g->allowedTraceLayers, 32) << " stacks " << g->viaStackMarker << " " << g->viaStackCount
      << "\n";
  // The second bound stops the loop after 16 stacks whatever count the design carries. A slot
  // whose kind is 0 is empty and left out.
  for (int s = 0; s < g->viaStackCount && s < 16; ++s) {
    out << "stack " << s << " " << R(g->viaStackRects[s]) << "\n";
    for (int l = 0; l < 32; ++l)
      if (g->viaStacks[s][l].kind) out << "  " << l << " " << Element(g->viaStacks[s][l]) << "\n";
  }

  // Nets by position, ties by position within their net.
  std::map<int32_t, std::string> netName;
  // Gives ties their position within the net: slots 1, 3 and 4 become 1, 2 and 3. The map has to
  // be complete before the objects are printed, because their elements refer to ties of nets that
  // come later in the output.
  std::map<std::pair<int32_t, int32_t>, int32_t> tieOrdinal;
  for (int32_t n : Slots(g->netStore)) {
    NetRecord* net = GetNet(g->netStore, n);
    netName[n] = std::string(reinterpret_cast<char*>(net->name + 1), net->name[0]);
    int32_t k = 0;
    for (int32_t t : Slots(net->ties)) tieOrdinal[{n, t}] = ++k;
  }
  // Turns a pair of slot numbers into a form such as "GND#2". Two zeros mean no connection. A
  // reference to a tie that does not exist is printed as BAD with its raw numbers, so it shows in
  // the comparison instead of being passed over.
  auto pinRef = [&](int32_t net, int32_t tie) -> std::string {
    if (!net && !tie) return "none";
    auto it = tieOrdinal.find({net, tie});
    return it == tieOrdinal.end() ? "BAD " + std::to_string(net) + "/" + std::to_string(tie)
                                  : netName[net] + "#" + std::to_string(it->second);
  };
  // Handles differ between two designs in memory, so ties name their object by its number; a tie
  // whose object is not in the list gets "-".
  std::map<Handle, int16_t> objectNumber;
  int32_t k = 0;
  for (Handle h = g->objectListHead; h; h = HandleAs<DesignObject>(h)->next) {
    auto* o = HandleAs<DesignObject>(h);
    objectNumber[h] = o->number;
    out << "object " << ++k << " number " << o->number << " flags " << Bits(o->flags, 16) << " " << R(o->bounds)
        << " layers " << Bits(o->layers, 32) << " datum " << P(o->datum) << " " << Name(o->name, pool) << "|"
        << Name(o->refDes, pool) << "|" << Name(o->footprint, pool);
    if (withObjectIndices) out << " abs " << o->absoluteIndex << " tmp " << o->tempIndex;
    if (withSettings) out << " group " << o->group << " class " << o->classId;
    if (withSettings && withObjectIndices) out << " clip " << o->clipReference;
    out << "\n  serials";
    ElementArray table = g->masterReferenceTable;
    // The record gives an offset and a length in bytes into the pair data shared by the whole
    // table. Two pairs of 32-bit numbers take 16 bytes, so 16 / 4 = 4 numbers are printed. An
    // object without an entry prints an empty list.
    if (o->serialIndex > 0 && ElementPointer(table, o->serialIndex)) {
      MasterReference record;
      std::memcpy(&record, ElementPointer(table, o->serialIndex), sizeof record);
      const auto* pairs = reinterpret_cast<const uint32_t*>(HandleData(MasterReferencePairData(table)) + record.offset);
      for (int q = 0; q < record.length / 4; ++q) out << " " << pairs[q];
    }
    out << "\n";
    for (int e = 0; e < o->elementCount; ++e) {
      const DesignElement& el = HandleAs<DesignElement>(o->elements)[e];
      out << "  " << Element(el) << " -> " << pinRef(el.net, el.tie) << "\n";
    }
  }
  for (int32_t n : Slots(g->netStore)) {
    NetRecord* net = GetNet(g->netStore, n);
    out << "net " << netName[n] << " abs " << net->absoluteIndex << " layers " << Bits(net->layers, 32);
    if (withSettings)
      out << " flags " << Bits(net->flags, 16) << " " << R(net->bounds) << " priority " << net->priority;
    out << "\n";
    for (int32_t t : Slots(net->ties)) {
      TieRecord* tie = GetNetTie(t, net);
      auto obj = objectNumber.find(Handle(tie->object));
      // int64_t gives the unsigned reference and the -1 for "not compared" one common type, so -1
      // cannot be mistaken for a stored value.
      out << "  tie " << tieOrdinal[{n, t}] << " kind " << tie->kind << " stack " << tie->viaStack << " at "
          << P(tie->point) << " links " << Bits(tie->linkLayers, 64) << " via " << Bits(tie->viaFlags, 32) << " count "
          << tie->connectionCount << " tmp " << (withSettings ? int64_t(tie->tempReference) : -1) << " object "
          << (obj != objectNumber.end() ? std::to_string(obj->second) : "-") << "/" << tie->element << " tabs "
          << Bits(tie->thermalTabs, 16) << "\n";
    }
    for (int32_t l : Slots(net->links)) {
      LinkRecord* link = GetNetLink(l, net);
      out << "  link " << pinRef(n, int32_t(link->startTie)) << " " << P(link->startPoint) << " " << link->start.width
          << "/" << link->start.layer << " -> " << pinRef(n, int32_t(link->endTie)) << " " << P(link->endPoint) << " "
          << link->end.width << "/" << link->end.layer << "/" << link->end.flags;
      // The start's flags, the bounds and the reference are in the text at Robust alone, so a
      // design read from another level may hold other values here.
      if (withSettings)
        out << " start flags " << link->start.flags << " angles " << link->startAngle << "/" << link->endAngle << " "
            << R(link->bounds) << " tmp " << link->tempReference;
      out << "\n";
      for (int c = 0; c < link->cornerCount; ++c) {
        const TrackCorner& corner = HandleAs<TrackCorner>(link->corners)[c];
        out << "    " << P(corner.point) << " " << corner.track.width << "/" << corner.track.layer << "/"
            << corner.track.flags << "\n";
      }
    }
  }
  for (TextRecord* t = g->textListHead; t; t = t->next) {
    Str255 s;
    GetTextString(t, pool, s);
    // A text without a style prints an empty font name and -1 for size and face.
    char font[256] = "";
    TextStyle* style = TextStyleOf(t);
    if (style) GetTextStyleFontName(style, font);
    const StoredTextRecord& st = t->stored;
    out << "text \"" << PStrToString(s) << "\" " << R(st.bounds) << " node " << st.pinNode << " flags "
        << Bits(st.flags, 16) << " object " << st.objectIndex << " layer " << st.layer << " width "
        << st.vectorLineWidth << " style " << font << "/" << (style ? style->size : -1) << "/"
        << (style ? style->face : -1) << "\n";
  }
  return out.str();
}

// The text without what a reader drops: the statistics block and the raw
// bytes of the label pool (whose offsets differ between designs holding the
// same strings).
inline std::string WithoutReadOnlyParts(std::string text) {
  size_t at = text.find("*LABELBUF ");
  if (at != std::string::npos) {
    size_t lineEnd = text.find("\r\n", at);
    // The keyword and its blank are 10 characters, and the byte count follows. The raw bytes may
    // hold line ends or something that looks like a keyword, so they are skipped by count and not
    // by searching: with n = 300 the text goes on 300 bytes after the CR LF.
    int32_t n = std::atoi(text.c_str() + at + 10);
    text = text.substr(0, at) + "*LABELBUF ...\r\n" + text.substr(lineEnd + 2 + size_t(n));
  }
  at = text.find("*STATS ");
  // Done after the pool bytes are cut out, so that they cannot be taken for this keyword.
  // *INDEXSERNUM itself stays. A text with neither part comes back unchanged.
  if (at != std::string::npos) text.erase(at, text.find("*INDEXSERNUM") - at);
  return text;
}

}  // namespace ascii_test
