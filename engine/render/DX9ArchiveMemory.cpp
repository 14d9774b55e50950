// The Direct3D image's load memory.
#include "engine/render/DX9ArchiveMemory.h"

#include "engine/render/Dx9ResourceCache.h"
#include "pl/gfx/device.h"

namespace ORV {

CDX9ArchiveMemory::~CDX9ArchiveMemory() {
  // Named with its class because virtual dispatch in a destructor would not reach a derived
  // override anyway.
  CDX9ArchiveMemory::ReleaseMemory();
  m_resources.MinimizeCapacity();
}

// Null counts as success. On false the reference has already been released, so the caller must not
// release it again.
bool CDX9ArchiveMemory::AddResource(pl::gfx::IResource* resource) {
  if (!resource) return true;
  if (m_resources.push_back(resource)) return true;
  resource->Release();
  return false;
}

void CDX9ArchiveMemory::ReleaseMemory() {
  CGrowableArray<pl::gfx::IResource*> resources;
  // Emptying the member first means a repeated or nested call finds nothing to release twice.
  resources.swap(m_resources);
  CDX9ResourceCache* cache = CDX9ResourceCache::GetInstance();
  for (pl::gfx::IResource* resource : resources) {
    pl::gfx::IBaseTexture* texture = resource->GetType() == pl::gfx::ResourceType::Texture
                                         ? static_cast<pl::gfx::IBaseTexture*>(resource)
                                         : nullptr;
    if (texture && cache)
      cache->SafeRelease(texture);
    else
      resource->Release();
  }
  GLoadArchiveMemory::ReleaseMemory();
}

}  // namespace ORV
