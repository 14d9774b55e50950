// CKD_ZOGO_ClippedImage: an image cut every frame to a fraction of its
// width and/or height, for bars and scales. The update side writes the cut
// copy of the image's shape into the update-to-render buffer; the render
// side draws the copy of its frame in place of the object. The cut moves
// positions and texture coordinates together, so the image is cropped,
// not squeezed: horizontally the right part goes, vertically the top.
#pragma once

#include <cstdint>

#include "gamelib/menus/gadgets/CKD_ZOGOImage.h"
#include "libs/plyxplayer/ZMTDataTemplate.h"

class CKD_ZShape;
struct SKD_ZMesh;

struct SKD_ZOGOClippedImageData {
  SKD_ZMesh* shape = nullptr;  // this buffer's own copy
};

class CKD_ZOGO_ClippedImage : public CKD_ZOGOImage {
 public:
  enum : uint8_t { kCutVertically = 1, kCutHorizontally = 2 };

  // The buffers free their copies through the engine allocator.
  class CKD_ZOGOClippedImageBuffers : public TKD_ZMTDataTemplate<SKD_ZOGOClippedImageData> {
   public:
    ~CKD_ZOGOClippedImageBuffers() override;
  };

  class CKD_ZOGO_ClippedImageDraw : public CKD_ZDrawInterface {
   public:
    explicit CKD_ZOGO_ClippedImageDraw(CKD_ZOGO_ClippedImage* owner) : m_poOwner(owner) {}
    bool PreDraw(float dt) override;
    void PostDraw(float /*dt*/) override {}

   private:
    CKD_ZOGO_ClippedImage* m_poOwner;
  };

  CKD_ZOGO_ClippedImage(uint8_t direction, uint8_t stretchFlags);

  void OnFrame(float dt) override;
  bool WantsFrame() const override { return true; }
  IKD_ZInterfaceD* GetDrawInterface() override { return &m_oDraw; }
  bool Bind(CKD_ZPlacedObj* object) override;

  void SetFractions(float horizontal, float vertical);
  void SetStretchFlags(uint8_t flags) { m_uStretch = flags; }
  void SetDirection(uint8_t direction) { m_uDirection = direction; }
  float GetHorizontal() const { return m_fHorizontal; }
  float GetVertical() const { return m_fVertical; }
  // The copy the render side draws now (tests, the draw object).
  const SKD_ZMesh* GetDrawnShape() { return m_oBuffers.GetReadBuffer().shape; }

 private:
  friend class CKD_ZOGO_ClippedImageDraw;
  void Cut(const SKD_ZMesh& source, SKD_ZMesh& copy) const;

  bool m_bChanged = false;
  float m_fHorizontal = 1.0f;
  float m_fVertical = 1.0f;
  float m_afReserved[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
  uint8_t m_uDirection;
  uint8_t m_uStretch;
  CKD_ZShape* m_poSource = nullptr;
  CKD_ZOGOClippedImageBuffers m_oBuffers;
  CKD_ZOGO_ClippedImageDraw m_oDraw;
};
