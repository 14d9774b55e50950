/*
 * Supplies a 16-character machine id that stays the same between runs by keeping it in a file.
 * GetMachineUniqueId reads the file, checks its form, and draws and stores a new id when the text
 * is missing or malformed. The path is the one set by the caller, else one below the user's data
 * directory.
 */
#include "gamelib/onlineservices/util/OlsUniqueId.h"

#include <cstdio>
#include <mutex>

#include "gamelib/onlineservices/util/OlsRandom.h"
#include "pl/file.h"
#include "pl/random.h"
#include "pl/time.h"

namespace OnlineSvc {
namespace {

std::mutex g_olsUniqueIdLock;
std::string g_olsUniqueIdPath;
const char kOlsIdChars[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The form the file must hold: four groups of four letters or digits.
bool OlsIsUniqueIdText(const std::string& s) {
  if (s.size() != 19) return false;
  for (size_t i = 0; i < 19; ++i) {
    const char c = s[i];
    if (i == 4 || i == 9 || i == 14) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
      return false;
    }
  }
  return true;
}

std::string OlsReadIdFile(const std::string& path) {
  FILE* f = pl::FileOpen(path.c_str(), "rb");
  if (!f) return {};
  char buf[32] = {};
  const size_t n = std::fread(buf, 1, sizeof(buf), f);
  pl::FileClose(f);
  std::string s(buf, n);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\0')) s.pop_back();
  return s;
}

}  // namespace

// Callers that go through this pointer can be given another id source.
MachineUniqueIdFn g_getMachineUniqueId = &GetMachineUniqueId;

// Empty when no path is set and there is no data directory.
std::string MachineUniqueIdPath() {
  std::lock_guard<std::mutex> g(g_olsUniqueIdLock);
  if (!g_olsUniqueIdPath.empty()) return g_olsUniqueIdPath;
  const std::string home = pl::UserDataHome();
  return home.empty() ? std::string() : home + "/Tavrigo/QRB09/MachineId";
}

void SetMachineUniqueIdPath(const std::string& path) {
  std::lock_guard<std::mutex> g(g_olsUniqueIdLock);
  g_olsUniqueIdPath = path;
}

std::string GetMachineUniqueId() {
  const std::string path = MachineUniqueIdPath();
  std::string text = path.empty() ? std::string() : OlsReadIdFile(path);
  if (!OlsIsUniqueIdText(text)) {
    // The characters come from the service's generator as before; its seed
    // from the system's random source rather than from the clocks.
    RandSeed(static_cast<int32_t>(pl::RandomU32() ^ pl::TickCount()));
    // Starting with all dashes leaves the separators at 4, 9 and 14 in place.
    text.assign(19, '-');
    for (size_t i = 0; i < 19; ++i)
      if (i != 4 && i != 9 && i != 14) text[i] = kOlsIdChars[RandInRange(0, 62)];
    // Without a path the id is still returned but not kept, so the next call draws another.
    if (!path.empty()) {
      const size_t slash = path.find_last_of('/');
      if (slash != std::string::npos) pl::MakeDirectories(path.substr(0, slash).c_str());
      pl::ReplaceFile(path.c_str(), text.data(), text.size(), true);
    }
  }
  // Drops the dashes: "abcd-efgh-ijkl-mnop" becomes "abcdefghijklmnop".
  return text.substr(0, 4) + text.substr(5, 4) + text.substr(10, 4) + text.substr(15, 4);
}

}  // namespace OnlineSvc
