// The type of a handed-over file from its extension, as the schematic editor
// and the symbol-library utility read it.
#include <gtest/gtest.h>

#include "platform/core/Files.h"
#include "schematic/database/files/DocumentTypes.h"

namespace {

TEST(DocumentTypes, HandedOverFilesAreTypedByTheirExtension) {
  struct Case {
    const char* name;
    OSType type;
  };
  const Case cases[] = {
      {"a.SCM", FourCC("QCED")}, {"b.scm", FourCC("QCED")},  {"c.Slb", FourCC("QCEL")},       {"d.SPR", FourCC("QCEP")},
      {"e.asc", FourCC("ASC ")}, {"f.text", FourCC("TEXT")}, {"noextension", FourCC("    ")},
  };
  for (const Case& c : cases) {
    FSSpec spec{};
    ASSERT_EQ(FSMakeFSSpec("/documents", c.name, &spec), noErr) << c.name;
    EXPECT_EQ(MapExtensionToFileType(&spec), c.type) << c.name;
  }
}

}  // namespace
