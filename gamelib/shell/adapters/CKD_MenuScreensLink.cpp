/*
 * Loads and releases the files, menu pages and texture libraries named in preload lists. The
 * caller owns each element, an array of numbers that a load fills and the matching release reads
 * and then clears, so releasing twice does nothing more. File and page names stay in a table here,
 * and the element holds their handle, because the release needs the name again. A page goes into
 * the player's memory if it can, and otherwise its files are cached on the RAM drive.
 */
#include "gamelib/shell/adapters/CKD_MenuScreensLink.h"

#include <cstdio>
#include <cstring>

#include "gamelib/hud/overprints/CKD_Layout_EnableDrawThreadsync.h"
#include "gamelib/shell/adapters/IKD_MenuPlayer.h"
#include "gamelib/shell/adapters/IKD_RamDrive.h"
#include "gamelib/shell/adapters/ShellNeighbours.h"
#include "gamelib/shell/app/ShellReport.h"

namespace {

// The files a page that cannot be preloaded into the player is cached as:
// its movie, its text dictionary, its graphic library and the library's
// data, with what a failure report calls it.
struct SMenuPageFile {
  const char* format;
  const char* kind;
};
// The movie must stay first: LoadMenuPage builds the name for the player from entry 0. The longest
// pattern adds 14 characters to the name, which the callers' buffers of kMaxName + 32 hold with
// the terminator.
constexpr SMenuPageFile kMenuPageFiles[] = {
    {"Menu\\%s.mwf", "File"},
    {"Menu\\Text\\%s.ztd", "Text dictionary"},
    {"GfxPak\\%s.lib", "Library - texture dictionary"},
    {"GfxPak\\%s.bin", "File"},
};

// A plain relative name: printable ASCII, not rooted, no drive, no ".."
// component.
bool MenuScreensNameIsSafe(const std::string& name) {
  if (name.empty() || name[0] == '\\' || name[0] == '/' || name.find(':') != std::string::npos) return false;
  size_t start = 0;
  // Components are compared whole, so "a\..\b" is refused while "a..b" passes. The loop also runs
  // with start at the end of the name, which checks the empty part after a closing separator and
  // then stops.
  while (start <= name.size()) {
    size_t end = name.find_first_of("\\/", start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

uint32_t CKD_MenuScreensLink::KeepName(const char16_t* value, const char* reporter) {
  std::string name;
  for (const char16_t* c = value; c && *c; ++c) {
    // A name that is too long or has other characters is refused outright, not cut, so no
    // different file gets loaded by accident. A null value ends as an empty name, which is refused
    // below.
    if (*c < 0x20 || *c > 0x7E || name.size() >= kMaxName) {
      Shell::Report(reporter, "the name in the list is not a file name of at most %zu characters", kMaxName);
      return 0;
    }
    name += static_cast<char>(*c);
  }
  if (!MenuScreensNameIsSafe(name)) {
    Shell::Report(reporter, "the name \"%s\" is not a relative file name", name.c_str());
    return 0;
  }
  // Handle 0 means that no name was kept, so the counter skips it when it wraps around.
  if (m_uNextName == 0) m_uNextName = 1;
  const uint32_t handle = m_uNextName++;
  m_oNames[handle] = name;
  return handle;
}

void CKD_MenuScreensLink::DropName(uint32_t handle) { m_oNames.erase(handle); }

// The pointer refers to the table's own string and is good only until DropName removes that
// handle.
const char* CKD_MenuScreensLink::GetName(uint32_t handle) const {
  auto found = m_oNames.find(handle);
  return found == m_oNames.end() ? nullptr : found->second.c_str();
}

void CKD_MenuScreensLink::LoadMenuFile(const char16_t* value, int /*index*/, uint32_t* element) {
  if (!element) return;
  // The name stays in the element even if the RAM drive cannot load the file, so the release still
  // asks for its unloading.
  element[0] = KeepName(value, "CKD_PlyxPreloader::LoadMenuFileData");
  const char* name = GetName(element[0]);
  if (name && !Shell::Neighbours().ramDrive->Load(name))
    Shell::Report("CKD_PlyxPreloader::LoadMenuFileData", "File \"%s\" can't be loaded.", name);
}

void CKD_MenuScreensLink::ReleaseMenuFile(uint32_t* element) {
  if (!element) return;
  if (const char* name = GetName(element[0])) Shell::Neighbours().ramDrive->Unload(name);
  DropName(element[0]);
  element[0] = 0;
}

void CKD_MenuScreensLink::LoadMenuPage(const char16_t* value, int /*index*/, uint32_t* element) {
  if (!element) return;
  element[kPageName] = KeepName(value, "CKD_PlyxPreloader::PreloadMenuPages");
  element[kPageMovie] = 0;
  const char* name = GetName(element[kPageName]);
  if (!name) return;
  char file[kMaxName + 32];
  std::snprintf(file, sizeof file, kMenuPageFiles[0].format, name);
  const int32_t id = Shell::Neighbours().menuPlayer->LoadInMemory(file);
  element[kPageMovie] = id > 0 ? static_cast<uint32_t>(id) : 0;
  // A movie id in the element means the player holds the page. Otherwise all four files are tried,
  // and one that fails is reported without stopping the rest.
  if (element[kPageMovie]) return;
  for (const SMenuPageFile& f : kMenuPageFiles) {
    std::snprintf(file, sizeof file, f.format, name);
    if (!Shell::Neighbours().ramDrive->Load(file))
      Shell::Report("CKD_PlyxPreloader::PreloadMenuPages", "%s %s can't be loaded.", f.kind, file);
  }
}

void CKD_MenuScreensLink::ReleaseMenuPage(uint32_t* element) {
  if (!element) return;
  // The movie id tells which way the page was loaded, so only that way is undone. The name is
  // dropped last because the file names are built from it.
  if (element[kPageMovie]) {
    Shell::Neighbours().menuPlayer->UnloadFromMemory(static_cast<int32_t>(element[kPageMovie]));
    element[kPageMovie] = 0;
  } else if (const char* name = GetName(element[kPageName])) {
    char file[kMaxName + 32];
    for (const SMenuPageFile& f : kMenuPageFiles) {
      std::snprintf(file, sizeof file, f.format, name);
      Shell::Neighbours().ramDrive->Unload(file);
    }
  }
  DropName(element[kPageName]);
  element[kPageName] = 0;
}

void CKD_MenuScreensLink::LoadTextureLibrary(const char16_t* value, int /*index*/, uint32_t* element) {
  if (!element) return;
  element[0] = 0;
  const uint32_t handle = KeepName(value, "CKD_PlyxPreloader::LoadTextureLibrary");
  const char* name = GetName(handle);
  if (!name) return;
  char file[kMaxName + 8];
  // The file name is composed before DropName, which frees the text behind name. The element keeps
  // only the library handle, as the release does not need the name.
  std::snprintf(file, sizeof file, "%s.lib", name);
  DropName(handle);
  const int32_t library = Shell::Neighbours().menuPlayer->LoadLibrary(file);
  if (library > 0)
    element[0] = static_cast<uint32_t>(library);
  else
    Shell::Report("CKD_PlyxPreloader::LoadTextureLibrary", "Texture dictionary %s can't be loaded.", file);
}

void CKD_MenuScreensLink::ReleaseTextureLibrary(uint32_t* element) {
  if (!element) return;
  if (element[0]) Shell::Neighbours().menuPlayer->UnloadLibrary(static_cast<int32_t>(element[0]));
  element[0] = 0;
}

// The leading :: picks the global function; without it this method would call itself endlessly.
void CKD_MenuScreensLink::EnableLayoutDraw(bool enable) { ::EnableLayoutDraw(enable); }
