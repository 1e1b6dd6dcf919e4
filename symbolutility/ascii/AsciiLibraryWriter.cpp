/*
 * Turns a whole symbol library into ASCII library text and hands it to the safe writer. The export
 * command opens the chosen library into the shared gOpenSymbolLibrary, lets the options dialog set
 * the run's version and model option, asks for a target and closes the library again.
 * FormatAsciiLibrary then walks the directory in order, reads one item at a time, lets an
 * ItemWriter append its lines to a single AsciiOutput and frees the item before the next is read.
 * The text reaches its caller only when every item not marked as skipped could be read, so an
 * error leaves no partial result.
 */
#include "symbolutility/ascii/AsciiLibraryWriter.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/core/SafeWrite.h"
#include "platform/core/Strings.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FileDialogs.h"
#include "schematic/database/ascii/AsciiLines.h"
#include "schematic/database/records/SheetRecords.h"
#include "schematic/editor/libraries/LibraryFileDialogs.h"
#include "suite/dialogs/CommonDialogs.h"
#include "symbolutility/shell/UtilityShell.h"

int32_t gAsciiOutputVersion = kAsciiVersion36;
int16_t gAsciiModelOption = kAsciiModelsAsWords;

namespace {

constexpr int32_t kItemIndent = 7;
constexpr int32_t kHeaderColumn = 16;
constexpr int32_t kModelIndent = 10;
constexpr int32_t kModelWrapColumn = 75;
constexpr int16_t kProcessingPosition = 3;
const std::string kSeparator(52, '*');

std::string HexWord(uint16_t word) {
  char text[8];
  std::snprintf(text, sizeof text, "$%04X", unsigned(word));
  return text;
}

// One model block as hexadecimal words: block 1 with its first stored byte
// of each word as the high-order digits (padded with a zero byte when odd),
// block 2 with its second, and only its whole words.
void ModelWords(AsciiOutput& o, Handle block, bool firstByteHigh) {
  const int32_t size = block ? GetHandleSize(block) : 0;
  const uint8_t* bytes = block ? reinterpret_cast<const uint8_t*>(HandleData(block)) : nullptr;
  // Rounding up keeps an odd last byte of block 1, rounding down drops that of block 2. The bytes
  // 12 34 56 give $1234,$5600 with the first byte high and only $3412 otherwise. A null block has
  // size 0 and gives no words.
  const int32_t words = firstByteHigh ? (size + 1) / 2 : size / 2;
  for (int32_t i = 0; i < words; ++i) {
    const uint8_t a = bytes[2 * i];
    const uint8_t b = 2 * i + 1 < size ? bytes[2 * i + 1] : 0;
    if (i > 0) {
      o.Text(",");
      // The break comes after the comma and is tested only between words, so no word is split and
      // a broken line ends in a comma. A line can run past the wrap column by the word and comma
      // that crossed it.
      if (o.Column() > kModelWrapColumn) o.Indent(true);
    }
    o.Text(HexWord(firstByteHigh ? uint16_t(a << 8 | b) : uint16_t(b << 8 | a)));
  }
}

// VALUE and ATTRIBUTE share one stored kind and differ only by a flag, so the flag has to be
// looked at as well. Kinds without a case of their own come out as TEXT.
const char* TextKeyword(const SheetText* t) {
  switch (t->stored.textKind) {
    case kTextValue:
      return (TextFlagsWord(t) & kTextFlagAttribute) ? "ATTRIBUTE" : "VALUE";
    case kTextSpice:
      return "SPICE";
    case kTextInterface:
      return "INTERFACE";
    default:
      return "TEXT";
  }
}

class ItemWriter {
 public:
  // The symbol and the options are held by reference and must outlive the writer. The version is
  // capped here as in FormatAsciiLibrary, so the header and the elements follow the same release.
  ItemWriter(AsciiOutput& o, LibrarySymbolRecord& symbol, const AsciiLibraryOptions& options)
      : o_(o), symbol_(symbol), options_(options), version_(std::min(options.version, kAsciiVersion36)) {}

  void Write() {
    o_.Text(kSeparator);
    o_.Newline();
    o_.Newline();
    // The name is a length byte followed by its characters. At most 17 are taken, whatever the
    // length byte says.
    std::string name(reinterpret_cast<const char*>(symbol_.name + 1), std::min<size_t>(symbol_.name[0], 17));
    o_.Text("*ITEM");
    o_.Quoted(name, true);
    if (symbol_.classId != 0) o_.Text(" CLASS=" + std::to_string(int32_t(symbol_.classId)));
    if (symbol_.pinNumbering != 0) o_.Text(" ACTION=" + std::to_string(symbol_.pinNumbering));
    if (symbol_.componentFlags[0] & kComponentDrawnOnSheet) o_.Text(" TRANSPARENT");
    o_.Newline();
    // The styles are numbered and declared ahead of the elements and texts.
    Styles();
    for (const SheetElement* e = symbol_.firstElement; e; e = e->next) {
      LineStart();
      WriteAsciiElement(o_, e, Point{0, 0}, version_, symbol_.namePool, 1,
                        [&](int32_t pin, bool number) { return PinText(pin, number); });
    }
    for (const SheetText* t = symbol_.firstText; t; t = t->next) {
      // A kind of 0 or more is a pin number: such texts are handed out through PinText while the
      // elements are written. Writing them here too would put them in the file twice.
      if (t->stored.textKind >= 0) continue;
      LineStart();
      o_.Text(TextKeyword(t));
      WriteAsciiTextParameters(o_, t, symbol_.namePool, Point{0, 0}, true);
      o_.Newline();
    }
    Models();
  }

 private:
  // Every line of an item starts at its indent.
  void LineStart() {
    o_.SetIndent(kItemIndent);
    o_.PadTo(kItemIndent);
  }

  void Styles() {
    if (!symbol_.textStyles) return;
    // This sets each style's value, which is printed below, so it has to run before the loop.
    NumberStylesMostUsedFirst(symbol_.textStyles, symbol_.firstText);
    for (void* node = FirstNode(symbol_.textStyles); node; node = NextNode(symbol_.textStyles, node)) {
      auto* style = static_cast<TextStyle*>(node);
      LineStart();
      // Values count from 0 and the numbers in the file from 1, so value 0 is written as STYLE
      // (1).
      o_.Text("STYLE (" + std::to_string(style->value + 1) + ")");
      char font[256] = {};
      GetTextStyleFontName(style, font);
      o_.Quoted(font, true);
      // A size of 9 goes unwritten, so a STYLE line without SIZE stands for 9.
      if (style->size != 9) o_.Text(" SIZE=" + std::to_string(style->size));
      o_.Text(AsciiFaceNames(style->face));
      o_.Newline();
    }
  }

  // Finds the text belonging to a pin: the free flag tells the pin's number text (set) from its
  // other text (clear). The first match in list order wins, and nullptr means the pin has no such
  // text.
  const SheetText* PinText(int32_t pin, bool number) const {
    for (const SheetText* t = symbol_.firstText; t; t = t->next)
      if (t->stored.textKind == pin && ((TextFlagsWord(t) & kTextFlagFree) != 0) == number) return t;
    return nullptr;
  }

  void Models() {
    if (options_.modelOption == kAsciiModelTextOnly && symbol_.modelText) {
      LineStart();
      o_.Text("LOGICTEXT:");
      // The model text is appended as it is stored, with its own line ends. The added CR LF puts
      // the end mark on a line of its own even when the text does not end with one.
      o_.Append(std::string_view(HandleData(symbol_.modelText), size_t(GetHandleSize(symbol_.modelText))));
      o_.Append("\r\n");
      o_.Text("_END_LOGIC_TEXT_");
      o_.Newline();
    } else if (options_.modelOption == kAsciiModelsAsWords && symbol_.modelText && symbol_.modelCode) {
      // This form needs both blocks, the text and the code; an item with only one of them gets no
      // LOGIC at all. The semicolon below parts the two runs of words.
      LineStart();
      o_.Text("LOGIC");
      // A count of 4 or less is left unsaid.
      if (symbol_.staticCount > 4) o_.Text(" STATIC=" + std::to_string(symbol_.staticCount));
      o_.SetIndent(kModelIndent);
      o_.Indent(true);
      ModelWords(o_, symbol_.modelText, true);
      o_.Text(";");
      o_.Indent(true);
      ModelWords(o_, symbol_.modelCode, false);
      o_.Newline();
    }
  }

  AsciiOutput& o_;
  LibrarySymbolRecord& symbol_;
  const AsciiLibraryOptions& options_;
  int32_t version_;
};

void HeaderLine(AsciiOutput& o, const char* keyword, const std::string& value) {
  o.Text(keyword);
  o.PadTo(kHeaderColumn);
  o.Text(value);
  o.Newline();
}

// Tells whether the hit item ends the dialog. Item 1 stores the choices in the run's options
// first, item 2 ends it and leaves them as they were, and any other item keeps the dialog open.
bool OptionsEnded(DialogRef dialog, int16_t item) {
  static constexpr int32_t kVersions[3] = {kAsciiVersion33, kAsciiVersion34, kAsciiVersion36};
  if (item != 1) return item == 2;
  const int32_t row = NextSelectedDialogListRow(dialog, 3, 0);
  if (row >= 0 && row < 3) gAsciiOutputVersion = kVersions[row];
  // The radio items 5, 6 and 7 stand for the model options 0, 1 and 2, so the order of the items
  // must follow the enum.
  for (int16_t option = 0; option < 3; ++option)
    if (GetDialogItemValue(dialog, int16_t(5 + option))) gAsciiModelOption = option;
  return true;
}

int16_t OptionsProc(DialogRef dialog, const DialogMessage* message) {
  if (message->kind == kDialogInit) {
    static constexpr const char* kRows[3] = {"3.3", "3.4 and 3.5", "3.6"};
    for (int32_t row = 0; row < 3; ++row) SetDialogListRowText(dialog, 3, row, kRows[row]);
    // The row is the newest release not above the kept version: 832 selects row 1, "3.4 and 3.5".
    // The rows must stay in the order of kVersions in OptionsEnded.
    const int32_t shown = gAsciiOutputVersion >= kAsciiVersion36 ? 2 : gAsciiOutputVersion >= kAsciiVersion34 ? 1 : 0;
    SelectDialogListRow(dialog, 3, shown, true);
    SelectRadioItem(dialog, int16_t(5 + std::clamp<int16_t>(gAsciiModelOption, 0, 2)));
    return 0;
  }
  if (message->kind == kDialogItemHit && OptionsEnded(dialog, message->item)) {
    EndDialogWithItem(dialog, message->item);
    return 1;
  }
  return 0;
}

}  // namespace

std::string AsciiVersionText(int32_t version) {
  const uint16_t v = uint16_t(std::min(version, kAsciiVersion36));
  std::string text;
  // The groups are taken from the highest down: 816 is hexadecimal 0330 and gives "03.30".
  for (int shift = 12; shift >= 0; shift -= 4) {
    text += char('0' + ((v >> shift) & 0xF));
    if (shift == 8) text += '.';
  }
  return text;
}

std::string AsciiOutputName(const std::string& libraryFileName) {
  std::string name = libraryFileName;
  auto cut = [&](const std::string& suffix) {
    if (EndsWithNoCase(name, suffix)) name.resize(name.size() - suffix.size());
  };
  cut(".SLB");
  // Each digit is tried once, in rising order. "A.2.1.SLB" loses .1 and then .2 and becomes
  // "A.ASC", while "A.1.2.SLB" loses only .2 and becomes "A.1.ASC".
  for (char digit = '1'; digit <= '9'; ++digit) cut(std::string(".") + digit);
  return name + ".ASC";
}

OSErr FormatAsciiLibrary(const SymbolLibrary& library, const AsciiLibraryOptions& options, std::string* text) {
  const int32_t version = std::min(options.version, kAsciiVersion36);
  AsciiOutput o;
  o.Text("*QUORL_VODEVAVORE");
  o.Newline();
  o.Text("*LIBRARY");
  o.Newline();
  o.Newline();
  HeaderLine(o, "*VERSION", AsciiVersionText(version));
  // Only the 3.6 form names a platform; the older forms go straight on to the units.
  if (version == kAsciiVersion36) HeaderLine(o, "*PLATFORM", "WINDOWS");
  HeaderLine(o, "*UNITS", "72");
  o.Newline();
  for (size_t i = 0; i < library.entries.size(); ++i) {
    const StoredLibraryEntry& entry = library.entries[i].stored;
    if (entry.flags & kEntrySkippedByAscii) {
      o.Newline();
      continue;
    }
    ShowStatusMessage(kProcessingPosition,
                      "Processing:  " + std::string(reinterpret_cast<const char*>(entry.name + 1), entry.name[0]));
    LibrarySymbolRecord symbol{};
    // Items are numbered from 1, the directory's entries from 0.
    if (OSErr err = ReadLibrarySymbol(library, int16_t(i + 1), &symbol)) {
      // A symbol that cannot be read would be written half or empty: the
      // file is not made at all.
      DisposeLibrarySymbol(&symbol);
      ShowStatusMessage(kProcessingPosition, "");
      return err;
    }
    ItemWriter(o, symbol, options).Write();
    DisposeLibrarySymbol(&symbol);
    o.Newline();
  }
  o.Text(kSeparator);
  o.Newline();
  o.Newline();
  o.Text("*END");
  o.Newline();
  ShowStatusMessage(kProcessingPosition, "");
  *text = o.Take();
  return noErr;
}

// Writes gOpenSymbolLibrary, so that library must be open already. The target is not touched
// unless the whole text could be made.
OSErr WriteAsciiLibrary(const FSSpec* output, const AsciiLibraryOptions& options) {
  std::string text;
  OSErr err = FormatAsciiLibrary(gOpenSymbolLibrary, options, &text);
  if (!err) err = SafeWriteWholeFile(output, text.data(), int32_t(text.size()));
  ReportSchematicFileError(err, *output, "written");
  return err;
}

bool AsciiOutputOptionsDialog() {
  return RunModalDialog(kAsciiOutputOptionsDialogId, kCommonDialogFlags, OptionsProc, nullptr) == 1;
}

void ExportLibraryToAscii() {
  FSSpec library{};
  if (!ChooseLibraryFile(nullptr, &library)) return;
  if (OSErr err = OpenSymbolLibrary(&library)) {
    ReportSchematicFileError(err, library, "opened");  // "not a library" has been said (995)
    return;
  }
  if (AsciiOutputOptionsDialog()) {
    FileDialogRequest request;
    request.prompt = "Save ASCII as:";
    request.name = AsciiOutputName(FSSpecName(library));
    request.folder = library.folder;
    request.filters = {{"ASCII Files", {FourCC("ASC ")}}};
    StandardFileReply reply;
    CustomPutFile(request, &reply);
    if (reply.sfGood && !RefuseLibraryInUse(&reply.sfFile))
      WriteAsciiLibrary(&reply.sfFile, {gAsciiOutputVersion, gAsciiModelOption});
  }
  // Reached after a cancelled dialog, a refused target and a failed write alike, so the shared
  // library never stays open after the command.
  CloseSymbolLibrary();
}
