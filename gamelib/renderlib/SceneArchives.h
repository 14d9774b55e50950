// Loading an engine world, or a set of textures, from an engine archive:
// the given path with its extension replaced by ".bin" (the resource pack
// beside it, ".res"). The stream form is tried first; an archive that is
// not a stream archive (bad signature) is read as the engine's memory-image
// form (the image with its resource file, ".res" as well). On failure the
// out parameters hold nothing.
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

// On success *world holds one reference. *archiveMemory is null for the
// stream form; for a memory image it is the image's load memory (an
// ORV::CDX9ArchiveMemory, made with allocator when one is given), which the
// caller keeps at least as long as the world and then destroys with
// DestroySceneArchiveMemory.
bool LoadWorldFromBin(ORV::CRenderDevice* device, const char* path, ORV::CWorld** world, void** archiveMemory,
                      ORV::IAllocator* allocator, unsigned textureSizeThreshold);
// Adds every texture of the archive's texture manager to textures (one
// reference each); *archiveMemory as for worlds.
bool LoadTexturesFromBin(ORV::CRenderDevice* device, const char* path, ORV::CTextureManager* textures,
                         void** archiveMemory, ORV::IAllocator* allocator, unsigned textureSizeThreshold);
// Destroys a load memory the loaders above handed out (null does nothing).
void DestroySceneArchiveMemory(const void* archiveMemory);
