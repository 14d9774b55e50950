// CKD_AnimationSet: the race's rider animations, read from
// "Data\Animations.xml" and kept by the race resource helper for the whole
// process. Every entry of the file becomes a CKD_SkelAnimation under the
// key level x 128 + id, created empty; its key data is read from its
// archive at once when autoloaded, else on the first Get. Find keeps a
// one-entry cache because the pose code asks for the same animation many
// times in a row.
#pragma once

#include <cstdint>

#include "gamelib/vehicles/rider/CKD_SkelAnimation.h"

class IKD_RiderResources;

class CKD_AnimationSet {
 public:
  enum { kMaxId = 127, kMaxLevel = 3, kMaxKeys = (kMaxLevel + 1) * 128 };

  CKD_AnimationSet() = default;
  ~CKD_AnimationSet() { Clear(); }
  CKD_AnimationSet(const CKD_AnimationSet&) = delete;
  CKD_AnimationSet& operator=(const CKD_AnimationSet&) = delete;

  // Reads the file for one level of detail (0 for riders; levels above 3
  // are refused); animations get one track slot per reference target.
  // False when the document cannot be opened or filled.
  bool Load(const char* path, int level, unsigned targets, IKD_RiderResources* resources);
  ORV::CKD_SkelAnimation* Find(int id, int level);
  // Find, loading the key data of an animation that is not loaded (null
  // when that fails; the animation stays in the set).
  ORV::CKD_SkelAnimation* Get(int id, int level, IKD_RiderResources* resources);
  // Releases every animation and empties the set.
  void Clear();
  // Every loaded animation that is not autoloaded loses its key data.
  void UnloadAll();

  bool IsEmpty() const { return m_uCount == 0; }
  unsigned GetCount() const { return m_uCount; }
  float GetBlendingTimeToDifferentGroup() const { return m_fBlendingTimeToDifferentGroup; }
  int32_t GetVersion() const { return m_iVersion; }
  // Searches of the table that the cache did not answer.
  unsigned GetSearchCount() const { return m_uSearches; }
  // The animation under a key (0 .. kMaxKeys - 1), in key order.
  ORV::CKD_SkelAnimation* AtKey(int key) const {
    return key >= 0 && key < kMaxKeys ? m_apByKey[key] : nullptr;
  }

 private:
  void Insert(ORV::CKD_SkelAnimation* animation);

  ORV::CKD_SkelAnimation* m_apByKey[kMaxKeys] = {};  // one reference each
  unsigned m_uCount = 0;
  float m_fBlendingTimeToDifferentGroup = 0.0f;
  int32_t m_iVersion = 0;
  int m_iCachedKey = -1;
  ORV::CKD_SkelAnimation* m_pCached = nullptr;
  unsigned m_uSearches = 0;
};
