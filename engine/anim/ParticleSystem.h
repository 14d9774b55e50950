// ORV::CParticleSystem: a scene object that owns a pool of particles, the
// point emitters that spawn them (one reference each), the affectors that
// move, age and kill them (pointed at, not owned) and the "ParticleMesh"
// that draws them: 64 copies of the particle shape told apart by the w of
// their positions, drawn through a particle material whose vertex shader
// reads per-particle palettes, one pass per 64 particles.
//
// The update side changes the working array and writes the live particles,
// packed at the front, into the buffer at the updating index; the render
// side draws the buffer at the rendering index. SwapBuffers advances the
// ring and runs only at the frame's synchronisation point.
//
// Nothing of the particles, emitters, affectors or mesh is archived: the
// record is the scene object's.
#pragma once

#include <cstdint>

#include "engine/anim/ParticleArray.h"
#include "engine/scene/Object3d.h"
#include "orv/GColor.h"
#include "orv/GVector.h"
#include "orv/GrowableArray.h"
#include "orv/OrvExport.h"
#include "orv/TString.h"

namespace ORV {

class CMesh;
class CPointEmitter;
class IParticleAffector;
class IParticleMaterial;
class ITexture;
class IVertexBuffer;

enum eParticleSystemResult : int32_t { eParticleSystem_Failure = -1, eParticleSystem_Success = 1 };

class ORV_API CParticleSystem : public CObject3d {
 public:
  // The geometry of one particle around its origin. Normals, texture
  // coordinates, colours and indices may be left empty; Initialize derives
  // them. Indices are a triangle list.
  struct ORV_API ParticleShape {
    CGrowableArray<GVector3> m_aPositions;
    CGrowableArray<GVector3> m_aNormals;
    CGrowableArray<GVector2> m_aTexCoords;
    CGrowableArray<GColor> m_aColors;
    CGrowableArray<uint16_t> m_aIndices;

    void AddVertex(const GVector3& position, const GVector3* normal, const GVector2* uv, const GColor* colour);
    void AddIndex(uint16_t index) { m_aIndices.push_back(index); }
    void AddIndices(const uint16_t* indices, unsigned count);
    void Clear();
  };

  // Particles per batch: one material pass draws this many.
  static constexpr unsigned kBatch = 64;

  CParticleSystem() {}
  ~CParticleSystem() override;

  unsigned GetClassId() const override { return ClassId::CParticleSystem; }
  static CObject3d* Create();

  // Sizes the pools (the count padded to a multiple of 64) and builds the
  // mesh with its material: a particle material of the class given (the
  // generic one unless told), the effect loaded into it. Answers failure,
  // leaving the system as it was, when called twice, when the shape has
  // fewer than three positions or more than 16-bit indices can reach in a
  // batch, or when an allocation or a class look-up fails (a class that is
  // no particle material among them).
  eParticleSystemResult Initialize(unsigned emitters, unsigned particles, unsigned buffers,
                                   const TString<char>& effect, const ITexture& texture, const ParticleShape* shape,
                                   bool sharedRange, unsigned materialClass = ClassId::CParticleEffectMaterial);
  // Gives the emitter its slot range and a reference; failure (nothing
  // changes) for null, before Initialize or when the list cannot grow.
  eParticleSystemResult AddEmitter(CPointEmitter* emitter);
  eParticleSystemResult AddAffector(IParticleAffector* affector);

  // One update step: affectors, emitters, then the live particles packed
  // into the updating buffer.
  void Update(float& time, float& timeStep) override;
  // Draws the rendering buffer (nothing before Initialize).
  void Render(const CRenderDeviceStateContext& context, const CCamera* camera, uint32_t flags) const override;
  bool IntersectLine(SPickData&, uint32_t) const override { return false; }
  void SwapBuffers();

  CParticleArray* GetUpdatingParticleArray() { return BufferAt(m_uUpdating); }
  const CParticleArray* GetUpdatingParticleArray() const { return BufferAt(m_uUpdating); }
  CParticleArray* GetRenderingParticleArray() { return BufferAt(m_uRendering); }
  const CParticleArray* GetRenderingParticleArray() const { return BufferAt(m_uRendering); }
  CParticleArray& GetSourceParticleArray() { return m_oSource; }
  const CParticleArray& GetSourceParticleArray() const { return m_oSource; }
  unsigned GetActiveCount(unsigned buffer) const { return buffer < m_auActive.size() ? m_auActive[buffer] : 0; }
  bool AnyActiveUpdatingParticles() const { return GetActiveCount(m_uUpdating) != 0; }
  bool AnyActiveRenderingParticles() const { return GetActiveCount(m_uRendering) != 0; }
  unsigned GetUpdatingIndex() const { return m_uUpdating; }
  unsigned GetRenderingIndex() const { return m_uRendering; }
  unsigned GetNumBuffers() const { return m_aBuffers.size(); }
  void ResetParticleArray() { m_oSource.KillParticles(); }
  const CGrowableArray<CPointEmitter*>& GetPointEmitters() const { return m_apEmitters; }
  const CGrowableArray<IParticleAffector*>& GetParticleAffectors() const { return m_apAffectors; }
  // Null before Initialize.
  IParticleMaterial* GetParticleMaterial() const;
  // False (nothing set) before Initialize.
  bool SetTexture(const ITexture& texture);
  const CMesh* GetMesh() const { return m_pMesh; }
  bool IsInitialized() const { return m_bInitialized; }

 protected:
  // A vertex buffer of the class filled with count x size bytes of data
  // (one reference), or null.
  static IVertexBuffer* CreateVertexBuffer(unsigned classId, unsigned count, unsigned size, const void* data);

 private:
  CParticleArray* BufferAt(unsigned i) { return i < m_aBuffers.size() ? &m_aBuffers[i] : nullptr; }
  const CParticleArray* BufferAt(unsigned i) const { return i < m_aBuffers.size() ? &m_aBuffers[i] : nullptr; }

  CParticleArray m_oSource;
  CGrowableArray<CParticleArray> m_aBuffers;
  CGrowableArray<uint32_t> m_auActive;
  CGrowableArray<IParticleAffector*> m_apAffectors;
  CGrowableArray<CPointEmitter*> m_apEmitters;
  CMesh* m_pMesh = nullptr;
  uint32_t m_uFreeSlots = 0;
  uint32_t m_uEmitterCount = 0;
  bool m_bInitialized = false;
  bool m_bSharedRange = false;
  uint32_t m_uRendering = 0;
  uint32_t m_uUpdating = 0;
};

}  // namespace ORV
