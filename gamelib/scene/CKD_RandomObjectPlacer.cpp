/*
 * Hands out the children of registered root objects at random, each at most once until Reset.
 * Roots are keyed by name hash; AddRoot registers them, and PickChild sizes a root's flags on its
 * first use and clears one with every pick.
 */
#include "gamelib/scene/CKD_RandomObjectPlacer.h"

#include "engine/scene/Object3d.h"
#include "engine/scene/World.h"
#include "gamelib/scene/SceneSeed.h"
#include "libs/physics/PhysicsMath.h"
#include "orv/Hash.h"

namespace ORV {

CKD_RandomObjectPlacer::CKD_RandomObjectPlacer() : m_seed(SceneSeedFromClock()) {}

void CKD_RandomObjectPlacer::AddRoot(const char* name) {
  // Adding a name twice keeps the existing root and its flags.
  if (name) m_roots.try_emplace(Hash64(name));
}

bool CKD_RandomObjectPlacer::IsRoot(const char* name) const { return name && m_roots.count(Hash64(name)); }

void CKD_RandomObjectPlacer::Reset() { Reset(SceneSeedFromClock()); }

void CKD_RandomObjectPlacer::Reset(int32_t seed) {
  m_seed = seed;
  // Only the flags return to 1; their number stays as it was at the root's first use.
  for (auto& [hash, root] : m_roots)
    for (uint8_t& flag : root.available) flag = 1;
}

CObject3d* CKD_RandomObjectPlacer::FindRoot(CWorld* world, const char* name) const {
  if (!world || !name) return nullptr;
  const uint64_t hash = Hash64(name);
  const CObjects3dManager& objects = world->GetObjects3dManager();
  for (unsigned i = 0; i < objects.GetSize(); ++i)
    if (objects.GetAt(i) && objects.GetAt(i)->GetId().GetNameHash() == hash) return objects.GetAt(i);
  return nullptr;
}

CObject3d* CKD_RandomObjectPlacer::PickChild(CObject3d* root) {
  if (!root) return nullptr;
  auto it = m_roots.find(root->GetId().GetNameHash());
  if (it == m_roots.end()) return nullptr;
  SRoot& r = it->second;
  if (!r.used) {
    r.used = true;
    r.available.assign(root->GetChildren().size(), 1);
  }
  const unsigned count = static_cast<unsigned>(r.available.size());
  unsigned free = 0, first = 0;
  // Two free children are enough to know that a draw is needed; a single one is taken directly.
  for (unsigned i = 0; i < count && free < 2; ++i)
    if (r.available[i]) {
      if (free == 0) first = i;
      ++free;
    }
  if (free == 0) return nullptr;
  unsigned index = first;
  if (free > 1) {
    do {
      const float x = ::Ran0(m_seed);
      // Rounds to the nearest index: count 5 and x = 0.6 give 2.9, so 2. Taken children are drawn
      // again.
      index = static_cast<unsigned>(static_cast<int>((count - 1) * x + 0.5f)) % count;
    } while (!r.available[index]);
  }
  r.available[index] = 0;
  // Children removed since the first use are not there to give.
  return index < root->GetChildren().size() ? root->GetChildren()[index] : nullptr;
}

}  // namespace ORV
