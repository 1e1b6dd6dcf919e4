// Program-wide tables made on first use that a release registered with
// ReleaseAtExit (Memory.h) may reach: a map kept beside each document,
// looked up when a release frees a document the program kept to the end.
// The releases run from the end of the table that holds them, which the first
// block made: a table made later and held as a plain static is destroyed
// before them, and the release would use it after it went. Made here and held
// by a static reference, a table lasts until every release has run:
//
//   static auto& states = KeptPastReleases<std::map<const Document*, State>>();
#pragma once

// Destroys the object once every release has run (the object handed in last
// first): what KeptPastReleases stands on.
void DestroyAfterReleases(void* object, void (*destroy)(void*));

template <typename T>
T& KeptPastReleases() {
  T* table = new T;
  DestroyAfterReleases(table, [](void* made) { delete static_cast<T*>(made); });
  return *table;
}
