#include "gamelib/renderlib/SceneArchives.h"

#include <cstring>

#include "engine/render/ArchiveLoadHelper.h"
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
                      ORV::IAllocator*, unsigned threshold) {
  if (world) *world = nullptr;
  if (archiveMemory) *archiveMemory = nullptr;
  if (!world) return false;
  ORV::CWorld* loaded = nullptr;
  // A bad signature means the memory-image form, which has no reader yet:
  // like any other failure it gives false.
  const ORV::eArchiveResult result = ArchiveLoadRoot<ORV::CWorld>(
      device, path, threshold, ORV::ClassId::CWorld, [&](ORV::CWorld* root, bool ok) {
        if (!ok) return;
        root->AddRef();  // the archive lets go of its own when the load ends
        loaded = root;
      });
  if (result != ORV::eARCHIVE_OK) {
    if (loaded) loaded->Release();
    return false;
  }
  *world = loaded;
  return loaded != nullptr;
}

bool LoadTexturesFromBin(ORV::CRenderDevice* device, const char* path, ORV::CTextureManager* textures,
                         void** archiveMemory, ORV::IAllocator*, unsigned threshold) {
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
  return result == ORV::eARCHIVE_OK && taken;
}
