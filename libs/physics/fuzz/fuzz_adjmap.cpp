// Adjacency-map loader against arbitrary bytes: a load either fails cleanly
// or gives a map whose every query stays inside its arrays.
#include <cstddef>
#include <cstdint>

#include "libs/physics/AdjMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CKD_AdjMap map;
  if (map.LoadFromMemory(data, size) != 0) return 0;
  char name[64];
  int len = 0;
  for (int i = -1; i <= map.GetNumOfTerrainType(); ++i) map.GetTerrainTypeName(i, name, sizeof name, &len);
  CKD_StcTriangle walker;
  const AdjTriangle& t = map.GetTriangle(0);
  const ORV::GVector3 c = t.GetCentre();
  if (walker.Locate(c.x, c.z, &map)) {
    walker.MoveTo(ORV::GVector3(c.x + 37.0f, c.y - 1.0f, c.z - 23.0f));
    walker.MoveTo(ORV::GVector3(c.x - 11.0f, c.y, c.z + 5.0f));
  }
  float d1, d2;
  int index = -1;
  map.MeasureSideDistances(c, ORV::GVector3(1.0f, 0.0f, 0.0f), &d1, &d2, &index, nullptr, nullptr, nullptr);
  CollisionContact contact{};
  contact.m_vA = ORV::GVector3(c.x, c.y + 2.0f, c.z);
  contact.m_vB = ORV::GVector3(c.x + 1.0f, c.y - 2.0f, c.z);
  map.SegmentCollision(contact, 0.0f, 0.0f, nullptr);
  return 0;
}
