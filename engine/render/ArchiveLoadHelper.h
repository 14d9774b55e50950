// Opens a world saved as a pair of stream archives of one stem: the ".res"
// archive holds the resource pack, the ".bin" archive the scene records,
// which refer to the pack's textures and effects by id. BeginLoad reads the
// pack into a fresh engine context and leaves the ".bin" archive open for
// the caller's LoadDynamic calls; EndLoad finishes and gives everything up.
// A missing ".res" is accepted (the scene opens with an empty pack); a
// missing ".bin" answers eARCHIVE_FILE_NOT_OPENED.
#pragma once

#include <cstdint>

#include "engine/render/Texture.h"
#include "orv/Archive.h"
#include "orv/OrvExport.h"
#include "orv/Stream.h"

namespace ORV {

class CRenderDevice;
class DX9EngineStreamContext;
class DX9ResourcePack;

class ORV_API ArchiveLoadHelper {
 public:
  ArchiveLoadHelper();
  ~ArchiveLoadHelper();
  ArchiveLoadHelper(const ArchiveLoadHelper&) = delete;
  ArchiveLoadHelper& operator=(const ArchiveLoadHelper&) = delete;

  // Used by the next BeginLoad.
  void SetTexture2dSizeThreshold(unsigned threshold) { m_uTexture2dSizeThreshold = threshold; }
  void SetTextureMemoryPool(eTEXTUREMEMPOOL pool) { m_eTextureMemoryPool = pool; }

  // A load still open is given up first.
  eArchiveResult BeginLoad(Archive& archive, const char* path, CRenderDevice* device);
  eArchiveResult EndLoad(Archive& archive);

  DX9ResourcePack* GetResourcePack() const { return m_pPack; }
  DX9EngineStreamContext* GetEngineStreamContext() const { return m_pContext; }

 private:
  void Reset();

  DX9EngineStreamContext* m_pContext;
  DX9ResourcePack* m_pPack;
  FileInputStream m_oStream;
  eTEXTUREMEMPOOL m_eTextureMemoryPool;
  unsigned m_uTexture2dSizeThreshold;
};

}  // namespace ORV
