// The menu background's "3D" layer: while it is active the in-race layouts
// are hidden (their draw-enable counter lowered once), so a menu over a
// race shows no race HUD.
#pragma once

#include <cstdint>

class CKD_BackgroundMng;

class CKD_Background3D {
 public:
  ~CKD_Background3D() { Release(); }

  void Activate(CKD_BackgroundMng* owner);
  void Release();

  bool IsActive() const { return m_bActive; }
  CKD_BackgroundMng* GetOwner() const { return m_poOwner; }

  int32_t m_iMode = 0;  // 1 while active, 0 when released, 4 on request
  uint8_t m_uOption = 1;

  // The byte the quit dialog reads; the layer gives it back as it found it.
  static uint8_t s_uSharedByte;

 private:
  CKD_BackgroundMng* m_poOwner = nullptr;
  uint8_t m_uSavedByte = 0;
  bool m_bActive = false;
};
