// CKD_ZOTelemetryGraph: what the telemetry page's two graphs share. The
// geometry (two grids and up to two series, over the distance along the
// lap) is built once by the graph and never changes, so the render side
// reads it without a lock. Every frame the update side moves a view
// window over it (pad 0's sticks pan and zoom it, unless the movie's
// navigation is locked) and writes the window, the matrix that maps graph
// units into the bound object and the object's box into the two-copy
// buffer; the draw object draws the read copy with the render device,
// clipped to the object's box, in place of the object itself.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/GeometryBinding.h"
#include "libs/plyxplayer/ZCallbackInterface.h"
#include "libs/plyxplayer/ZMTDataTemplate.h"
#include "orv/GMatrix.h"
#include "orv/GVector.h"

// One line set or series: positions, texture coordinates (all zero) and
// colours (ARGB words, blue first in memory).
struct SKD_TelemetryGeometry {
  std::vector<ORV::GVector2> positions;
  std::vector<ORV::GVector2> uv;
  std::vector<uint32_t> colours;
  ORV::eMeshPrimitiveType primitive = ORV::MESHPRIMITIVE_LINELIST;

  uint32_t Count() const { return static_cast<uint32_t>(positions.size()); }
  // Primitives of the vertices for the set's kind (0 when too few).
  uint32_t PrimitiveCount() const;
  void Add(float x, float y, uint32_t argb);
};

// The view record the update side hands to the render side.
struct SKD_TelemetryGraphView {
  bool initialised = false;
  ORV::GMatrix transform{ORV::IdentityFlag};  // graph units to the menu screen
  float box[4] = {0, 0, 0, 0};                // the object on the menu screen: left, top, right, bottom
  const SKD_TelemetryGeometry* grids[2] = {nullptr, nullptr};
  const SKD_TelemetryGeometry* series[2] = {nullptr, nullptr};  // the second may be none
  float lapLength = 0.0f;
  float x0 = 0.0f, y0 = 0.0f, width = 0.0f, height = 0.0f;
};

class CKD_ZOTelemetryGraph : public CKD_ZFrameInterface {
 public:
  static constexpr float kStartWidth = 525.0f;
  static constexpr float kMinWidth = 50.0f;
  static constexpr float kMaxWidth = 1000.0f;
  static constexpr float kMinHeight = 100.0f;
  static constexpr float kMaxHeight = 400.0f;
  static constexpr float kMaxCentreY = 400.0f;

  class CKD_ZOTelemetryGraphBuffers : public TKD_ZMTDataTemplate<SKD_TelemetryGraphView> {};

  class CKD_ZOTelemetryGraphDraw : public CKD_ZDrawInterface {
   public:
    explicit CKD_ZOTelemetryGraphDraw(CKD_ZOTelemetryGraph* owner) : m_poOwner(owner) {}
    // Draws the read copy (once the window is set up) and answers false:
    // the graph takes the object's place.
    bool PreDraw(float dt) override;
    void PostDraw(float) override {}

   private:
    CKD_ZOTelemetryGraph* m_poOwner;
  };

  ~CKD_ZOTelemetryGraph() override;

  bool Bind(CKD_ZPlacedObj* object) override;
  void OnFrame(float dt) override;
  IKD_ZInterfaceD* GetDrawInterface() override { return &m_oDraw; }

  // The window as the update side holds it.
  float GetCentreX() const { return m_fCentreX; }
  float GetCentreY() const { return m_fCentreY; }
  float GetWidth() const { return m_fWidth; }
  float GetHeight() const { return m_fHeight; }
  float GetLapLength() const { return m_fLapLength; }
  const SKD_TelemetryGeometry& Grid(int i) const { return m_aoGrids[i & 1]; }
  const SKD_TelemetryGeometry& Series(int i) const { return m_aoSeries[i & 1]; }
  bool HasSecondSeries() const { return m_bSecondSeries; }
  // The copy the render side draws now (tests).
  const SKD_TelemetryGraphView& GetDrawnView() { return m_oBuffers.GetReadBuffer(); }

 protected:
  // height: the window's starting height; vertical: the window pans and
  // zooms up and down too.
  CKD_ZOTelemetryGraph(const char* name, float height, bool vertical);

  // The two grids over a lap of length L, the vertical lines from y0 to y1
  // (alpha 192 on every fourth, else 96); horizontal lines at y = first +
  // step * k for k below lines, alpha 192 on every fourth when strong,
  // else 96.
  void BuildGrids(float lapLength, float verticalFrom, float verticalTo, float horizontalFirst, float horizontalStep,
                  int horizontalLines, bool strongHorizontal);
  // The x of a used sample: 0 for the first, the lap length for the last.
  static float SampleX(uint32_t i, uint32_t used, float distance, float lapLength);

  SKD_TelemetryGeometry m_aoGrids[2];
  SKD_TelemetryGeometry m_aoSeries[2];
  bool m_bSecondSeries = false;
  float m_fLapLength = 0.0f;

 private:
  void ReadSticks(float scaleX, float scaleY);
  bool MeasureBox(CKD_ZPlacedObj* object, float box[4]) const;

  CKD_ZOTelemetryGraphBuffers m_oBuffers;
  CKD_ZOTelemetryGraphDraw m_oDraw;
  bool m_bVertical;
  float m_fCentreX;
  float m_fCentreY;
  float m_fWidth = kStartWidth;
  float m_fHeight;
};
