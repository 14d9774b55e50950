#include "gamelib/renderlib/SceneArchives.h"

#include <cstring>

#include "engine/render/ArchiveLoadHelper.h"
#include "engine/render/DX9Archive.h"
#include "engine/render/DX9ArchiveMemory.h"
#include "engine/render/Texture.h"
#include "engine/scene/World.h"
#include "orv/Archive.h"
#include "orv/ClassIds.h"
#include "orv/Memory.h"

namespace {

// Opens the stream archive, loads its root object of class classId and
// hands it to take before the load ends; the archive's result
// (eARCHIVE_BAD_SIGNATURE for the memory-image form).
template <class T, class Take>
ORV::eArchiveResult ArchiveLoadRoot(ORV::CRenderDevice* device, const char* path, unsigned threshold,
                                    uint32_t classId, Take take) {
  char file[264];
  if (!SceneArchivePath(file, path, sizeof file)) return ORV::eARCHIVE_FILE_NOT_OPENED;
  ORV::ArchiveLoadHelper helper;
  helper.SetTexture2dSizeThreshold(threshold);
  ORV::Archive archive;
  ORV::eArchiveResult result = helper.BeginLoad(archive, file, device);
  if (result == ORV::eARCHIVE_OK) {
    T* root = nullptr;
    archive.LoadObject(root, classId);
    result = archive.GetLastResult();
    if (result == ORV::eARCHIVE_OK && !root) result = ORV::eARCHIVE_LOAD_FAILED;
    if (root) take(root, result == ORV::eARCHIVE_OK);
  }
  helper.EndLoad(archive);
  return result;
}

// Loads the file as the engine's memory image (".bin" with its resource
// file ".res") and hands its root object of type T to take. The load
// memory, made with the caller's allocator, holds the image's resources and
// the root's release: on success it goes to the caller (who keeps it as
// long as what was taken), otherwise it is destroyed here.
template <class T, class Take>
bool MemoryArchiveLoadRoot(const char* path, ORV::IAllocator* allocator, void** archiveMemory, Take take) {
  char file[264];
  if (!SceneArchivePath(file, path, sizeof file)) return false;
  auto* memory = ORV::GMemNew<ORV::CDX9ArchiveMemory>(ORV::gmem, __FILE__, __LINE__, __func__);
  if (!memory) return false;
  if (allocator) memory->SetAllocator(allocator);
  bool taken = false;
  {
    ORV::CDX9Archive archive("Load");
    if (archive.StartLoad(ORV::TString<char>(file), *memory) == ORV::GARCHIVE_OK) {
      T* root = archive.LoadRootObject<T>();
      if (root) taken = take(root);
      archive.EndLoad();
    }
  }
  if (taken && archiveMemory) {
    *archiveMemory = memory;
  } else {
    // Without an out parameter nothing could keep the memory alive: what
    // was taken holds its own references.
    ORV::GMemDelete(ORV::gmem, memory);
  }
  return taken;
}

}  // namespace

bool SceneArchivePath(char* dest, const char* path, unsigned size) {
  if (!dest || size == 0) return false;
  dest[0] = '\0';
  if (!path || !*path) return false;
  size_t stem = std::strlen(path);
  const char* dot = std::strrchr(path, '.');
  const char* slash = std::strrchr(path, '\\');
  const char* fwd = std::strrchr(path, '/');
  if (fwd > slash) slash = fwd;
  if (dot && (!slash || dot > slash)) stem = static_cast<size_t>(dot - path);
  if (stem + 5 > size) return false;
  std::memcpy(dest, path, stem);
  std::memcpy(dest + stem, ".bin", 5);
  return true;
}

bool LoadWorldFromBin(ORV::CRenderDevice* device, const char* path, ORV::CWorld** world, void** archiveMemory,
                      ORV::IAllocator* allocator, unsigned threshold) {
  if (world) *world = nullptr;
  if (archiveMemory) *archiveMemory = nullptr;
  if (!world) return false;
  ORV::CWorld* loaded = nullptr;
  const ORV::eArchiveResult result = ArchiveLoadRoot<ORV::CWorld>(
      device, path, threshold, ORV::ClassId::CWorld, [&](ORV::CWorld* root, bool ok) {
        if (!ok) return;
        root->AddRef();  // the archive lets go of its own when the load ends
        loaded = root;
      });
  if (result == ORV::eARCHIVE_BAD_SIGNATURE) {
    // Not a stream archive: the memory-image form of the same file.
    if (loaded) loaded->Release();
    return MemoryArchiveLoadRoot<ORV::CWorld>(path, allocator, archiveMemory, [&](ORV::CWorld* root) {
      root->AddRef();  // the load memory's release table keeps its own
      *world = root;
      return true;
    });
  }
  if (result != ORV::eARCHIVE_OK) {
    if (loaded) loaded->Release();
    return false;
  }
  *world = loaded;
  return loaded != nullptr;
}

bool LoadTexturesFromBin(ORV::CRenderDevice* device, const char* path, ORV::CTextureManager* textures,
                         void** archiveMemory, ORV::IAllocator* allocator, unsigned threshold) {
  if (archiveMemory) *archiveMemory = nullptr;
  if (!textures) return false;
  bool taken = false;
  const ORV::eArchiveResult result = ArchiveLoadRoot<ORV::CTextureManager>(
      device, path, threshold, ORV::ClassId::CTextureManager, [&](ORV::CTextureManager* root, bool ok) {
        if (ok)
          for (unsigned i = 0; i < root->GetSize(); ++i) textures->Add(root->GetAt(i));
        taken = ok;
        ORV::GMemDelete(ORV::gmem, root);
      });
  if (result == ORV::eARCHIVE_BAD_SIGNATURE)
    return MemoryArchiveLoadRoot<ORV::CTextureManager>(path, allocator, archiveMemory, [&](ORV::CTextureManager* root) {
      for (unsigned i = 0; i < root->GetSize(); ++i) textures->Add(root->GetAt(i));
      return true;
    });
  return result == ORV::eARCHIVE_OK && taken;
}

void DestroySceneArchiveMemory(const void* archiveMemory) {
  if (archiveMemory)
    ORV::GMemDelete(ORV::gmem, static_cast<ORV::CDX9ArchiveMemory*>(const_cast<void*>(archiveMemory)));
}
