// RenderLib::RenderItem and RenderLib::ObjectSortRecord: what a section's
// plug-in hands to the drawing routine. Every object of a section has one
// sort record (its projected circle and view depth, and its reflection
// matrices); every mesh to draw is one item pointing back at its record,
// and an object that cannot be drawn mesh by mesh is one item of its own
// that the drawing routine asks to draw itself. A render list is an array
// of item pointers in drawing order.
#pragma once

#include <cstdint>
#include <vector>

namespace ORV {
class CMesh;
class CObject3d;
struct GMatrix;
}  // namespace ORV

namespace RenderLib {

// A reflection matrix that changes every frame (the race code's
// double-buffered reflection job): the render side reads ReadMatrix. The
// world keeps these by object; a section in Dynamic reflection mode draws
// each item through its object's one.
class IDynamicReflection {
 public:
  virtual const ORV::GMatrix& ReadMatrix() const = 0;

 protected:
  ~IDynamicReflection() = default;
};

struct ObjectSortRecord {
  ORV::CObject3d* object = nullptr;
  float projectedX = 0.0f;
  float projectedY = 0.0f;
  float projectedRadius = 0.0f;  // -1 when the centre is not in front of the camera
  float viewDepth = 0.0f;
  uint8_t overlapTest = 0;  // 1 when computed by the Sort plug-in
  uint8_t layer = 0;
  int32_t index = 0;
  const ORV::GMatrix* precomputedReflection = nullptr;
  const IDynamicReflection* dynamicReflection = nullptr;
};

struct RenderItem {
  ORV::CMesh* mesh = nullptr;  // null: the object draws itself
  const ORV::GMatrix* world = nullptr;
  ORV::CObject3d* object = nullptr;
  const ORV::GMatrix* precomputedReflection = nullptr;
  const IDynamicReflection* dynamicReflection = nullptr;
  ObjectSortRecord* record = nullptr;
  uint8_t skinned = 0;
  uint8_t instanced = 0;
  uint8_t drawnByObject = 0;
  uint8_t visible = 0;
};

using RenderList = std::vector<RenderItem*>;

}  // namespace RenderLib
