/*
 * Turns a scene's text file into a table of resolved paths. File types are registered first with
 * AddFileType; Load then looks up each registered key in its ini section and passes the value
 * through ResolvePath, which depends on m_szPath and m_szGamePath. SetGamePath therefore has to
 * come before Load if values use the game folder. Lookups afterwards go by key hash.
 */
#include "gamelib/renderlib/CSceneDescription.h"

#include <cstring>

#include "gamelib/files/IniFile.h"
#include "orv/Hash.h"

namespace {

// Indexed by FileType::section, so the order must match ESection.
const char* const kSceneSections[] = {"SceneDatabase", "GameCustom"};

char SceneLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool SceneStartsWithNoCase(const char* s, const char* prefix) {
  for (; *prefix; ++s, ++prefix)
    if (SceneLower(*s) != SceneLower(*prefix)) return false;
  return true;
}

bool SceneIsSeparator(char c) { return c == '\\' || c == '/'; }

// Capacity must be at least 1, or capacity - 1 wraps around. A null input gives an empty string.
void SceneCopyCut(char* out, size_t capacity, const char* in) {
  size_t n = in ? std::strlen(in) : 0;
  if (n >= capacity) n = capacity - 1;
  if (n) std::memcpy(out, in, n);
  out[n] = '\0';
}

}  // namespace

void CSceneDescription::Clear() {
  m_uCount = 0;
  m_szPath[0] = '\0';
  m_szGamePath[0] = '\0';
}

bool CSceneDescription::AddFileType(const char* key, const char* extension, int section) {
  if (!key || m_uCount >= kMaxTypes) return false;
  FileType& t = m_aTypes[m_uCount++];
  t = FileType();
  SceneCopyCut(t.key, sizeof t.key, key);
  SceneCopyCut(t.extension, sizeof t.extension, extension);
  t.hash = ORV::Hash64(t.key);
  // Any other value falls back to the first section, which keeps the index into kSceneSections in
  // range.
  t.section = (section == SECTION_GAME_CUSTOM) ? SECTION_GAME_CUSTOM : SECTION_SCENE_DATABASE;
  return true;
}

void CSceneDescription::SetGamePath(const char* path) { SceneCopyCut(m_szGamePath, sizeof m_szGamePath, path); }

bool CSceneDescription::Load(const char* path) {
  if (!path || !*path || std::strlen(path) > kPathSize) return false;
  // ResolvePath takes the base folder from m_szPath, so it is stored before any value is resolved.
  std::strcpy(m_szPath, path);
  const char* dot = std::strrchr(path, '.');
  const char* sep = std::strrchr(path, '\\');
  const char* fwd = std::strrchr(path, '/');
  if (fwd > sep) sep = fwd;
  // A dot before the last separator belongs to a folder name, and dot[4] rejects longer extensions
  // such as .scnx.
  if (!dot || dot < sep || !SceneStartsWithNoCase(dot, ".scn") || dot[4] != '\0') return false;
  CKD_IniFile ini;
  if (!ini.Load(path)) return false;
  for (uint32_t i = 0; i < m_uCount; ++i) {
    FileType& t = m_aTypes[i];
    char value[kPathSize];
    t.path[0] = '\0';
    // A value that does not fit is emptied, since ResolvePath may leave a cut path behind.
    if (ini.GetString(kSceneSections[t.section], t.key, value, sizeof value) && value[0])
      if (!ResolvePath(t.path, value, sizeof t.path)) t.path[0] = '\0';
  }
  return true;
}

// If two types share a hash, the one registered first answers.
const char* CSceneDescription::FindFile(uint64_t hash) const {
  for (uint32_t i = 0; i < m_uCount; ++i)
    if (m_aTypes[i].hash == hash) return m_aTypes[i].path;
  return "";
}

const char* CSceneDescription::GetFile(const char* key) const { return key ? FindFile(ORV::Hash64(key)) : ""; }

bool CSceneDescription::ResolvePath(char* dest, const char* source, size_t size) const {
  if (!dest || !source || size == 0) return false;
  const char* colon = std::strchr(source, ':');
  const char* firstSep = std::strpbrk(source, "\\/");
  if (colon && (!firstSep || colon < firstSep)) {
    SceneCopyCut(dest, size, source);
    return std::strlen(source) < size;
  }
  std::string out;
  const char* rest = source;
  if (SceneStartsWithNoCase(source, "[GamePath]")) {
    out = m_szGamePath;
    if (!out.empty() && !SceneIsSeparator(out.back())) out += '\\';
    // Skips the 10 characters of [GamePath]. One separator after it is dropped because a non-empty
    // game path already ends in one here: D:\game and [GamePath]\cars give D:\game\cars.
    rest = source + 10;
    if (SceneIsSeparator(*rest)) ++rest;
    out += rest;
    SceneCopyCut(dest, size, out.c_str());
    return out.size() < size;
  }
  // Relative to the description's folder.
  const char* last = nullptr;
  for (const char* p = m_szPath; *p; ++p)
    if (SceneIsSeparator(*p)) last = p;
  out.assign(m_szPath, last ? static_cast<size_t>(last - m_szPath + 1) : 0);
  const size_t floor = (out.size() >= 2 && out[1] == ':') ? 3 : 0;  // never above the drive
  while (*rest) {
    if (rest[0] == '.' && rest[1] == '.' && SceneIsSeparator(rest[2])) {
      // Drop the last folder of what is built so far.
      if (out.size() > floor) {
        size_t end = out.size() - 1;  // the separator that ends it
        size_t cut = end;
        while (cut > floor && !SceneIsSeparator(out[cut - 1])) --cut;
        out.resize(cut);
      }
      rest += 3;
    } else if (rest[0] == '.' && SceneIsSeparator(rest[1])) {
      rest += 2;
    } else {
      out += *rest++;
    }
  }
  if (out.size() >= size) {
    dest[0] = '\0';
    return false;
  }
  std::strcpy(dest, out.c_str());
  return true;
}

std::string WriteSceneDescription(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string text = "[SceneDatabase]\n";
  for (const auto& e : entries) text += e.first + " = " + e.second + "\n";
  return text;
}
