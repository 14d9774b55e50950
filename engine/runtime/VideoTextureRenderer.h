// ORV::CVideoTextureRenderer: the end of a video player's picture chain.
// The decoding thread hands it each picture (32-bit only) and it keeps the
// newest under its lock. On the render side it loads that picture into an
// internal texture of the movie's size (alpha forced to 255, rows in
// order) and draws the texture into the target texture's rectangle,
// clearing the target first unless the rectangle is the whole target.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "orv/OrvExport.h"
#include "orv/Thread.h"

namespace ORV {

class CRenderDevice;
class ITexture;
class ITexture2d;

class ORV_API CVideoTextureRenderer {
 public:
  CVideoTextureRenderer();
  ~CVideoTextureRenderer();
  CVideoTextureRenderer(const CVideoTextureRenderer&) = delete;
  CVideoTextureRenderer& operator=(const CVideoTextureRenderer&) = delete;

  // The target (one reference held), its rectangle and the clear colour
  // (0xAARRGGBB). A new target releases the internal texture.
  void SetTarget(ITexture* target, float left, float top, float right, float bottom, uint32_t clearColour);
  // The movie's picture size is known: the internal texture is made once a
  // target is set (the renderer carries on without one when that fails).
  // False for sizes other than 1 to 4096 on each side.
  bool SetPictureSize(uint32_t width, uint32_t height);
  // A picture of the movie's size, 4 bytes a pixel, rows `pitch` bytes
  // apart and top first unless bottomUp. Pictures of another size or depth
  // are refused. Any thread.
  bool ReceivePicture(const uint8_t* pixels, uint32_t pitch, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                      bool bottomUp);
  // Render side: uploads the pending picture and draws into the target.
  void Draw(CRenderDevice* device);

  ITexture2d* GetInternalTexture() const { return m_pInternal; }
  bool HasPendingPicture() const { return m_bPending; }
  // A pending picture the next Draw puts into a target.
  bool HasPictureToDraw();
  bool IsUpToDate() const { return m_bUpToDate; }

 private:
  void MakeInternalTexture();
  void ReleaseInternalTexture();

  CMutex m_lock;
  ITexture* m_pTarget = nullptr;
  float m_fLeft = 0.0f, m_fTop = 0.0f, m_fRight = 1.0f, m_fBottom = 1.0f;
  uint32_t m_uClearColour = 0;
  ITexture2d* m_pInternal = nullptr;
  uint32_t m_uWidth = 0, m_uHeight = 0;
  std::vector<uint8_t> m_pending;  // tightly packed, rows top first
  std::vector<uint8_t> m_spare;    // the previous buffer, reused by the next picture
  // Read without the lock by those who only look (tests, statistics).
  std::atomic<bool> m_bPending{false};
  std::atomic<bool> m_bUpToDate{false};
};

}  // namespace ORV
