// A stand-in for an open project for tests of the rooms below the project
// database: a link (schematic/database/records/ProjectLink.h) whose answers
// are those of a project with one sheet and no name until the test gives its
// own, handed down for the length of the test.
//
//   TestProjectLink project;
//   project.link.sheetCount = [] { return int32_t(5); };
//   ... the sheets' code sees a project of five sheets ...
#pragma once

#include <string>
#include <vector>

#include "schematic/database/records/ProjectLink.h"

struct TestProjectLink {
  ProjectLink link = {
      [] { return int32_t(1); },
      [] { return std::string(); },
      [] { return std::string(); },
      [] {
        static const unsigned char none[1] = {0};
        return static_cast<const unsigned char*>(none);
      },
      [](Handle, const std::string&, const SheetRecord*) {},
      [](Handle, const SheetRecord*) {},
      [](SheetRecord*, SheetComponent*) {},
      [](SheetRecord*, SheetComponent*) {},
      [](SheetRecord*, const std::vector<SheetComponent*>&) {},
      [](SheetNet*, SheetRecord*) {},
      [](Handle, SheetRecord*) {},
      [](int16_t, uint32_t) {},
      [](const FSSpec*) -> int16_t { return 0; },
      [](int32_t) -> SheetRecord* { return nullptr; },
  };
  TestProjectLink() : kept_(OpenProjectLink()) { LinkOpenProject(&link); }
  ~TestProjectLink() { LinkOpenProject(kept_); }
  TestProjectLink(const TestProjectLink&) = delete;
  TestProjectLink& operator=(const TestProjectLink&) = delete;

 private:
  const ProjectLink* kept_;
};
