// ORV::CDX9Archive: the Direct3D memory-image archive. Beside the image
// (".bin") it reads the resource file of the same stem (".res"), creates
// the textures, buffers and effects listed there before the walk, and
// answers the walk's requests for them by resource id. Created textures
// and buffers go to the load memory (a CDX9ArchiveMemory), which keeps them
// as long as the image; effects are held until EndLoad, by then the walked
// objects took their own references.
//
// In building mode the same walk collects the resources the objects hold,
// and BuildImagePair writes the image with its resource file: textures as
// DDS images, buffers with their contents, effects as external names.
#pragma once

#include <cstdint>
#include <map>
#include <type_traits>

#include "engine/render/DX9ArchiveMemory.h"
#include "orv/ClassIds.h"
#include "orv/GArchive.h"
#include "orv/OrvExport.h"
#include "pl/gfx/device.h"

namespace ORV {

class EffectWrapper;

class ORV_API CDX9Archive : public GArchive {
 public:
  explicit CDX9Archive(const char* name = "");
  ~CDX9Archive() override;
  static GArchive* Create(const char* name);

  unsigned GetClassId() const override { return ClassId::CDX9Archive; }
  // The memory must be a CDX9ArchiveMemory. Answers the base's codes and,
  // for the resource file, -5 (missing), -4, -2 and -1; on any failure the
  // image goes back to the memory as with the base's failures.
  int StartLoad(const TString<char>& path, GLoadArchiveMemory& memory) override;
  // The base's, then gives back the effects' references.
  int EndLoad() override;

  // A device resource member (loading: the resource with one reference
  // added, null when the id names none of its kind).
  template <class R>
  unsigned DeserializeDX9Resource(unsigned offset, R*& resource) {
    static_assert(std::is_base_of<pl::gfx::IResource, R>::value, "device resources only");
    if (GetMode() == Mode::Sizing || WalkFailed()) return 0;
    uint32_t at = 0;
    if (!MemberOffset(offset, 4, at)) return 0;
    if (IsBuilding()) {
      WriteWord(at, BuildResourceKey(resource));
      return 4;
    }
    pl::gfx::IResource* found = FindResource(ReadWord(at));
    R* typed = found ? dynamic_cast<R*>(found) : nullptr;
    if (typed) typed->AddRef();
    resource = typed;
    return 4;
  }
  // An effect member (loading: no reference added; the holder adds its own).
  unsigned DeserializeDX9Effect(unsigned offset, EffectWrapper*& effect);
  // A vertex declaration word: stepped over, the class makes its own.
  unsigned DeserializeDX9VertexDeclaration(unsigned offset) { return Blank(offset); }

  // Building: the image and its resource file of the graph from root.
  bool BuildImagePair(const Object* root, CGrowableArray<uint8_t>& image, CGrowableArray<uint8_t>& resources);

  // The textures created while loading lose their top level when at least
  // this wide or high (0 keeps every level).
  static void SkipTexture2dFirstMipmapLevel(unsigned threshold) { s_uSkipThreshold = threshold; }

 private:
  pl::gfx::IResource* FindResource(uint32_t stored) const;
  uint32_t BuildResourceKey(pl::gfx::IResource* resource);
  int LoadResourceFile(const TString<char>& folder, const TString<char>& stem, CDX9ArchiveMemory& memory);
  void DropEffects();

  template <class V>
  using Map = std::map<uint32_t, V, std::less<uint32_t>, StlAllocator<std::pair<const uint32_t, V>>>;
  Map<pl::gfx::IResource*> m_resources;
  Map<EffectWrapper*> m_effectIds;
  CGrowableArray<EffectWrapper*> m_effects;
  // Building: resources in the order met, and their keys.
  std::map<const void*, uint32_t, std::less<const void*>, StlAllocator<std::pair<const void* const, uint32_t>>>
      m_buildKeys;
  CGrowableArray<pl::gfx::IResource*> m_buildResources;
  CGrowableArray<EffectWrapper*> m_buildEffects;

  static unsigned s_uSkipThreshold;
};

// The device textures' image classes (their walks beside the textures).
ORV_API void RegisterTextureImageClasses();
// The vertex and index buffers' image classes.
ORV_API void RegisterBufferImageClasses();
// Display buffers and depth-stencil surfaces (DisplayBufferImages.cpp).
ORV_API void RegisterSurfaceImageClasses();

// Registers the Direct3D archive (TRegistry<GArchive>) and the renderer's
// image classes.
ORV_API void RegisterRenderImageClasses();

}  // namespace ORV
