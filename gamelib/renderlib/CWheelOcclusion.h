// CWheelOcclusion: the soft dark contact patch under every wheel of every
// bike in a race. One textured square per wheel lies on the ground under
// the wheel, turned to its direction of travel, pushed forward by half the
// length the caller gives and faded out as the wheel lifts. It is an engine
// object of category "OverlayDynamic" in the race world, so the section
// drawing that category calls its Render.
//
// Threads: the bike graphics call AddWheel once per wheel per frame on the
// update thread (the quads go to staging vertices); the upload job copies
// them into the spare one of two vertex buffers at the synchronisation
// point and makes it current; Render draws the current one. A frame
// without wheels keeps drawing the last upload.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/scene/Object3d.h"
#include "engine/runtime/ThreadSync.h"
#include "orv/GVector.h"

namespace ORV {
class CEngine;
class CMaterial;
class CVertexDeclaration;
class IIndexBuffer;
class ITexture2d;
class IVertexBuffer;
}  // namespace ORV

class CWheelOcclusion;

// The job that uploads the collected quads at every synchronisation.
class CWheelOcclusionUpdate : public ORV::ThreadSync {
 public:
  explicit CWheelOcclusionUpdate(CWheelOcclusion* owner, uint32_t first, uint32_t second)
      : ThreadSync(0, first, second), m_pOwner(owner) {}
  ~CWheelOcclusionUpdate() override { m_pOwner = nullptr; }
  void UpdateST() override {}
  void RenderST() override {}
  bool SynchronizeST() override;
  void UpdateMT() override {}
  void RenderMT() override {}
  bool SynchronizeMT() override;

 private:
  CWheelOcclusion* m_pOwner;
};

class CWheelOcclusion : public ORV::CObject3d {
 public:
  static constexpr uint32_t kClassId = 0x1C3FC58Au;
  static constexpr float kLift = 0.01f;
  static constexpr uint8_t kDefaultMaxAlpha = 160;

  // Position, texture coordinate, colour (byte 3 alpha): 24 bytes.
  struct Vertex {
    float position[3];
    float uv[2];
    uint8_t colour[4];
  };
  static_assert(sizeof(Vertex) == 24, "the vertex layout is 24 bytes");

  // One wheel as AddWheel turns it into a quad.
  struct WheelRecord {
    ORV::GVector3 position;
    ORV::GVector3 across;
    ORV::GVector3 along;
    uint8_t alpha;
  };

  CWheelOcclusion();
  ~CWheelOcclusion() override;
  static ORV::CObject3d* Create();
  unsigned GetClassId() const override { return kClassId; }

  // Capacity quads of half extent quadSize with the picture at texturePath.
  // The staging side always exists; false when a device resource could not
  // be made (the object then draws nothing).
  bool Initialize(ORV::CEngine* engine, uint32_t capacity, float quadSize, const char* texturePath);
  void SetMaxAlpha(uint8_t alpha) { m_uMaxAlpha = alpha; }
  uint8_t GetMaxAlpha() const { return m_uMaxAlpha; }

  // Update thread, once per wheel per frame. normal: the ground's unit
  // normal; length may be null (no forward push). Wheels beyond the
  // capacity in one frame are dropped.
  void AddWheel(const ORV::GVector3& centre, const ORV::GVector3& direction, const ORV::GVector3& axle,
                const float* length, const ORV::GVector3& groundPoint, const ORV::GVector3& groundNormal);
  // The record AddWheel makes of a wheel (no side effects).
  WheelRecord MakeRecord(const ORV::GVector3& centre, const ORV::GVector3& direction, const ORV::GVector3& axle,
                         const float* length, const ORV::GVector3& groundPoint,
                         const ORV::GVector3& groundNormal) const;

  // Synchronisation point: the frame's quads into the spare vertex buffer.
  void Upload();
  void Render(const ORV::CRenderDeviceStateContext& context, const ORV::CCamera* camera,
              uint32_t flags) const override;

  uint32_t GetCapacity() const { return m_uCapacity; }
  uint32_t GetQuadCount() const { return m_uQuadCount; }
  uint32_t GetDrawVertexCount() const { return m_uDrawVertexCount; }
  uint32_t GetDrawPrimitiveCount() const { return m_uDrawPrimitiveCount; }
  int8_t GetBufferIndex() const { return m_iBufferIndex; }
  const Vertex* GetStagingVertices() const { return m_oStaging.data(); }
  ORV::IVertexBuffer* GetVertexBuffer(unsigned i) const { return m_apVertexBuffers[i & 1u]; }
  ORV::CMaterial* GetMaterial() const { return m_pMaterial; }
  ORV::ITexture2d* GetTexture() const { return m_pTexture; }

 private:
  bool CreateResources(uint32_t vertexCount, uint32_t indexCount, const char* texturePath);
  void WriteQuad(uint32_t quad, const WheelRecord& record);
  void ReleaseResources();

  ORV::CMaterial* m_pMaterial = nullptr;
  ORV::IVertexBuffer* m_apVertexBuffers[2] = {};
  ORV::IIndexBuffer* m_pIndexBuffer = nullptr;
  // Made on first draw when Initialize had no device.
  mutable ORV::CVertexDeclaration* m_pDeclaration = nullptr;
  uint8_t m_uMaxAlpha = kDefaultMaxAlpha;
  float m_fQuadSize = 1.0f;
  ORV::ITexture2d* m_pTexture = nullptr;
  int32_t m_iLayoutMode = 3;
  int32_t m_iPendingRecords = 0;
  int32_t m_iRecordsPerQuad = 1;
  WheelRecord m_oRecord{};
  int8_t m_iBufferIndex = -1;
  uint32_t m_uCapacity = 0;
  uint32_t m_uQuadCount = 0;
  uint32_t m_uDrawVertexCount = 0;
  uint32_t m_uDrawPrimitiveCount = 0;
  std::vector<Vertex> m_oStaging;
  CWheelOcclusionUpdate* m_pJob = nullptr;
  ORV::CEngine* m_pEngine = nullptr;
};
