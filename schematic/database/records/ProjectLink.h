// The open project as the rooms below the project database see it: what a
// sheet's texts, nets, buses, components, files and saves ask of the project
// their sheet belongs to. The project database hands its link down when it
// sets up an open project and takes it back when it closes the project
// (LinkOpenProject), so that outside a project there is no link and every
// question takes its "no project" answer.
//
//   if (const ProjectLink* project = OpenProjectLink(); project && sheet->projectSheetNumber > 0)
//     project->registerComponent(sheet, component);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Files.h"
#include "platform/core/Types.h"

struct SheetComponent;
struct SheetNet;
struct SheetRecord;

struct ProjectLink {
  // The number of sheets of the project, its file's name, and its prefixes
  // of designators and automatic net names (the net prefix length-prefixed).
  int32_t (*sheetCount)();
  std::string (*fileName)();
  std::string (*refDesPrefix)();
  const unsigned char* (*netPrefix)();
  // Sets, for every REFDES text of every loaded sheet of the project but
  // `except` (none: every one) and every package designator of the project,
  // the designator's number in the set; and the number of every automatic net
  // name of every loaded sheet but `except` (none: every one).
  void (*collectDesignators)(Handle set, const std::string& prefix, const SheetRecord* except);
  void (*collectNetNumbers)(Handle set, const SheetRecord* except);
  // A component that is neither a net symbol nor a plain graphic is entered
  // into (and taken out of) the project's component table.
  void (*registerComponent)(SheetRecord* sheet, SheetComponent* component);
  void (*unregisterComponent)(SheetRecord* sheet, SheetComponent* component);
  // The same for many components at once (a deletion), in one pass over the
  // project's table.
  void (*unregisterComponents)(SheetRecord* sheet, const std::vector<SheetComponent*>& components);
  // The project takes a net (a bus) out of its project-wide tables.
  void (*unlinkNet)(SheetNet* net, SheetRecord* sheet);
  void (*releaseBus)(Handle bus, SheetRecord* sheet);
  // What a save tells the project about a project sheet: its new save count
  // (and the old one again when the save fails).
  void (*sheetSaveCount)(int16_t projectSheetNumber, uint32_t saveCount);
  // The number of the project's sheet whose file it is, 0 for none.
  int16_t (*sheetOfFile)(const FSSpec* file);
  // Project sheet s when it is in memory (with a window or without: Load all
  // sheets loads them without), else none.
  SheetRecord* (*loadedSheet)(int32_t s);
};

// The open project's link; none outside a project.
const ProjectLink* OpenProjectLink();
// The project database's hand-over as it sets a project up, none as it
// closes it.
void LinkOpenProject(const ProjectLink* link);
