// RenderLib::CSorter and its three kinds: the orderings a section's
// plug-in puts its render list in. By material keeps items that share a
// material, effect and technique next to each other (so the drawing
// routine begins and ends materials as rarely as it can), orders the
// materials of one technique by texture and colour (so that copies of one
// material on many objects draw together) and puts items whose objects
// draw themselves last; by inverse distance draws back to
// front; overlapping-by-inverse-distance goes back to front only where the
// projected circles of two objects overlap, and by material elsewhere.
#pragma once

#include <cstdint>

#include "gamelib/renderlib/RenderItem.h"
#include "gamelib/renderlib/RenderLibClassIds.h"
#include "orv/Object.h"

namespace RenderLib {

// Whether x goes before y.
bool CompareMeshesByMaterial(const RenderItem* x, const RenderItem* y);
bool CompareMeshesByInvDist(const RenderItem* x, const RenderItem* y);
bool CompareOverlappingMeshesByInvDist(const RenderItem* x, const RenderItem* y);

class CSorter : public ORV::Object {
 public:
  unsigned GetClassId() const override = 0;
  // Sorts [first, last) in place; the order of equal items is not kept.
  virtual void Sort(RenderItem** first, RenderItem** last) const = 0;
};

class CSortMeshesByMaterial : public CSorter {
 public:
  unsigned GetClassId() const override { return ClassId::CSortMeshesByMaterial; }
  void Sort(RenderItem** first, RenderItem** last) const override;
};

// "SortMeshesByInverseCameraDistance": overlapping meshes by distance.
class CSortOverlappingMeshesByInvDist : public CSorter {
 public:
  unsigned GetClassId() const override { return ClassId::CSortOverlappingMeshesByInvDist; }
  void Sort(RenderItem** first, RenderItem** last) const override;
};

// "SortAllMeshesByInverseCameraDistance": every mesh back to front.
class CSortMeshesByInvDist : public CSorter {
 public:
  unsigned GetClassId() const override { return ClassId::CSortMeshesByInvDist; }
  void Sort(RenderItem** first, RenderItem** last) const override;
};

}  // namespace RenderLib
