#include "Setupbox/ProfileIni.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "pl/file.h"

namespace sbx {
namespace {

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

bool ReadLines(const std::string& file, std::vector<std::string>* lines) {
  std::string path;
  pl::ResolvePath(file.c_str(), &path);
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines->push_back(line);
  }
  return true;
}

bool IsSection(const std::string& line, std::string* name) {
  std::string t = Trim(line);
  if (t.size() < 2 || t.front() != '[') return false;
  size_t close = t.find(']');
  if (close == std::string::npos) return false;
  *name = Trim(t.substr(1, close - 1));
  return true;
}

bool IsKey(const std::string& line, std::string* key, std::string* value) {
  std::string t = Trim(line);
  if (t.empty() || t[0] == ';') return false;
  size_t eq = t.find('=');
  if (eq == std::string::npos) return false;
  *key = Trim(t.substr(0, eq));
  *value = Trim(t.substr(eq + 1));
  return true;
}

bool Find(const std::string& file, const char* section, const char* key, std::string* value) {
  std::vector<std::string> lines;
  if (!ReadLines(file, &lines)) return false;
  bool inSection = false;
  for (const std::string& line : lines) {
    std::string name, k, v;
    if (IsSection(line, &name)) {
      inSection = strcasecmp(name.c_str(), section) == 0;
    } else if (inSection && IsKey(line, &k, &v) && strcasecmp(k.c_str(), key) == 0) {
      *value = v;
      return true;
    }
  }
  return false;
}

}  // namespace

int32_t IniGetInt(const std::string& file, const char* section, const char* key, int32_t def) {
  std::string v;
  if (!Find(file, section, key, &v)) return def;
  return static_cast<int32_t>(std::strtol(v.c_str(), nullptr, 10));
}

std::string IniGetString(const std::string& file, const char* section, const char* key, const char* def) {
  std::string v;
  if (!Find(file, section, key, &v)) return def;
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return v;
}

bool IniSetString(const std::string& file, const char* section, const char* key, const std::string& value) {
  std::vector<std::string> lines;
  ReadLines(file, &lines);  // a missing file starts empty
  const std::string entry = std::string(key) + "=" + value;
  bool inSection = false, done = false;
  size_t sectionEnd = std::string::npos;  // line after the section's last key
  for (size_t i = 0; i < lines.size() && !done; ++i) {
    std::string name, k, v;
    if (IsSection(lines[i], &name)) {
      if (inSection) break;
      inSection = strcasecmp(name.c_str(), section) == 0;
      if (inSection) sectionEnd = i + 1;
    } else if (inSection) {
      if (IsKey(lines[i], &k, &v)) {
        if (strcasecmp(k.c_str(), key) == 0) {
          lines[i] = entry;
          done = true;
        }
        sectionEnd = i + 1;
      }
    }
  }
  if (!done) {
    if (sectionEnd == std::string::npos) {
      lines.push_back(std::string("[") + section + "]");
      lines.push_back(entry);
    } else {
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(sectionEnd), entry);
    }
  }
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return pl::ReplaceFile(file.c_str(), text.data(), text.size());
}

bool IniSetInt(const std::string& file, const char* section, const char* key, int32_t value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", value);
  return IniSetString(file, section, key, buf);
}

}  // namespace sbx
