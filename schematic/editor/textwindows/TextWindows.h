// The editor's plain-text window (window kind 105): one text file at a time,
// edited on the kit's text-edit record, opened up to 32000 bytes and saved
// with carriage return and line feed pairs through the safe writer.
//
//   NewTextWindow("", nullptr, true, true);    // Text > Editor...
//   ... File > Open with the text window in front:  OpenTextFile();
//   ... File > Save:                                 SaveTextWindow(false);
//   CloseTextWindow(gTextWindow);                   // asks to save when modified
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kit/TextStyle.h"
#include "platform/core/Files.h"
#include "platform/ui/TextEdit.h"
#include "platform/ui/Windows.h"

constexpr int16_t kTextWindowKind = 105;
// Files of this size or more are loaded only this far.
constexpr int32_t kMaxTextFileBytes = 32000;
constexpr const char* kTextTooLargeMessage = "The file is too large to load completely. It will be truncated.";
constexpr const char* kTextNoMemoryMessage = "The file could not be loaded due to insufficient memory.";
constexpr const char* kUntitledTextTitle = "Untitled Text";

struct TextWindowRecord {
  TEHandle te = nullptr;
  WindowRef window = nullptr;
  bool noQuestion = false;  // closing never asks to save
  bool hasFile = false;     // file names the document; a new text has none
  FSSpec file{};
  std::string title;  // the window's title: the file's name, or "Untitled Text"
  int16_t customSize = 0;
  bool modified = false;
  TextStyle* style = nullptr;  // the whole text's, owned by the record
};
extern TextWindowRecord* gTextWindow;

// The tab size of the preferences, in characters (1..32).
extern int16_t gTextTabSize;

// A text window in front (or behind the current sheet's window), selected
// when asked; the record is gTextWindow. False when no window could be had.
bool NewTextWindow(std::string_view name, TextStyle* style, bool inFront, bool select);
uint8_t TextWindowHandler(WindowRef window, const WindowMessage* message);
// File > Open: asks to save a modified text first, then loads the chosen file.
void OpenTextFile();
// Loads a file into the window (at most 32000 bytes, with the message).
void LoadTextIntoWindow(const FSSpec& file);
// File > Save (false) and Save As (true); false when cancelled or failed.
bool SaveTextWindow(bool askName);
// Asks to save when modified; a cancelled question or a failed save keeps
// the window (and cancels a quit). True when the window closed.
bool CloseTextWindow(TextWindowRecord* record);
// The save question of a modified text (the window's title): 1 save, 2
// discard, 0 cancel. The sheet windows above hand theirs down at start-up;
// none: the window is kept (nothing is lost).
void HandTextSaveQuestion(int16_t (*ask)(std::string_view title));
bool TextSaveQuestionHanded();
void DisposeTextWindow(TextWindowRecord* record);
// The preferences' tab size changed.
void ApplyTextTabSize();
// The Text menu's attribute (mask 1 font, 2 size, 4 face, 8 toggled faces,
// taken from style) on the window's whole text: restyled, its lines and
// document size measured again and the window redrawn; with remember the
// size becomes the window's custom size.
void RestyleTextWindow(const TextStyle* style, int32_t mask, bool remember);
void UpdateTextDocSize();
void ScrollToTextSelection();
int32_t TextLineCount();

// The text with its line ends converted: with crlf every carriage return not
// followed by a line feed gets one; without, a line feed after a carriage
// return is dropped.
std::string ConvertTextLineEnds(std::string_view text, bool crlf);
// Writes the converted text to the open file, line by line.
OSErr WriteTextLineEnds(int16_t refNum, std::string_view text, bool crlf);
// The whole new file through the safe writer: the old file stays as it was
// until the new one is complete.
OSErr SaveTextFile(const FSSpec& file, std::string_view text);
// The file's first 32000 bytes; truncated says there were more.
OSErr LoadTextFile(const FSSpec& file, std::string* text, bool* truncated);
// The blanks (spaces and tabs) that start the line holding offset: what
// Return repeats on the new line.
std::string LineIndentAt(std::string_view text, int32_t offset);
