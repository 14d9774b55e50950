/*
 * Derives the two archive paths from one name and runs two loads in turn over a single stream
 * member and a single context: first the resource pack, then the scene. The context is built
 * around the new pack before either file is read. After a BeginLoad that fails on a file, the pack
 * and context are still held; EndLoad, another BeginLoad or the destructor drops them through
 * Reset.
 */
#include "engine/render/ArchiveLoadHelper.h"

#include "engine/render/DX9EngineStreamContext.h"
#include "engine/render/DX9ResourcePack.h"
#include "engine/render/PathMacro.h"
#include "orv/ClassIds.h"

namespace ORV {

ArchiveLoadHelper::ArchiveLoadHelper()
    : m_pContext(nullptr), m_pPack(nullptr), m_eTextureMemoryPool(TEXMEMPOOL_DYNAMIC), m_uTexture2dSizeThreshold(0) {}

ArchiveLoadHelper::~ArchiveLoadHelper() { Reset(); }

void ArchiveLoadHelper::Reset() {
  if (m_oStream.IsOpen()) m_oStream.Close();
  ReleaseAndClear(m_pPack);
  ReleaseAndClear(m_pContext);
}

eArchiveResult ArchiveLoadHelper::BeginLoad(Archive& archive, const char* path, CRenderDevice* device) {
  // A load still open gives up its pack, context and stream first.
  Reset();
  TString<char> drive, directory, file, stem, extension;
  TString<char>(path ? path : "").FindDrivePathFilename(drive, directory, file);
  file.FindFilenameExtension(stem, extension);
  // The caller's extension is ignored, so level.bin, level.res and plain level all lead to the
  // same pair.
  const TString<char> folder = drive + directory;
  const TString<char> binPath = folder + stem + TString<char>(".bin");
  const TString<char> resPath = folder + stem + TString<char>(".res");

  m_pPack = static_cast<DX9ResourcePack*>(DX9ResourcePack::Create());
  m_pContext = static_cast<DX9EngineStreamContext*>(DX9EngineStreamContext::Create());
  if (!m_pPack || !m_pContext) {
    Reset();
    return eARCHIVE_LOAD_FAILED;
  }
  m_pContext->Initialize(device, m_pPack, eENDIANNESS_LITTLE);
  EngineStreamContextBase::Config& config = m_pContext->GetConfig();
  config.m_uTexture2dSizeThreshold = m_uTexture2dSizeThreshold;
  config.m_sTextureFolder.Clear();
  config.m_sEffectFolder.Clear();
  config.m_aPathMacros.push_back(
      PathMacro(TString<char>(CArchiveLoadOption::MACRO_ARCHIVEPATH), PathMacro::GetDirectory(binPath)));
  config.m_eTextureMemoryPool = m_eTextureMemoryPool;

  archive.Clear();
  if (m_oStream.Open(resPath)) {
    archive.SetContext(m_pContext, kEngineStreamContextId);
    eArchiveResult result = archive.BeginLoad(m_oStream, nullptr);
    if (result == eARCHIVE_OK) {
      archive.LoadDynamicExternal(static_cast<DX9ResourcePack*>(m_pPack), ClassId::DX9ResourcePack, m_pPack);
      result = archive.GetLastResult();
      archive.EndLoad();
    }
    archive.Clear();
    // Both archives go through this one stream, so it is closed before the scene file is opened
    // below.
    m_oStream.Close();
    if (result != eARCHIVE_OK) return result;
  }
  if (!m_oStream.Open(binPath)) return eARCHIVE_FILE_NOT_OPENED;
  archive.SetContext(m_pContext, kEngineStreamContextId);
  return archive.BeginLoad(m_oStream, nullptr);
}

eArchiveResult ArchiveLoadHelper::EndLoad(Archive& archive) {
  eArchiveResult result = archive.GetLastResult();
  // The archive was begun on m_oStream and m_pContext, so its load is ended before Reset closes
  // the one and releases the other.
  if (archive.IsLoading()) result = archive.EndLoad();
  Reset();
  return result;
}

}  // namespace ORV
