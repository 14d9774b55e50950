// ORV::CKD_DrawableLine: flat bars laid across the track at distances
// along the guidance spline (the race's sector lines): each bar spans the
// free track width at its distance, `width` long along the track, raised
// above the road, two triangles in the line's colour. Named "DrawLine",
// drawn in the race world's "Dynamic" category.
#pragma once

#include <cstdint>

#include "engine/scene/Object3d.h"

class CKD_SampledSpline;

namespace ORV {

class CVertexDeclaration;
class IVertexBuffer;

class CKD_DrawableLine : public CObject3d {
 public:
  // The corners of one bar: right/left side, back/front along the track.
  struct SBar {
    GVector3 rightBack, rightFront, leftBack, leftFront;
  };

  CKD_DrawableLine();
  ~CKD_DrawableLine() override;
  CKD_DrawableLine(const CKD_DrawableLine&) = delete;
  CKD_DrawableLine& operator=(const CKD_DrawableLine&) = delete;

  // The spline's length from its first sample to its real end.
  static float RealEndDistance(const CKD_SampledSpline& spline);
  // The bar at distance d from the start (false beyond the real end or on
  // an empty spline).
  static bool BarAt(const CKD_SampledSpline& spline, float d, float width, float height, SBar& out);

  // Bars at the distances (ascending, from the start); a distance beyond
  // the spline's end is reported and ends the bars there. Answers the bars
  // made.
  int32_t Build(float width, float height, const float* distances, int32_t count, uint32_t colour,
                const CKD_SampledSpline& spline);

  void Render(const CRenderDeviceStateContext& context, const CCamera* camera, uint32_t flags) const override;

  bool IsReady() const { return m_bReady; }
  int32_t GetBarCount() const { return m_iBars; }
  uint32_t GetColour() const { return m_uColour; }
  IVertexBuffer* GetVertexBuffer() const { return m_pVertices; }

 private:
  IVertexBuffer* m_pVertices = nullptr;
  mutable CVertexDeclaration* m_pDeclaration = nullptr;
  uint32_t m_uColour = 0xFFFFFFFFu;
  int32_t m_iBars = 0;
  bool m_bReady = false;
};

}  // namespace ORV
