/*
 * Finds embedded resources by trying a short list of folders in order, with the first hit winning.
 * The setters change the program and base names; Folders turns them into the search list afresh on
 * each lookup, so a change takes effect at once. Files are read from Qt's resources on every
 * request, while string tables are parsed on first use and kept by folder. SetResourceProgram
 * clears the base, so a base must be set after it. The shared state has no lock.
 */
#include "platform/core/Resources.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <map>

#include "platform/core/Strings.h"

namespace {

std::string& Program() {
  static std::string program = "common";
  return program;
}

std::string& BaseProgram() {
  static std::string base;
  return base;
}

// Parsed string tables per program folder.
std::map<std::string, std::map<int32_t, std::string>>& StringTables() {
  static std::map<std::string, std::map<int32_t, std::string>> tables;
  return tables;
}

// Leaves out untouched on failure, so callers clear it themselves once every folder has failed.
bool ReadQrc(const std::string& path, std::string& out) {
  QFile file(QString::fromStdString(":/" + path));
  if (!file.open(QIODevice::ReadOnly)) return false;
  QByteArray bytes = file.readAll();
  out.assign(bytes.constData(), size_t(bytes.size()));
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Lines without a leading number are skipped, and a repeated id keeps its last text.
std::map<int32_t, std::string> ParseStringTable(const std::string& text) {
  std::map<int32_t, std::string> table;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    size_t i = 0;
    bool negative = false;
    if (line[i] == '-') {
      negative = true;
      ++i;
    }
    int64_t id = 0;
    size_t digits = 0;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
      id = id * 10 + (line[i] - '0');
      ++i;
      ++digits;
    }
    if (!digits) continue;
    // Only one space separates id and text; further spaces belong to the string.
    if (i < line.size() && line[i] == ' ') ++i;
    std::string raw;
    std::string value;
    // Escapes first (\xHH gives a Windows-1252 byte), the rest converted from UTF-8.
    for (; i < line.size(); ++i) {
      char c = line[i];
      if (c == '\\' && i + 1 < line.size()) {
        char e = line[++i];
        if (e == 'n') {
          raw += '\n';
        } else if (e == 't') {
          raw += '\t';
        } else if (e == 'r') {
          raw += '\r';
        } else if (e == 'x' && i + 2 < line.size() && HexValue(line[i + 1]) >= 0 && HexValue(line[i + 2]) >= 0) {
          // The text gathered so far is converted first to keep the order, and the escaped byte
          // bypasses the conversion. For "a\x41b", "a" is converted, byte 4 * 16 + 1 = 65 is
          // added, and "b" waits for the next conversion.
          value += Utf8ToWin1252(raw);
          raw.clear();
          value += char(HexValue(line[i + 1]) * 16 + HexValue(line[i + 2]));
          i += 2;
        } else {
          // An unknown escape loses its backslash, which also makes "\\" one backslash; an
          // incomplete "\x4" becomes "x4".
          raw += e;
        }
      } else {
        raw += c;
      }
    }
    value += Utf8ToWin1252(raw);
    table[int32_t(negative ? -id : id)] = value;
  }
  return table;
}

// A folder without strings.txt gets an empty table, so it is not looked for again. The reference
// stays valid as other folders are added, since map insertions do not move elements.
const std::map<int32_t, std::string>& TableOf(const std::string& folder) {
  auto& tables = StringTables();
  auto it = tables.find(folder);
  if (it != tables.end()) return it->second;
  std::string text;
  std::map<int32_t, std::string> table;
  if (ReadQrc(folder + "/strings.txt", text)) table = ParseStringTable(text);
  return tables.emplace(folder, std::move(table)).first->second;
}

std::vector<std::string> Folders() {
  std::vector<std::string> folders{Program()};
  if (!BaseProgram().empty() && BaseProgram() != Program()) folders.push_back(BaseProgram());
  if (Program() != "common") folders.push_back("common");
  return folders;
}

}  // namespace

void SetResourceProgram(const std::string& program) {
  Program() = program;
  BaseProgram().clear();
}
void SetResourceBaseProgram(const std::string& base) { BaseProgram() = base; }
const std::string& ResourceProgram() { return Program(); }

bool LoadResourceFile(const std::string& relativePath, std::string& out) {
  for (const auto& folder : Folders())
    if (ReadQrc(folder + "/" + relativePath, out)) return true;
  out.clear();
  return false;
}

bool LoadResource(const std::string& kind, int32_t id, const std::string& ext, std::string& out) {
  return LoadResourceFile(kind + "/" + std::to_string(id) + "." + ext, out);
}

std::vector<int32_t> ListResourceIds(const std::string& kind, const std::string& ext) {
  std::vector<int32_t> ids;
  for (const auto& folder : Folders()) {
    QDir dir(QString::fromStdString(":/" + folder + "/" + kind));
    const QStringList names = dir.entryList({QString::fromStdString("*." + ext)}, QDir::Files);
    for (const QString& name : names) {
      bool ok = false;
      int32_t id = name.section('.', 0, 0).toInt(&ok);
      // An id present in several folders is listed once; names that do not start with a number are
      // skipped.
      if (ok && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Falls back string by string: a program's table may replace a few ids and leave the rest to later
// folders.
bool GetResourceString(int32_t id, std::string& out) {
  for (const auto& folder : Folders()) {
    const auto& table = TableOf(folder);
    auto it = table.find(id);
    if (it != table.end()) {
      out = it->second;
      return true;
    }
  }
  out.clear();
  return false;
}
