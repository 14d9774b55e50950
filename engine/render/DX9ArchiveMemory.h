// ORV::CDX9ArchiveMemory: the load memory of a Direct3D memory image. It
// holds one reference on every texture and buffer the archive created for
// the image, and gives them back with the image.
#pragma once

#include "orv/GArchiveMemory.h"
#include "orv/GrowableArray.h"
#include "orv/OrvExport.h"

namespace pl::gfx {
class IResource;
}

namespace ORV {

class ORV_API CDX9ArchiveMemory : public GLoadArchiveMemory {
 public:
  CDX9ArchiveMemory() {}
  ~CDX9ArchiveMemory() override;
  // Copying would share the resources without references of its own.
  CDX9ArchiveMemory(const CDX9ArchiveMemory&) = delete;
  CDX9ArchiveMemory& operator=(const CDX9ArchiveMemory&) = delete;

  // Releases the resources (2d textures through the resource cache), then
  // the base's release steps.
  void ReleaseMemory() override;

  // Takes over one reference.
  bool AddResource(pl::gfx::IResource* resource);
  unsigned GetResourceCount() const { return m_resources.size(); }

 private:
  CGrowableArray<pl::gfx::IResource*> m_resources;
};

}  // namespace ORV
