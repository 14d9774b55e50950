// Vertex declarations shared by every mesh whose streams have the same
// layouts. The render device keeps the live ones in a list and hands out
// references (CRenderDevice::CreateVertexDeclaration); the last release
// returns a declaration to its device, which removes and destroys it.
#pragma once

#include <cstdint>

#include "engine/render/GeometryBinding.h"
#include "orv/GrowableArray.h"
#include "orv/Object.h"
#include "orv/OrvExport.h"
#include "pl/gfx/types.h"

namespace pl::gfx {
class IVertexDeclaration;
}  // namespace pl::gfx

namespace ORV {

class CRenderDevice;
class IIndexBuffer;
class IVertexBuffer;

class ORV_API CVertexDeclaration : public Object {
 public:
  static constexpr unsigned kMaxElements = 64;

  explicit CVertexDeclaration(CRenderDevice* device);
  ~CVertexDeclaration() override;
  DeallocatorFunc GetDeallocatorFunc() const override { return &VertexDeclarationDeallocatorFunc; }
  static void VertexDeclarationDeallocatorFunc(const Object* object);

  // Stream i holds the elements of buffer i; an instance buffer's elements
  // go to the stream after the last one. Creates the device declaration.
  // False for an empty list or when the device refuses the elements.
  virtual bool Build(const CGrowableArray<IVertexBuffer*>& streams, const IVertexBuffer* instance,
                     const IIndexBuffer* indices);
  // Whether Build with these arguments on this device would give the same
  // elements.
  virtual bool Matches(CRenderDevice* device, const CGrowableArray<IVertexBuffer*>& streams,
                       const IVertexBuffer* instance, const IIndexBuffer* indices) const;

  CRenderDevice* GetRenderDevice() const { return m_pDevice; }
  pl::gfx::IVertexDeclaration* GetNativeDeclaration() const { return m_pNative; }
  const pl::gfx::VertexElement* GetElements() const { return m_aElements; }

 private:
  friend class CRenderDevice;
  // The device's destroyed event: the device declaration goes, the elements
  // stay, so that a mesh holding this declaration draws again once the
  // device is created again (RebuildNative).
  void ReleaseNative();
  bool RebuildNative();
  // The render device is being deleted while this declaration is still
  // held: from now on the last release frees it directly.
  void Detach();

  CRenderDevice* m_pDevice;
  pl::gfx::IVertexDeclaration* m_pNative;
  pl::gfx::VertexElement m_aElements[kMaxElements + 1];
};

}  // namespace ORV
