// Loading an engine world, or a set of textures, from an engine archive:
// the given path with its extension replaced by ".bin" (the resource pack
// beside it, ".res"). The stream form is tried first; an archive that is
// not a stream archive (bad signature) is the engine's memory-image form,
// which this build cannot read yet: the loaders then answer false. On
// failure the out parameters hold nothing.
#pragma once

namespace ORV {
class CRenderDevice;
class CTextureManager;
class CWorld;
class IAllocator;
}  // namespace ORV

// The path with its extension (if any, after the last folder separator)
// replaced by ".bin"; false when the result would not fit in size bytes.
bool SceneArchivePath(char* dest, const char* path, unsigned size);

// On success *world holds one reference and *archiveMemory is null (a
// memory image would have to outlive the world).
bool LoadWorldFromBin(ORV::CRenderDevice* device, const char* path, ORV::CWorld** world, void** archiveMemory,
                      ORV::IAllocator* allocator, unsigned textureSizeThreshold);
// Adds every texture of the archive's texture manager to textures (one
// reference each).
bool LoadTexturesFromBin(ORV::CRenderDevice* device, const char* path, ORV::CTextureManager* textures,
                         void** archiveMemory, ORV::IAllocator* allocator, unsigned textureSizeThreshold);
