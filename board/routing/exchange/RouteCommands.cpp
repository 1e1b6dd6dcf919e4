/*
 * Runs the File menu's router commands: each works out the router from the menu id, asks for a
 * file and hands it to ImportRouteFile or ExportRouterFile. InstallRouteExchange enters both
 * commands in gBoardShellHooks, so it has to run before the menu can call them. Import and export
 * recall the same dialog-location slots, 4 for Trailblazer and 5 for Tracker.
 */
#include "board/routing/exchange/RouteCommands.h"

#include "board/database/records/DesignRecord.h"
#include "board/routing/exchange/RouteImport.h"
#include "board/routing/exchange/RouterExport.h"
#include "board/shell/dialogs/PlacementOptionDialogs.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/menus/FileMenu.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/settings/Preferences.h"
#include "platform/core/Types.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Folders.h"

namespace {

constexpr OSType kRouterFileType = FourCC("ASC ");

}  // namespace

bool ChooseRouteFile(FSSpec* spec, bool trailblazer, bool slotFlag) {
  const int16_t slot = trailblazer ? 4 : slotFlag ? 5 : 0;
  FSSpec remembered{};
  int16_t filter = 1;
  RecallDialogLocation(slot, &remembered, &filter);
  FileDialogRequest request;
  request.prompt = "Select router document";
  request.filters.push_back({"Tracker Files", {kRouterFileType}});
  if (trailblazer) request.filters.push_back({"Trailblazer Files", {kRouterFileType}});
  request.filters.push_back({kAllFilesDescription, {}});
  // There are three filters with the Trailblazer flag and two without, so a remembered 3 holds
  // only in the first case; otherwise the first filter is taken.
  request.filterIndex = filter >= 1 && filter <= int16_t(request.filters.size()) ? filter : 1;
  request.folder = remembered.folder;
  StandardFileReply reply;
  CustomGetFile(request, &reply);
  if (!reply.sfGood) return false;
  int16_t chosen = reply.sfFilterIndex > 0 ? reply.sfFilterIndex : request.filterIndex;
  RememberDialogLocation(slot, &reply.sfFile, chosen);
  *spec = reply.sfFile;
  return true;
}

void RouteImportCommand(uint16_t id) {
  FSSpec spec{};
  if (!ChooseRouteFile(&spec, id == 2258, id == 2259)) return;
  RouteImportOptions options{true, kRouteAppendTraces};
  if (gDesignDefaults) {
    // The input options: replace or append traces, and automatic thermals.
    int16_t mode = gDesignDefaults->netListMergeMode;
    // Cancelling the options ends the command before the file is read, with the defaults
    // unchanged.
    if (!RouteImportOptionsDialog(&mode)) return;
    gDesignDefaults->netListMergeMode = mode;
    options.autoThermals = gDesignDefaults->autoConnectPlanes != 0;
    // Whatever is not the replace mode counts as append, which leaves existing plane thermals
    // uncleared. Without gDesignDefaults the options above stand: automatic thermals and append.
    options.mergeMode = mode == kRouteReplaceTraces ? kRouteReplaceTraces : kRouteAppendTraces;
  }
  ImportRouteFile(&spec, options);
}

void RouterExportCommand(uint16_t id) {
  DesignRecord* g = gCurrentDesign;
  if (!g) return;
  const bool tracker = id == 2240;
  const int16_t slot = tracker ? 5 : 4;
  FSSpec remembered{};
  int16_t filter = 1;
  RecallDialogLocation(slot, &remembered, &filter);
  FileDialogRequest request;
  request.prompt = tracker ? "Save As Tracker Doc" : "Save As Trailblazer Doc";
  request.filters.push_back(
      {tracker ? "Tracker Doc" : "Trailblazer Doc", {tracker ? kTrackerCreator : kTrailblazerCreator}});
  request.folder = remembered.folder;
  // The design's name without its extension: the dialog adds the router
  // file's, so the offered name never names the design file itself.
  std::string name = "Untitled";
  if (!IsEmptyFileSpec(g->fileSpec)) {
    name = FSSpecName(g->fileSpec);
    const size_t dot = name.rfind('.');
    // Cut at the last dot: "amp.v2.qbd" is offered as "amp.v2". A dot in first place is kept, or
    // the name would be empty.
    if (dot != std::string::npos && dot > 0) name.resize(dot);
  }
  request.name = name;
  StandardFileReply reply;
  CustomPutFile(request, &reply);
  if (!reply.sfGood) return;
  ExportRouterFile(&reply.sfFile, tracker);
}

void InstallRouteExchange() {
  gBoardShellHooks.routeImportCommand = RouteImportCommand;
  gBoardShellHooks.routerExportCommand = RouterExportCommand;
}
