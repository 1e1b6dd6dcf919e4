// The design database's hooks: the services of the shell, the editing code,
// the routing and the footprint code that the database reaches from below
// them. The program fills the record at start-up (the shell's start-up, then
// InstallBoardEditorHooks or InstallPhotoplotterHooks); DatabaseHookRecord
// names its members for the start-up tests.
//
// The shell's and the connectivity engine's members start with defaults that
// suit tests and a program without a user interface: messages are kept in
// memory (DefaultHookAlerts and the others of ShellHooks.h), questions are
// answered "no", no design is made, the merge of two nets keeps the first
// name, name dialogs are cancelled, nets are named automatically, hit tests
// use the element's bounds, nothing is drawn, snapped or routed, and the rat
// lines and thermals take the factory values. A program replaces each of
// them: a member still at its default counts as empty in the start-up tests.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Files.h"
#include "platform/core/HookRecords.h"
#include "platform/core/Types.h"

struct DesignElement;
struct DesignRecord;
struct FirstGenToolSettings;
struct LayerDisplaySettings;
struct ThermalDefaults;

// ---- Messages -------------------------------------------------------------------------
// Writes a length-prefixed message to the session log; applicationLog forces
// the application's log instead of the current design's.
using WriteLogEntryProc = void (*)(ConstStringPtr message, Boolean applicationLog);
// Reports a message of a batch (always logged, asked about unless the user
// chose to send the rest of the batch to the log); gives the log-only flag.
using ReportOrLogMessageProc = Boolean (*)(ConstStringPtr message);
// An alert or a note with one message.
using ShowMessageProc = void (*)(ConstStringPtr message);
// A question with two buttons; 1 when the first button confirmed it, else 0.
using ConfirmAlertProc = int16_t (*)(ConstStringPtr message, ConstStringPtr firstTitle, ConstStringPtr secondTitle);
// Shows an error code (not logged); nothing for 0 and 995.
using ShowErrorCodeProc = void (*)(OSErr code);
using VoidProc = void (*)();
// The current date and time into a length-prefixed buffer of 256 bytes.
using FormatTimeStampProc = void (*)(unsigned char* text);

// ---- Designs ------------------------------------------------------------------------
// A new design record named by the length-prefixed name, made current; none
// when it cannot be had.
using NewDesignRecordProc = DesignRecord* (*)(ConstStringPtr name);
using DesignProc = void (*)(DesignRecord* design);
using NewDesignSerialProc = int32_t (*)();

// ---- Connectivity ---------------------------------------------------------------------
// Which of two net names survives a merge (dialog "Combining Options"):
// 0 cancelled, 1 the first name, 2 the second.
using AskCombineChoiceProc = int16_t (*)(ConstStringPtr message, ConstStringPtr firstName, ConstStringPtr secondName);
// The Net Name Editor without a cancel choice: edits the name in place.
using EditNetNameProc = void (*)(unsigned char* name);
// A one-line name dialog (AskFootprintName): true when confirmed, the name
// then replaced.
using AskNameProc = bool (*)(ConstStringPtr prompt, unsigned char* name, int16_t maximum, ConstStringPtr buttonTitle);
using ConnectivityActionProc = void (*)();
using ConnectivityQueryProc = bool (*)();
// Whether a point hits an element as drawn (ElementHitTest).
using ElementHitTestProc = bool (*)(const DesignElement* element, Point point, bool ignoreGap, int16_t size);
// Draws an element in the current port (DrawBoardElement) in the given
// element-drawing mode, highlighted or not.
using DrawBoardElementProc = void (*)(uint8_t mode, const DesignElement* element, uint8_t highlight, int16_t arg);
// Moves a point onto the front window's grid (SnapToGrid).
using SnapToGridProc = void (*)(Point* point, int16_t flag);
// Plans a routed path into gRoutePath (RouteConnection); failed is set when
// no route was found.
using RouteConnectionProc = void (*)(Point from, int16_t fromDirection, Point to, int16_t toDirection, uint8_t* failed,
                                     uint8_t* second);
// The width of new rat lines (the defaults' default trace width).
using RatLineWidthProc = int16_t (*)();
// Fills what automatic thermals read of the defaults, as they stand at the call.
using ThermalDefaultsProc = void (*)(ThermalDefaults* defaults);

// ---- Exports and files ----------------------------------------------------------------
// A check run on a design before its lists are written.
using CadDesignCheckProc = bool (*)(DesignRecord* design);
// Creates in the design what its current tool (tool kind and layer of its
// drawing fields) makes at the points, the second being the extent of lines
// and shapes (lineFlag: it ends a line). True when something was created.
using FirstGenCreateProc = bool (*)(DesignRecord* design, Point first, Point second, bool lineFlag,
                                    const FirstGenToolSettings& tools);

// The defaults the record starts with, each written once, beside the work it
// stands in for (ShellHooks.cpp, ConnectivityHooks.cpp, RatLines.cpp,
// AutoThermals.cpp).
namespace database_hook_defaults {
void KeepLogEntry(ConstStringPtr message, Boolean applicationLog);
Boolean KeepReport(ConstStringPtr message);
void KeepAlert(ConstStringPtr message);
void KeepInfoMessage(ConstStringPtr message);
int16_t DeclineQuestion(ConstStringPtr message, ConstStringPtr firstTitle, ConstStringPtr secondTitle);
void KeepErrorCode(OSErr code);
void NoBatchReset();
void NoBusyCursor();
DesignRecord* NoDesign(ConstStringPtr name);
void NoDesignDisposal(DesignRecord* design);
int32_t NoSerial();
void NoSettingsCheck(DesignRecord* design);
void NoViaStacks(DesignRecord* design);
void NoTextEntry(DesignRecord* design);
void NoEditState();
void LocalTimeStamp(unsigned char* text);
void NoStatusNote(ConstStringPtr message);

int16_t KeepFirstName(ConstStringPtr message, ConstStringPtr firstName, ConstStringPtr secondName);
void KeepName(unsigned char* name);
bool CancelName(ConstStringPtr prompt, unsigned char* name, int16_t maximum, ConstStringPtr buttonTitle);
void NoWindowFocus();
bool NameNetsAutomatically();
bool HitBounds(const DesignElement* element, Point point, bool ignoreGap, int16_t size);
void DrawNothing(uint8_t mode, const DesignElement* element, uint8_t highlight, int16_t arg);
void NoSnap(Point* point, int16_t flag);
void NoRoute(Point from, int16_t fromDirection, Point to, int16_t toDirection, uint8_t* failed, uint8_t* second);
int16_t FactoryRatLineWidth();
void FactoryThermalDefaults(ThermalDefaults* defaults);
}  // namespace database_hook_defaults

// What the database asks of the shell (ShellHooks.h has the helpers that call
// them): the log, alerts and questions, design creation and the editing
// services run before a save.
struct DatabaseShellHooks {
  WriteLogEntryProc writeLogEntry = database_hook_defaults::KeepLogEntry;
  ReportOrLogMessageProc reportOrLogMessage = database_hook_defaults::KeepReport;
  // ShowErrorAlert: logged, then shown with one button.
  ShowMessageProc showErrorAlert = database_hook_defaults::KeepAlert;
  // ShowInfoMessage (not logged).
  ShowMessageProc showInfoMessage = database_hook_defaults::KeepInfoMessage;
  ConfirmAlertProc confirmAlert = database_hook_defaults::DeclineQuestion;
  ShowErrorCodeProc showErrorCodeAlert = database_hook_defaults::KeepErrorCode;
  VoidProc resetReportOrLog = database_hook_defaults::NoBatchReset;
  VoidProc idleSpinCursor = database_hook_defaults::NoBusyCursor;
  // NewDesignRecord without windows, and DisposeDesign for what it made.
  NewDesignRecordProc newDesignRecord = database_hook_defaults::NoDesign;
  DesignProc disposeDesign = database_hook_defaults::NoDesignDisposal;
  NewDesignSerialProc newDesignSerial = database_hook_defaults::NoSerial;
  DesignProc validateDesignSettings = database_hook_defaults::NoSettingsCheck;
  DesignProc initViaStacks = database_hook_defaults::NoViaStacks;
  // Installed by the editing code: EndDesignTextEntry and
  // ResetDesignEditState (of the current design).
  DesignProc endDesignTextEntry = database_hook_defaults::NoTextEntry;
  VoidProc resetDesignEditState = database_hook_defaults::NoEditState;
  // FormatTimeStamp of the text exports; the default writes the local time in
  // the same form ("YYYY-MM-DD @ HH:MM").
  FormatTimeStampProc formatTimeStamp = database_hook_defaults::LocalTimeStamp;
  // ShowStatusNote; null hides the note.
  ShowMessageProc showStatusNote = database_hook_defaults::NoStatusNote;
};

// What the connectivity engine asks of the editor and the shell (the shell
// installs most in InstallConnectivityHooks, board/shell/dialogs/ConnectivityDialogs.h).
struct DatabaseConnectivityHooks {
  AskCombineChoiceProc askCombineChoice = database_hook_defaults::KeepFirstName;
  EditNetNameProc editNetName = database_hook_defaults::KeepName;
  AskNameProc askName = database_hook_defaults::CancelName;
  // Makes the current design's window the drawing port (FocusDesignWindow).
  ConnectivityActionProc focusDesignWindow = database_hook_defaults::NoWindowFocus;
  // The document option "Auto Naming of Nets" (true: no name dialog).
  ConnectivityQueryProc autoNameNets = database_hook_defaults::NameNetsAutomatically;
  ElementHitTestProc elementHitTest = database_hook_defaults::HitBounds;
  DrawBoardElementProc drawBoardElement = database_hook_defaults::DrawNothing;
  SnapToGridProc snapToGrid = database_hook_defaults::NoSnap;
  RouteConnectionProc routeConnection = database_hook_defaults::NoRoute;
  // The shell's reading of the defaults record (the default gives 10).
  RatLineWidthProc ratLineWidth = database_hook_defaults::FactoryRatLineWidth;
  // The shell's reading of the defaults record (InstallThermalDefaultsHook,
  // board/shell/settings/ThermalDefaultsHook.h); the default gives the
  // factory values: switch clear, gap 10, track width 15.
  ThermalDefaultsProc thermalDefaults = database_hook_defaults::FactoryThermalDefaults;
};

// The document handlers' ways into the program (board/database/files/DocumentHandlers.h).
struct DocumentHandlerHooks {
  // Opens a design file in a window of its own (or brings its window
  // forward); true when the design is open afterwards.
  bool (*openDesignWindow)(const FSSpec* spec) = nullptr;
  // Whether another design window may be opened.
  bool (*designWindowRoom)() = nullptr;
  // Whether any design is open.
  bool (*designOpen)() = nullptr;
  // Opens a footprint library in channel 1.
  void (*openFootprintLibrary)(const FSSpec* spec) = nullptr;
  // A design opened for printing: the print setting of the defaults becomes 0.
  void (*clearPrintSetting)() = nullptr;
};

struct DatabaseHooks {
  DatabaseShellHooks shell;
  DatabaseConnectivityHooks connectivity;
  DocumentHandlerHooks documents;
  // Run by the CAD exports before the lists are written; their results do not
  // stop the export. The routing code installs them (sorting the object list
  // by reference designator in natural order and reporting duplicates;
  // sorting the net store by name and reporting duplicate net names). Until
  // then nothing is sorted and the lists follow the design's own order.
  CadDesignCheckProc sortDevicesByReference = nullptr;
  CadDesignCheckProc checkDuplicateNetNames = nullptr;
  // The first-generation import's creation, which the footprint code points at
  // its creation by tool (board/footprints/creation/FirstGenCreation.h); until
  // it does, the records create nothing.
  FirstGenCreateProc firstGenCreate = nullptr;
};
extern DatabaseHooks gDatabaseHooks;

HookRecordInfo DatabaseHookRecord();
// The library's records, for the start-up tests of the programs built on it.
std::vector<HookRecordInfo> BoardDatabaseHookRecords();
