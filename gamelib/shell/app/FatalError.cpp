#include "gamelib/shell/app/FatalError.h"

#include <mutex>

namespace Shell {

namespace {

std::mutex g_oFatalLock;
bool g_bFatal = false;
std::string g_strFatal;

}  // namespace

void OnFatalFileError(const char* text) {
  std::lock_guard<std::mutex> lock(g_oFatalLock);
  // The first failure names the file; what follows from it says no more.
  if (g_bFatal) return;
  g_bFatal = true;
  g_strFatal = text ? text : "";
}

bool TakeFatalError(std::string* text) {
  std::lock_guard<std::mutex> lock(g_oFatalLock);
  if (!g_bFatal) return false;
  if (text) *text = g_strFatal;
  g_bFatal = false;
  return true;
}

std::string FatalErrorMessage(const std::string& text) {
  const std::string file = text.empty() ? "a data file" : text;
  return "The game's data could not be read (" + file + ").\nPlease install the game again.";
}

}  // namespace Shell
