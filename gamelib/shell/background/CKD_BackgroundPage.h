// The menu background's page layer: a menu page of its own shown behind the
// menus, entered at its "FRM_ENTER" label when it changes and sent to
// "FRM_END" when the background ends. Where the RAM drive exists the page
// file is kept preloaded in the menu player between uses.
#pragma once

#include <cstdint>

class CKD_BackgroundMng;

class CKD_BackgroundPage {
 public:
  static constexpr unsigned kFileSize = 64;

  ~CKD_BackgroundPage() { Release(); }

  // The page to show at the next Activate; false (reported) when the name does not fit.
  bool SetRequest(const char* file, bool keepCached);
  void Activate(CKD_BackgroundMng* owner);
  void SendEnd();
  void Release();
  void ReleaseCached();

  bool IsActive() const { return m_bActive; }
  const char* GetRequestedFile() const { return m_szRequested; }
  const char* GetCurrentFile() const { return m_szCurrent; }
  bool GetKeepCached() const { return m_bKeepCached != 0; }
  int32_t GetPageId() const { return m_iPageId; }
  int32_t GetCachedId() const { return m_iCachedId; }
  CKD_BackgroundMng* GetOwner() const { return m_poOwner; }

 private:
  char m_szCurrent[kFileSize] = {};
  int32_t m_iPageId = -1;
  bool m_bEnded = false;
  int32_t m_iCachedId = -1;
  char m_szCached[kFileSize] = {};
  CKD_BackgroundMng* m_poOwner = nullptr;
  char m_szRequested[kFileSize] = {};
  uint8_t m_bKeepCached = 0;
  bool m_bActive = false;
};
