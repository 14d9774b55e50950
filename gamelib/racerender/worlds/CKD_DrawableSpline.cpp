/*
 * Draws a ribbon along a sampled spline as a triangle strip, showing only a window of it around a
 * focus sample. Build writes the whole ribbon once, SetFocus moves or hides the window, and Render
 * asks WindowDraws which runs of the strip to draw. Moving the focus therefore rewrites no
 * vertices.
 */
#include "gamelib/racerender/worlds/CKD_DrawableSpline.h"

#include "engine/render/VertexBuffer.h"
#include "engine/render/VertexDeclaration.h"
#include "engine/scene/BoundingSphere.h"
#include "gamelib/renderlib/ObjectCategory.h"
#include "gamelib/vehicles/ai/CKD_SampledSpline.h"
#include "orv/ClassIds.h"
#include "orv/Report.h"

namespace ORV {

namespace {
// Texture coordinate, colour, position, normal.
const SVertexElement kRibbonElements[] = {
    {0, DECLTYPE_FLOAT2, DECLUSAGE_TEXCOORD, 0},
    {8, DECLTYPE_D3DCOLOR, DECLUSAGE_COLOR, 0},
    {12, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 0},
    {24, DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, 0},
    kVertexElementEnd,
};
}  // namespace

CKD_DrawableSpline::CKD_DrawableSpline() {
  SetName(TString<char>("DrawSpline"));
  SetObjectCategory(this, "AlphaDynamic");
}

CKD_DrawableSpline::~CKD_DrawableSpline() {
  if (m_pVertices) m_pVertices->Release();
  if (m_pDeclaration) m_pDeclaration->Release();
}

bool CKD_DrawableSpline::Build(const CKD_SampledSpline& spline, uint32_t colour, float width, float height) {
  SetColour(colour);
  m_bReady = false;
  const int32_t samples = spline.GetNumSamples();
  if (samples <= 0) {
    Report("i_poSpline e' corrotta!");
    return false;
  }
  // One left and right pair per sample plus the closing pair: 100 samples give 202 vertices and
  // 101 pairs.
  IVertexBuffer* buffer = CVertexBufferManager::Create(ClassId::CDX9VertexBuffer, 2u * samples + 2u, kRibbonElements,
                                                       MEMPOOL_MANAGED);
  if (!buffer) return false;
  if (!buffer->Lock(BUFFERLOCK_WRITE)) {
    buffer->Release();
    return false;
  }
  const float half = width * 0.5f;
  for (int32_t i = 0; i <= samples; ++i) {
    // The last pair repeats the first: the ribbon closes.
    const CKD_SplineInfo* s = spline.GetSample(i == samples ? 0 : i);
    const GVector3 centre = s->m_vPos + GVector3(0.0f, height, 0.0f);
    const GVector3 side = s->m_vSide * half;
    const GVector3 corners[2] = {centre + side, centre - side};
    for (int32_t k = 0; k < 2; ++k) {
      const unsigned v = static_cast<unsigned>(2 * i + k);
      buffer->SetXYZ(v, corners[k].x, corners[k].y, corners[k].z);
      buffer->SetN(v, 0.0f, 1.0f, 0.0f);
      buffer->SetC(v, 1.0f, 1.0f, 1.0f, 1.0f);
    }
  }
  buffer->Unlock();
  if (m_pVertices) m_pVertices->Release();
  m_pVertices = buffer;
  m_iPairs = samples + 1;
  m_bReady = true;
  return true;
}

void CKD_DrawableSpline::SetFocus(int32_t sample) {
  if (!m_bReady) return;
  // A negative sample hides the ribbon and keeps the last focus, so WindowDraws is never handed a
  // negative value from here.
  m_bHidden = sample < 0;
  if (!m_bHidden) m_iFocus = sample;
}

unsigned CKD_DrawableSpline::WindowDraws(int32_t focus, int32_t pairs, RaceAidDrawing::SDraw out[2]) {
  auto strip = [](int32_t from, int32_t to) {  // pairs from .. to - 1
    const int32_t n = to - from;
    // A strip of n pairs has 2n vertices and so 2n - 2 triangles; a single pair spans no area and
    // gives 0.
    return RaceAidDrawing::SDraw{static_cast<uint32_t>(2 * from), static_cast<uint32_t>(n > 1 ? 2 * n - 2 : 0)};
  };
  if (pairs <= 0) return 0;
  if (focus >= pairs) focus %= pairs;
  // A ribbon shorter than the window would read past its buffer.
  if (pairs < kWindowPairs) {
    out[0] = strip(0, pairs);
    return 1;
  }
  // For illustration, with a window of 20 and 101 pairs, focus 5 gives first = -5 and last = 15,
  // drawn as pairs 96 to 100 and 0 to 14. Pair 100 lies on pair 0, so the two runs meet without a
  // gap.
  const int32_t first = focus - kWindowPairs / 2, last = focus + kWindowPairs / 2;
  if (first < 0) {
    out[0] = strip(pairs + first, pairs);
    out[1] = strip(0, last);
    return 2;
  }
  // Focus 98 in the same example gives 88 to 108, drawn as pairs 88 to 100 and 0 to 6. When last
  // equals pairs the window just fits, and one run is enough.
  if (last > pairs) {
    out[0] = strip(first, pairs);
    out[1] = strip(0, last - pairs);
    return 2;
  }
  out[0] = strip(first, first + kWindowPairs);
  return 1;
}

void CKD_DrawableSpline::Render(const CRenderDeviceStateContext& context, const CCamera*, uint32_t) const {
  if (!m_bReady || m_bHidden) return;
  RaceAidDrawing::SDraw draws[2];
  const unsigned n = WindowDraws(m_iFocus, m_iPairs, draws);
  RaceAidDrawing::Draw(context, m_pVertices, &m_pDeclaration, MESHPRIMITIVE_TRIANGLESTRIP, draws, n, GetColour());
}

}  // namespace ORV
