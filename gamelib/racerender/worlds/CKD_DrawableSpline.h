// ORV::CKD_DrawableSpline: the racing-line ribbon. A strip along the
// guidance spline, a pair of vertices per sample (the last pair closes the
// ribbon on the first), drawn in a window of 512 pairs around the focused
// bike's sample in the ribbon's colour. A negative focus hides it. Named
// "DrawSpline", drawn in the race world's "AlphaDynamic" category.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/scene/Object3d.h"
#include "gamelib/racerender/worlds/RaceAidDrawing.h"

class CKD_SampledSpline;

namespace ORV {

class CVertexDeclaration;
class IVertexBuffer;

class CKD_DrawableSpline : public CObject3d {
 public:
  static constexpr int32_t kWindowPairs = 512;

  CKD_DrawableSpline();
  ~CKD_DrawableSpline() override;
  CKD_DrawableSpline(const CKD_DrawableSpline&) = delete;
  CKD_DrawableSpline& operator=(const CKD_DrawableSpline&) = delete;

  // The ribbon over the spline's samples, width wide, raised by height;
  // false (nothing drawn) for an empty spline or when the buffer cannot be
  // made.
  bool Build(const CKD_SampledSpline& spline, uint32_t colour, float width, float height);
  // Ignored until the ribbon is built; negative hides it.
  void SetFocus(int32_t sample);
  // The pace tint sets it from the HUD's thread while the ribbon draws.
  void SetColour(uint32_t colour) { m_uColour.store(colour, std::memory_order_relaxed); }

  // The strips that draw the window around focus on a ribbon of `pairs`
  // pairs: one or two. A ribbon shorter than the window draws all its
  // pairs once.
  static unsigned WindowDraws(int32_t focus, int32_t pairs, RaceAidDrawing::SDraw out[2]);

  void Render(const CRenderDeviceStateContext& context, const CCamera* camera, uint32_t flags) const override;

  bool IsReady() const { return m_bReady; }
  bool IsRibbonHidden() const { return m_bHidden; }
  int32_t GetFocus() const { return m_iFocus; }
  int32_t GetPairCount() const { return m_iPairs; }
  uint32_t GetColour() const { return m_uColour.load(std::memory_order_relaxed); }
  IVertexBuffer* GetVertexBuffer() const { return m_pVertices; }

 private:
  IVertexBuffer* m_pVertices = nullptr;
  mutable CVertexDeclaration* m_pDeclaration = nullptr;
  std::atomic<uint32_t> m_uColour{0xFFFFFFFFu};
  int32_t m_iFocus = 0;
  int32_t m_iPairs = 0;
  bool m_bReady = false;
  bool m_bHidden = false;
};

}  // namespace ORV
