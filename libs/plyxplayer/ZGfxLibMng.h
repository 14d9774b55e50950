// CKD_ZGfxLibMng: the player's graphic libraries: up to 32 loaded at once,
// shared by reference count, and the table of which library needs which
// (read from "GfxPak\Common.xml"); loading a library loads the one it
// depends on too (at most two per chain). Library identifiers are the key
// identifiers of the library file names.
#pragma once

#include <cstdint>

#include "orv/GrowableArray.h"

namespace ORV {
class CRenderDevice;
class ReleaseQueue;
}  // namespace ORV

struct SKD_ZGfxLib;

// A small fixed list (at most two: a library and the one it depends on).
template <class T>
struct TKD_DependencyList {
  static constexpr int kMax = 2;
  T items[kMax] = {};
  int count = 0;
  bool Add(const T& item) {
    if (count >= kMax) return false;
    items[count++] = item;
    return true;
  }
};

struct SKD_ZHandleGfxLib {
  uint8_t slot = 255;
  uint32_t id = 0;
};
using CKD_ZHandleGfxLibList = TKD_DependencyList<SKD_ZHandleGfxLib>;
using CKD_ZIDGfxLibList = TKD_DependencyList<uint32_t>;

class CKD_ZGfxLibMng {
 public:
  static constexpr int kSlots = 32;
  static constexpr uint8_t kNoSlot = 255;

  CKD_ZGfxLibMng() = default;
  ~CKD_ZGfxLibMng();
  CKD_ZGfxLibMng(const CKD_ZGfxLibMng&) = delete;
  CKD_ZGfxLibMng& operator=(const CKD_ZGfxLibMng&) = delete;

  // The device textures are made for, and the queue they are released
  // through (none: released at once).
  void SetRenderDevice(ORV::CRenderDevice* device) { m_poDevice = device; }
  void SetReleaseQueue(ORV::ReleaseQueue* queue) { m_poReleaseQueue = queue; }

  bool LoadFileList(const char* listFile);
  CKD_ZIDGfxLibList GetDependencies(uint32_t id) const;
  CKD_ZHandleGfxLibList LoadLibrary(const char* name, bool direct);
  void UnloadLibrary(uint32_t id);
  void UnloadLibrary(const CKD_ZHandleGfxLibList& handles);
  uint8_t FindSlot(uint32_t id) const;
  SKD_ZGfxLib* GetLibrary(uint8_t slot) const { return slot < kSlots ? m_apSlots[slot] : nullptr; }
  unsigned GetLoadedCount() const { return m_uLoaded; }
  unsigned GetTableSize() const { return m_oTable.size(); }

  // The identifier of a library file name ("menu.lib"): its CKD_ZID.
  static uint32_t LibraryId(const char* name);

 private:
  struct SEntry {
    uint32_t id;
    bool exists;
    uint32_t dependency;
    char name[64];
  };
  const SEntry* Find(uint32_t id) const;
  uint8_t LoadOne(const char* name, uint32_t id);

  SKD_ZGfxLib* m_apSlots[kSlots] = {};
  unsigned m_uLoaded = 0;
  ORV::CGrowableArray<SEntry> m_oTable;
  ORV::CRenderDevice* m_poDevice = nullptr;
  ORV::ReleaseQueue* m_poReleaseQueue = nullptr;
};
