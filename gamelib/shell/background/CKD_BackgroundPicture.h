// The menu background's picture layer: a still 480 by 272 picture drawn as
// four quads from the two textures "<name>_A" and "<name>_B" of the graphic
// library "<name>.lib". Quad 0 takes the first texture whole; quads 1 to 3
// come from the second, the two bottom strips stored turned by a quarter
// turn. Each picture fills a texture page of its library. The layer is set
// and released on the update side and drawn on the render side: a lock
// keeps a release from freeing what a draw is using.
#pragma once

#include <cstdint>
#include <mutex>

#include "gamelib/shell/adapters/IKD_Menu2D.h"

class CKD_BackgroundMng;

class CKD_BackgroundPicture {
 public:
  static constexpr int kQuads = 4;
  static constexpr unsigned kNameSize = 64;

  CKD_BackgroundPicture();
  ~CKD_BackgroundPicture() { Release(); }
  CKD_BackgroundPicture(const CKD_BackgroundPicture&) = delete;
  CKD_BackgroundPicture& operator=(const CKD_BackgroundPicture&) = delete;

  void Activate(CKD_BackgroundMng* owner) {
    std::lock_guard<std::mutex> lock(m_oLock);
    m_poOwner = owner;
    m_bActive = true;
  }
  // Loads the picture's library and textures; the current name does nothing.
  void SetPicture(const char* name);
  void DrawQuads();
  void Release();

  bool IsActive() const { return m_bActive; }
  bool HasQuads() const { return m_poQuads != nullptr; }
  const SKD_Quad2D* GetQuads() const { return m_poQuads; }
  const char* GetName() const { return m_szName; }
  CKD_BackgroundMng* GetOwner() const { return m_poOwner; }

  int32_t m_iWidth = 512;
  int32_t m_iHeight = 448;
  uint8_t m_uOption = 1;

 private:
  void ReleaseLocked();

  std::mutex m_oLock;
  SKD_Quad2D* m_poQuads = nullptr;
  void* m_pTextureA = nullptr;
  void* m_pTextureB = nullptr;
  int32_t m_iLibrary = 0;
  int32_t m_iId = -1;
  bool m_bActive = false;
  CKD_BackgroundMng* m_poOwner = nullptr;
  char m_szName[kNameSize] = {};
  float m_afTransform[16];
};
