#include "gamelib/shell/adapters/CKD_LauncherSettingsAdapter.h"

CKD_LauncherSettingsAdapter* CKD_LauncherSettingsAdapter::Instance() {
  static CKD_LauncherSettingsAdapter s;
  return &s;
}

bool CKD_LauncherSettingsAdapter::GetApplicationDataPath(std::string* folder) {
  // The store answers the length first, then the text; a length past any
  // real folder's is refused rather than allocated.
  uint32_t length = 0;
  if (!::GetApplicationDataPath(nullptr, &length) || length == 0 || length > 4096) return false;
  std::string text(length, '\0');
  char* buffer = &text[0];
  if (!::GetApplicationDataPath(&buffer, &length)) return false;
  text.resize(length < text.size() ? length : text.size());
  *folder = text;
  return true;
}
