// The device form of the engine's stream-archive context: the render device
// the records create resources on, and the answers a resource pack needs
// while it is saved: for each texture or effect whether it goes inside the
// pack or stays an external file, its kind and the paths it came from and is
// stored under.
#pragma once

#include <cstdint>

#include "engine/render/EngineStreamContextBase.h"
#include "orv/OrvExport.h"
#include "orv/TString.h"

namespace pl::gfx {
class IBaseTexture;
class IVertexBuffer;
class IIndexBuffer;
}  // namespace pl::gfx

namespace ORV {

class CRenderDevice;
class EffectWrapper;

// Kinds of resources a pack stores (numbers stored in packs).
enum eResourceType : int32_t {
  eRESOURCE_OTHER = 0,
  eRESOURCE_TEXTURE2D = 1,
  eRESOURCE_CUBETEXTURE = 2,
  eRESOURCE_VOLUMETEXTURE = 3,
  eRESOURCE_EFFECT = 6,
};

struct ORV_API ResourceInfo {
  TString<char> m_sSourcePath;  // upper-cased, "\" separators; empty when unknown
  TString<char> m_sSavedPath;   // what the pack stores
  uint8_t m_eType = eRESOURCE_OTHER;
  bool m_bInternal = false;  // the file's image goes inside the pack
  bool m_bRenderTarget = false;
};

struct ORV_API PathStrings {
  TString<char> m_sDrive, m_sDirectory, m_sFileName;
};

class ORV_API DX9EngineStreamContext : public EngineStreamContextBase {
 public:
  DX9EngineStreamContext() : m_pRenderDevice(nullptr) {}
  ~DX9EngineStreamContext() override;
  unsigned GetClassId() const override;
  static EngineStreamContextBase* Create();

  // Stores the device (no reference), references the pack and gives up the
  // previous one, stores the byte order.
  void Initialize(CRenderDevice* device, ResourcePackBase* pack, eEndianness endianness);
  CRenderDevice* GetRenderDevice() const { return m_pRenderDevice; }

  void GetResourceInfo(ResourceInfo* info, pl::gfx::IBaseTexture* texture, PathStrings& parts) const;
  void GetResourceInfo(ResourceInfo* info, EffectWrapper* effect, PathStrings& parts) const;
  void GetResourceInfo(ResourceInfo*, pl::gfx::IVertexBuffer*, PathStrings&) const {}
  void GetResourceInfo(ResourceInfo*, pl::gfx::IIndexBuffer*, PathStrings&) const {}

  // The context an archive carries when it is a device context, or null.
  static DX9EngineStreamContext* FromStream(const ArchiveStream& stream);

 private:
  static bool PlatformSpecific_IsRenderTarget(pl::gfx::IBaseTexture* texture);
  static eResourceType PlatformSpecific_GetResourceType(pl::gfx::IBaseTexture* texture);
  static bool PlatformSpecific_GetSourcePath(pl::gfx::IBaseTexture* texture, TString<char>* path);
  static bool PlatformSpecific_GetSourcePath(EffectWrapper* effect, TString<char>* path);
  // The saved path: the folder (leading separators dropped, "\" added,
  // upper-cased) followed by the file name.
  static TString<char> SavedPath(const TString<char>& folder, const TString<char>& fileName);

  CRenderDevice* m_pRenderDevice;
};

}  // namespace ORV
