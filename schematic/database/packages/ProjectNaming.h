// What the sheets ask of the open project: its sheet count and file name for
// title-block codes, its prefixes, designators and automatic net names taken
// over every loaded project sheet and the project's packages (so that a new
// component or net on one sheet never repeats a name of another), the
// project's component table kept in step as components are placed and
// removed, and the title-block texts refreshed when a sheet is read or saved.
//
//   InstallProjectNamingHooks();   // once, at start-up
#pragma once

// Also installs the project database's own hooks (InstallProjectDatabaseHooks).
void InstallProjectNamingHooks();
