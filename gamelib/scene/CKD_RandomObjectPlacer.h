// ORV::CKD_RandomObjectPlacer: scatters scene objects over the children of
// placement roots without repetition. A root is a node of the world whose
// children are the candidate positions; every object naming the root gets
// a different child, drawn at random, until none is left. The child count
// of a root is fixed when it is first used.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace ORV {

class CObject3d;
class CWorld;

class CKD_RandomObjectPlacer {
 public:
  // Seeded from the clock; tests give their own seed.
  CKD_RandomObjectPlacer();
  explicit CKD_RandomObjectPlacer(int32_t seed) : m_seed(seed) {}
  virtual ~CKD_RandomObjectPlacer() = default;

  void AddRoot(const char* name);
  bool IsRoot(const char* name) const;
  // Every child free again; a new seed (the given one, or the clock's).
  void Reset();
  void Reset(int32_t seed);
  CObject3d* FindRoot(CWorld* world, const char* name) const;
  // A free child of a registered root, or null.
  CObject3d* PickChild(CObject3d* root);
  CObject3d* PickPosition(CWorld* world, const char* rootName) { return PickChild(FindRoot(world, rootName)); }

 private:
  struct SRoot {
    bool used = false;
    std::vector<uint8_t> available;
  };
  std::map<uint64_t, SRoot> m_roots;
  int32_t m_seed;
};

}  // namespace ORV
