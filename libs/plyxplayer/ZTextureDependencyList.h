// CKD_ZTextureDependencyList: the graphic libraries one movie uses (its
// ".lib" list and libraries added later), at most 10, loaded through the
// player's graphic library manager and given back with the movie. Pictures
// are looked up in the libraries in their load order.
#pragma once

#include <cstdint>

class CKD_ZGfxLibMng;
struct SKD_ZGfxLib;
struct SKD_ZGfxSprite;

class CKD_ZTextureDependencyList {
 public:
  static constexpr int kEntries = 10;

  explicit CKD_ZTextureDependencyList(CKD_ZGfxLibMng* manager) : m_poManager(manager) {}
  ~CKD_ZTextureDependencyList() { ReleaseAll(); }
  CKD_ZTextureDependencyList(const CKD_ZTextureDependencyList&) = delete;
  CKD_ZTextureDependencyList& operator=(const CKD_ZTextureDependencyList&) = delete;

  void LoadFileList(const char* name, bool direct);
  void ReleaseLibrary(const char* name);
  void ReleaseAll();
  SKD_ZGfxSprite* FindSprite(uint32_t id);
  void ReleaseSprite(SKD_ZGfxSprite* sprite);
  int GetCount() const { return m_iCount; }

 private:
  struct SEntry {
    uint8_t slot = 255;
    SKD_ZGfxLib* library = nullptr;
    int16_t uses = 0;
    int16_t loads = 0;
    int16_t order = 0;
  };
  void UnloadEntry(SEntry& e);

  SEntry m_aEntries[kEntries];
  CKD_ZGfxLibMng* m_poManager;
  int m_iCount = 0;
};
