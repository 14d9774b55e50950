// Builder of per-instance vertex buffers for hardware instancing: one entry
// per instance (transform in several forms, texture-coordinate shift and
// colour), written into a vertex buffer whose layout the flags choose.
#pragma once

#include <cstdint>

#include "orv/GColor.h"
#include "orv/GMatrix.h"
#include "orv/GQuaternion.h"
#include "orv/GVector.h"
#include "orv/GrowableArray.h"
#include "orv/OrvExport.h"

namespace ORV {

class IVertexBuffer;

class ORV_API InstanceBufferMaker {
 public:
  struct InstanceData {
    float rows[3][4];  // rows 0..2 of the transposed world matrix
    GQuaternion rotation;
    GVector3 scale;
    GVector3 translation;
    GVector2 uvShift;
    GColor colour;
  };

  // Layout flags of CreateInstanceBuffer, in the order the elements are
  // placed.
  enum : unsigned {
    INSTANCE_SCALE = 0x04,        // float3, usage 0, index 4
    INSTANCE_ROTATION = 0x02,     // float4, usage 0, index 5
    INSTANCE_TRANSLATION = 0x01,  // float3, usage 0, index 6
    INSTANCE_MATRIX = 0x40,       // three float4, usage 9, indices 1..3
    INSTANCE_UVSHIFT = 0x10,      // float2, usage 0, index 3
    INSTANCE_RESERVED = 0x20,     // float1, usage 9, index 0 (stays 0)
    INSTANCE_COLOR = 0x08,        // packed colour, usage 5, index 1
  };

  InstanceBufferMaker() {}
  InstanceBufferMaker(const InstanceBufferMaker& other) : m_instances(other.m_instances) {}
  InstanceBufferMaker& operator=(const InstanceBufferMaker& other) {
    m_instances = other.m_instances;
    return *this;
  }

  // Appends an instance; answers its index.
  unsigned AddInstance(const GMatrix& transform, GColor colour, const GVector2& uvShift);
  // Index i must be below GetNumInstances.
  void SetTransform(unsigned i, const GMatrix& transform);
  void SetUVShift(unsigned i, const GVector2& uvShift);
  void SetColor(unsigned i, GColor colour);

  unsigned GetNumInstances() const { return m_instances.size(); }
  const InstanceData& GetInstance(unsigned i) const { return m_instances[i]; }

  // A new buffer of the class (one vertex per instance, pool 0) holding the
  // elements the flags choose, zero elsewhere; one reference. Null for an
  // unknown class, without instances, or when the buffer cannot be made.
  IVertexBuffer* CreateInstanceBuffer(unsigned classId, unsigned flags) const;

 private:
  static void Fill(InstanceData& entry, const GMatrix& transform);
  CGrowableArray<InstanceData> m_instances;
};

}  // namespace ORV
