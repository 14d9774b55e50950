/*
 * Reaches the first hardware device, keeps textures in step with the resource cache, and orders
 * the files a texture load tries. Registering goes through the cache's singleton accessor, while
 * unregistering and releasing ask only for an existing cache, so teardown does not create one.
 */
#include "engine/render/DX9TextureBase.h"

#include "engine/render/Dx9ResourceCache.h"
#include "engine/render/RenderDevice.h"
#include "pl/gfx/device.h"

namespace ORV::DX9Texture {

pl::gfx::IDevice* FirstNativeDevice() {
  return g_pFirstHardwareRenderDevice ? g_pFirstHardwareRenderDevice->GetNativeDevice() : nullptr;
}

void RegisterWithCache(ITexture* texture) {
  if (CDX9ResourceCache* cache = TSingleton<CDX9ResourceCache>::GetInstance()) cache->RegisterTexture(texture);
}

void UnregisterFromCache(ITexture* texture) {
  if (CDX9ResourceCache* cache = CDX9ResourceCache::GetExistingInstance()) cache->UnregisterTexture(texture);
}

void ReleaseBase(pl::gfx::IBaseTexture* texture) {
  if (!texture) return;
  if (CDX9ResourceCache* cache = CDX9ResourceCache::GetExistingInstance())
    cache->SafeRelease(texture);
  else
    texture->Release();
}

unsigned FileCandidates(const TString<char>& path, TString<char> (&out)[3]) {
  TString<char> stem, extension;
  path.FindFilenameExtension(stem, extension);
  extension.ToLowerCase();
  const TString<char> tga = stem + TString<char>(".tga"), dds = stem + TString<char>(".dds");
  unsigned count = 0;
  // The lowered extension is only for the compares; path goes out in its own case. For wall.DDS
  // the answer is wall.tga, wall.DDS and 2.
  if (extension == "tga") {
    out[count++] = path;
    out[count++] = dds;
  } else if (extension == "dds") {
    out[count++] = tga;
    out[count++] = path;
  } else {
    out[count++] = path;
    out[count++] = tga;
    out[count++] = dds;
  }
  return count;
}

}  // namespace ORV::DX9Texture
