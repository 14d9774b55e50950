// Bounds and sort keys over the instances of an instanced mesh. Each
// instance is one record of an instance vertex buffer; its transform is
// stored either as scale, rotation and translation elements or as three
// rows of a transposed 4x3 matrix, each element named by its descriptor
// (null when absent). Meshes and instanced models call these.
#pragma once

#include "engine/render/VertexFormat.h"
#include "engine/scene/AABoundingBox.h"
#include "engine/scene/BoundingSphere.h"
#include "orv/GMatrix.h"
#include "orv/OrvExport.h"

namespace ORV {

class CFrustum;
class IVertexBuffer;

// The six element descriptors of an instance record.
struct SInstanceElements {
  const SVertexElement* m_pScale = nullptr;
  const SVertexElement* m_pRotation = nullptr;
  const SVertexElement* m_pTranslation = nullptr;
  const SVertexElement* m_pRow0 = nullptr;
  const SVertexElement* m_pRow1 = nullptr;
  const SVertexElement* m_pRow2 = nullptr;
};

// What the sort key needs of the view: the eye, the frustum (normalised
// planes) and the model's base radius.
struct SInstanceSortContext {
  GVector3 m_vEye;
  const CFrustum* m_pFrustum;
  float m_fBaseRadius;
};

// The instance's matrix; the buffer must be locked for reading.
ORV_API void BuildInstanceMatrix(const IVertexBuffer& buffer, unsigned instance, const SInstanceElements& elements,
                                 GMatrix& out);
// The union of the local box moved by every instance (unassigned without
// instances or when the buffer cannot be read).
ORV_API void ComputeInstancedAABB(const CAABoundingBox& local, const IVertexBuffer& buffer,
                                  const SInstanceElements& elements, CAABoundingBox& out);
// A sphere around the local sphere moved by every instance, centred on the
// box of the moved centres.
ORV_API void ComputeInstancedBoundingSphere(const IVertexBuffer& buffer, const CBoundingSphere& local,
                                            const SInstanceElements& elements, CBoundingSphere& out);
// The squared distance from the eye to the instance's sphere (0 when the
// eye is inside), or the largest float when the sphere is outside the
// frustum.
ORV_API void ComputeInstanceSortKey(const SInstanceSortContext& context, const GVector3& position,
                                    const GVector3& scale, float& key);

}  // namespace ORV
