// Services of the editing tools, the router, the design-rule check, backups,
// the library channels and the text entry that the design window calls but
// whose code comes with other parts of the board editor. Each is a hook with a
// default that is safe without that part: clicks and keys in the design area
// do nothing, no route runs, no DRC report is browsed, no automatic backup is
// offered, no placement is armed, no text is being typed.
//
// The parts that bring these services replace the hooks when the program
// starts; tests may replace them too. ResetEditingHooks puts the defaults back.
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecord.h"
#include "kit/TextStyle.h"
#include "platform/core/Types.h"
#include "platform/ui/Windows.h"

using DesignProcHook = void (*)(DesignRecord* design);
using DesignQueryHook = bool (*)(DesignRecord* design);

// ---- Clicks, keys and the tool cursor -------------------------------------------------
// DesignContentClick: a click or double click in the design area by tool.
using DesignClickHook = void (*)(DesignRecord* design, const WindowMessage* message);
extern DesignClickHook gDesignContentClickHook;
// DesignKeyCommand: a key in the design area by tool.
using DesignKeyHook = void (*)(DesignRecord* design, const WindowMessage* message, int16_t key);
extern DesignKeyHook gDesignKeyCommandHook;
// PreparePlacementFootprint and TrackToolCursor (the placement shadow).
extern DesignProcHook gPreparePlacementFootprintHook;
using TrackToolCursorHook = void (*)(DesignRecord* design, Point point, bool force);
extern TrackToolCursorHook gTrackToolCursorHook;
// EraseCursorCrossHair: the default marks the cross-hair not shown.
extern DesignProcHook gEraseCursorCrossHairHook;
// ShowCursorCoordinates: the coordinate read-out of the status bar.
using ShowCoordinatesHook = void (*)(DesignRecord* design, Point point);
extern ShowCoordinatesHook gShowCursorCoordinatesHook;
// RequestPlacementShadow: the shadow is to be rebuilt.
using VoidHook = void (*)();
extern VoidHook gRequestPlacementShadowHook;

// ---- Router, validation, backups, saving ------------------------------------------------
// RunRouter; the default clears gRoutePending.
extern DesignProcHook gRunRouterHook;
// ValidateDesignData; the default clears gValidateRequested.
extern DesignProcHook gValidateDesignDataHook;
// The first copy of a design's file and the rotation of the numbered backups:
// true when made. While either is none the design window never asks for a
// backup (there is nothing to make one with).
extern DesignQueryHook gMakeInitialBackupHook;
extern DesignQueryHook gRotateBackupsHook;
// SaveDesignCommand (design, output kind, ask): true when saved. The default
// saves a design that has a file to that file and asks nothing; a design
// without a file is not saved.
using SaveDesignHook = bool (*)(DesignRecord* design, int16_t outputKind, bool ask);
extern SaveDesignHook gSaveDesignCommandHook;
// InstallMenuBarForTool (mode, kind, page); (-1, 0, 0) for no open design.
using MenuBarHook = void (*)(int16_t mode, int16_t kind, int16_t page);
extern MenuBarHook gInstallMenuBarForToolHook;

// ---- Design-rule check ---------------------------------------------------------------------
// MarkAllDrcProblems and EndDrcReport (which clears the design's
// drcReportOpen); gDrcMarkAll is the "show all DRC results" byte.
extern DesignProcHook gMarkAllDrcProblemsHook;
extern DesignProcHook gEndDrcReportHook;
extern uint8_t gDrcMarkAll;
// DoMenuCommandId (window, command): the dispatcher of the shell.
using MenuCommandHook = void (*)(WindowRef window, int32_t command);
extern MenuCommandHook gDoMenuCommandIdHook;

// ---- Library channels and tools --------------------------------------------------------------
// The current channel's placement is armed (its footprint follows the mouse).
extern uint8_t gChannelPlacementArmed;
// The footprint of the place tool is built again for the current channel
// (the internal channel's by creation by tool, a library channel's read
// again), after a rotation or a parameter changed; the default does nothing.
extern DesignProcHook gBuildToolFootprintHook;
// A generator tool was chosen: its footprint is built into the internal
// channel, which becomes current with the rotation of the channel before it;
// the default does nothing.
extern DesignProcHook gUseGeneratedFootprintHook;
// The selection is rotated (rotation 1..6, angle, centre).
using RotateSelectionHook = void (*)(DesignRecord* design, int16_t rotation, int16_t angle,
                                     Point centre);
extern RotateSelectionHook gRotateSelectionHook;
// The incremental-rotation question: false when cancelled (the default).
using AskRotationHook = bool (*)(int16_t* angle, Point* centre);
extern AskRotationHook gAskIncrementalRotationHook;
// The footprint editor opened on the channel's footprint for placement; the
// library symbol renamed (double clicks in the palette's preview).
extern VoidHook gOpenFootprintEditorForPlacementHook;
extern VoidHook gRenameLibrarySymbolHook;
// The names the preview box shows: the channel's file name and the selected
// footprint's name (empty: "EMPTY"). The default gives the channel's file
// name and no footprint.
using PreviewNamesHook = void (*)(unsigned char* fileName, unsigned char* footprintName);
extern PreviewNamesHook gPreviewNamesHook;
// Draws the elements of the footprint to be placed in the preview box (in
// the palette's port); the default draws nothing.
using PreviewElementsHook = void (*)(DesignRecord* design, const Rect* box);
extern PreviewElementsHook gDrawPreviewElementsHook;
// The library code's part of the status bar: making another channel current
// (its buffer kept and loaded, its footprint loaded, the footprint menu
// rebuilt), the library pop-up shown at a point of the screen, and the
// pop-up's commands (6601..6799; 0: not handled). The defaults do nothing.
using SwitchChannelHook = void (*)(int16_t channel);
extern SwitchChannelHook gSwitchLibraryChannelHook;
using LibraryPopUpHook = void (*)(Point where);
extern LibraryPopUpHook gShowLibraryPopUpHook;
using LibraryCommandHook = uint8_t (*)(uint16_t command);
extern LibraryCommandHook gLibraryCommandHook;

// ---- Text entry field -------------------------------------------------------------------------
// The open text-entry field of the text tool (the design's textEntry) is the
// text tool's. What the window does with it goes through these.
struct TextEntryContents {
  Str255 text;
  TextStyle* style;  // none: the design's default style
  Rect rect;         // where the field lies (board units)
};
using TextEntryHook = void (*)(void* field);
using TextEntryActivateHook = void (*)(void* field, bool active);
using TextEntryKeyHook = void (*)(void* field, int16_t key);
using TextEntryContentsHook = bool (*)(void* field, TextEntryContents* contents);
extern TextEntryHook gTextEntryIdleHook;
extern TextEntryActivateHook gTextEntryActivateHook;
extern TextEntryKeyHook gTextEntryKeyHook;
extern TextEntryHook gTextEntryDrawHook;
extern TextEntryContentsHook gTextEntryContentsHook;  // false: no text (the default)
extern TextEntryHook gDisposeTextEntryHook;

// Every hook of this file back to its default.
void ResetEditingHooks();
