/*
 * Keeps the one pointer to the open project's link, null until set.
 */
#include "schematic/database/records/ProjectLink.h"

namespace {

const ProjectLink* gOpenProject = nullptr;

}  // namespace

const ProjectLink* OpenProjectLink() { return gOpenProject; }

void LinkOpenProject(const ProjectLink* link) { gOpenProject = link; }
