/*
 * Keeps a movable window over fixed graph geometry and draws it inside the box of a placed movie
 * object. The derived constructor fills the grids and series, Bind ties the two-copy view buffer
 * to the object's display list, and OnFrame then measures the box, reads the sticks and writes the
 * window, matrix and box into the write copy. PreDraw takes only the read copy and turns its box
 * into a scissor rectangle before drawing. The view holds pointers into the graph's own geometry,
 * so the graph must outlive its drawing and the vectors must not grow once frames run.
 */
#include "gamelib/hud/telemetry/CKD_ZOTelemetryGraph.h"

#include <cmath>

#include "engine/render/RenderDevice.h"
#include "libs/plyxplayer/Z2dManager.h"
#include "libs/plyxplayer/ZCharacter.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/ZShape.h"
#include "libs/plyxplayer/ZView.h"

namespace {

constexpr uint32_t kGridStrong = 0xC0C0C0C0u;  // grey, alpha 192
constexpr uint32_t kGridWeak = 0x60C0C0C0u;    // grey, alpha 96
constexpr float kGridStep = 25.0f;
constexpr float kGridMargin = 500.0f;

float TelemetryClamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

// Five vertices make 2 separate lines, 4 joined lines or 3 strip triangles. A kind not listed
// counts as 0, which makes PreDraw skip the set.
uint32_t SKD_TelemetryGeometry::PrimitiveCount() const {
  const uint32_t n = Count();
  switch (primitive) {
    case ORV::MESHPRIMITIVE_LINELIST: return n / 2;
    case ORV::MESHPRIMITIVE_LINESTRIP: return n >= 2 ? n - 1 : 0;
    case ORV::MESHPRIMITIVE_TRIANGLESTRIP: return n >= 3 ? n - 2 : 0;
    default: return 0;
  }
}

// The three arrays must stay equally long, since PreDraw passes them together with the one count
// taken from positions.
void SKD_TelemetryGeometry::Add(float x, float y, uint32_t argb) {
  positions.push_back(ORV::GVector2(x, y));
  uv.push_back(ORV::GVector2(0.0f, 0.0f));
  colours.push_back(argb);
}

// The centre starts at half the height, so the window's upper edge is y 0. Along the lap it starts
// centred on x 0, with half its width lying before the start line.
CKD_ZOTelemetryGraph::CKD_ZOTelemetryGraph(const char* name, float height, bool vertical)
    : CKD_ZFrameInterface(name),
      m_oDraw(this),
      m_bVertical(vertical),
      m_fCentreX(0.0f),
      m_fCentreY(height / 2.0f),
      m_fHeight(height) {}

CKD_ZOTelemetryGraph::~CKD_ZOTelemetryGraph() = default;

bool CKD_ZOTelemetryGraph::Bind(CKD_ZPlacedObj* object) {
  if (!CKD_ZFrameInterface::Bind(object)) return false;
  CKD_ZDisplayList* list = object->GetDisplayList();
  m_oBuffers.BindToPlayer(list ? list->GetBufferIndexPointer() : nullptr);
  return true;
}

void CKD_ZOTelemetryGraph::BuildGrids(float lapLength, float verticalFrom, float verticalTo, float horizontalFirst,
                                      float horizontalStep, int horizontalLines, bool strongHorizontal) {
  // The negated test also catches NaN. Bounding the length keeps the conversion to a line count
  // within int and the vertex arrays to a reasonable size.
  if (!(lapLength >= 0.0f) || lapLength > 1.0e6f) lapLength = 0.0f;
  SKD_TelemetryGeometry& vertical = m_aoGrids[1];
  // The grid reaches 500 beyond both ends, so a window centred on either end is still covered at
  // the greatest width of 1000. A lap of 1000 gives 2000 / 25 + 1 = 81 lines, from -500 to 1500.
  const int lines = static_cast<int>((lapLength + 2.0f * kGridMargin) / kGridStep + 1.0f);
  for (int k = 0; k < lines; ++k) {
    const float x = kGridStep * static_cast<float>(k) - kGridMargin;
    // Counting starts at -500, so the strong lines fall on multiples of 100.
    const uint32_t c = k % 4 == 0 ? kGridStrong : kGridWeak;
    vertical.Add(x, verticalFrom, c);
    vertical.Add(x, verticalTo, c);
  }
  SKD_TelemetryGeometry& horizontal = m_aoGrids[0];
  for (int k = 0; k < horizontalLines; ++k) {
    const float y = horizontalFirst + horizontalStep * static_cast<float>(k);
    const uint32_t c = strongHorizontal && k % 4 == 0 ? kGridStrong : kGridWeak;
    horizontal.Add(-kGridMargin, y, c);
    horizontal.Add(lapLength + kGridMargin, y, c);
  }
}

float CKD_ZOTelemetryGraph::SampleX(uint32_t i, uint32_t used, float distance, float lapLength) {
  // Pinning the ends makes a series span the whole lap even when its first and last samples lie a
  // little inside. With a single used sample this test wins and x is 0.
  if (i == 0) return 0.0f;
  if (i + 1 == used) return lapLength;
  return distance;
}

// Gives the box in the object's own space, before its world matrix. For a clip, the first child's
// offset is added to the shape bounds.
bool CKD_ZOTelemetryGraph::MeasureBox(CKD_ZPlacedObj* object, float box[4]) const {
  // The object's own shape, or the first shape of its clip.
  CKD_ZPlacedObj* shapeObject = object;
  float dx = 0.0f, dy = 0.0f;
  CKD_ZCharacter* c = object->GetCharacter();
  if (!c || c->GetType() != kCharShape) {
    shapeObject = object->GetFirstChild();
    c = shapeObject ? shapeObject->GetCharacter() : nullptr;
    if (!c || c->GetType() != kCharShape) return false;
    dx = shapeObject->GetMatrix().m[3][0];
    dy = shapeObject->GetMatrix().m[3][1];
  }
  const float* b = static_cast<CKD_ZShape*>(c)->GetBounds();
  box[0] = b[0] + dx;
  box[1] = b[1] + dy;
  box[2] = b[2] + dx;
  box[3] = b[3] + dy;
  // An empty or inverted box is refused, as OnFrame derives its scales from these sizes and would
  // otherwise collapse the graph.
  return box[2] > box[0] && box[3] > box[1];
}

void CKD_ZOTelemetryGraph::ReadSticks(float scaleX, float scaleY) {
  CKD_ZView* view = GetView();
  CKD_ZFlashFile* movie = view ? view->GetFlashFile() : nullptr;
  CKD_ZPlayer* player = movie ? movie->GetPlayer() : nullptr;
  CKD_ZInputMng* input = player ? player->GetInputMng() : nullptr;
  if (!input) return;
  // No scrolling or zooming while the menu takes no input (locked, or a
  // transition on its way).
  CKD_ZNavigationMng* navigation = movie->GetNavigation();
  // The movie cannot be null here, because the input manager was reached through it. A movie
  // without navigation still takes the sticks.
  if (navigation && (navigation->IsLocked() || navigation->IsTransitionPending())) return;
  // Screen units a frame for a stick's deflection, 1 to 5.
  const auto step = [input](int action) {
    const float v = input->GetAnalogValue(0, action);
    // A deflection of 0.1 gives 1, 0.5 gives 3 and 1.0 gives 5; a resting stick gives 0, which
    // skips the action.
    return v > 0.0f ? std::floor(v * 4.0f + 1.0f) : 0.0f;
  };
  // Dividing by the scale turns screen units into graph units, so panning looks equally fast at
  // every zoom: at scale 2 a full deflection moves the centre by 2.5.
  if (float s = step(CKD_ZInputMng::kJoy1Right)) m_fCentreX = TelemetryClamp(m_fCentreX + s / scaleX, 0.0f, m_fLapLength);
  if (float s = step(CKD_ZInputMng::kJoy1Left)) m_fCentreX = TelemetryClamp(m_fCentreX - s / scaleX, 0.0f, m_fLapLength);
  // Zooming uses the stick only as a switch, 8 units a frame whatever the deflection. A wider
  // window shows more of the lap, so left zooms out.
  if (step(CKD_ZInputMng::kJoy2Left)) m_fWidth = TelemetryClamp(m_fWidth + 8.0f, kMinWidth, kMaxWidth);
  if (step(CKD_ZInputMng::kJoy2Right)) m_fWidth = TelemetryClamp(m_fWidth - 8.0f, kMinWidth, kMaxWidth);
  // Graphs built without vertical movement stop here and keep their starting height and centre.
  if (!m_bVertical) return;
  if (float s = step(CKD_ZInputMng::kJoy1Up)) m_fCentreY = TelemetryClamp(m_fCentreY - s / scaleY, 0.0f, kMaxCentreY);
  if (float s = step(CKD_ZInputMng::kJoy1Down)) m_fCentreY = TelemetryClamp(m_fCentreY + s / scaleY, 0.0f, kMaxCentreY);
  if (step(CKD_ZInputMng::kJoy2Down)) m_fHeight = TelemetryClamp(m_fHeight - 4.0f, kMinHeight, kMaxHeight);
  if (step(CKD_ZInputMng::kJoy2Up)) m_fHeight = TelemetryClamp(m_fHeight + 4.0f, kMinHeight, kMaxHeight);
}

void CKD_ZOTelemetryGraph::OnFrame(float /*dt*/) {
  CKD_ZPlacedObj* object = GetPlacedObj();
  if (!object) return;
  float box[4];
  // A graph object without an outline to draw into stays empty.
  if (!MeasureBox(object, box)) return;
  SKD_TelemetryGraphView& view = m_oBuffers.GetWriteBufferCopied();
  // The geometry pointers are set once, while the window values below change every frame. PreDraw
  // draws nothing until it reads a copy with this flag set.
  if (!view.initialised) {
    view.initialised = true;
    view.grids[0] = &m_aoGrids[0];
    view.grids[1] = &m_aoGrids[1];
    view.series[0] = &m_aoSeries[0];
    view.series[1] = m_bSecondSeries ? &m_aoSeries[1] : nullptr;
    view.lapLength = m_fLapLength;
  }
  const float scaleX = (box[2] - box[0]) / m_fWidth;
  const float scaleY = (box[3] - box[1]) / m_fHeight;
  // The sticks may change the width and height, so the scales above serve only the panning and are
  // worked out again below for the matrix.
  ReadSticks(scaleX, scaleY);
  view.width = m_fWidth;
  view.height = m_fHeight;
  view.x0 = m_fCentreX - m_fWidth / 2.0f;
  view.y0 = m_fCentreY - m_fHeight / 2.0f;
  // Graph units into the object's box, then the object's place on screen.
  const float sx = (box[2] - box[0]) / view.width;
  const float sy = (box[3] - box[1]) / view.height;
  ORV::GMatrix local(ORV::IdentityFlag);
  local.m[0][0] = sx;
  local.m[1][1] = sy;
  // Places the window's corner on the box's corner. With a box from 100 to 350, width 500 and x0
  // 200, sx is 0.5 and the offset 0, so x 200 lands on 100 and x 700 on 350.
  local.m[3][0] = box[0] - view.x0 * sx;
  local.m[3][1] = box[1] - view.y0 * sy;
  object->UpdateWorldMatrix();
  const ORV::GMatrix& world = object->GetWorldMatrix();
  // The translation sits in row 3, so points multiply from the left and local has to come first.
  view.transform = local * world;
  // The box on the menu screen (the object is moved and scaled, not turned).
  for (int k = 0; k < 2; ++k) {
    const float x = box[k * 2], y = box[k * 2 + 1];
    view.box[k * 2] = x * world.m[0][0] + y * world.m[1][0] + world.m[3][0];
    view.box[k * 2 + 1] = x * world.m[0][1] + y * world.m[1][1] + world.m[3][1];
  }
}

bool CKD_ZOTelemetryGraph::CKD_ZOTelemetryGraphDraw::PreDraw(float /*dt*/) {
  CKD_Z2dManager* manager = CKD_Z2dManager::GetInstance();
  ORV::CRenderDevice* device = manager ? manager->GetRenderDevice() : nullptr;
  const SKD_TelemetryGraphView& v = m_poOwner->m_oBuffers.GetReadBuffer();
  if (!device || !v.initialised) return false;
  // The box in device pixels (the menu screen scaled to the viewport).
  const ORV::SViewport& viewport = device->GetViewport();
  const ORV::GVector2 menu = CKD_ZDisplayList::GetMenuScreenSize();
  if (menu.x <= 0.0f || menu.y <= 0.0f) return false;
  const float vx = static_cast<float>(viewport.x), vy = static_cast<float>(viewport.y);
  const float vw = static_cast<float>(viewport.width), vh = static_cast<float>(viewport.height);
  // The minimum and maximum put the corners in order should the object be mirrored. A box from 320
  // to 640 on a 1280 wide menu becomes 480 to 960 in a 1920 wide viewport at 0.
  const float left = TelemetryClamp(vx + std::fmin(v.box[0], v.box[2]) * vw / menu.x, vx, vx + vw);
  const float right = TelemetryClamp(vx + std::fmax(v.box[0], v.box[2]) * vw / menu.x, vx, vx + vw);
  const float top = TelemetryClamp(vy + std::fmin(v.box[1], v.box[3]) * vh / menu.y, vy, vy + vh);
  const float bottom = TelemetryClamp(vy + std::fmax(v.box[1], v.box[3]) * vh / menu.y, vy, vy + vh);
  if (!(right > left) || !(bottom > top)) return false;  // off the screen
  // Taken after the last early return, so each path that changes the scissor also reaches the line
  // that puts it back.
  const ORV::SScissorRect saved = device->GetScissorRect();
  device->SetInstanceBuffer(nullptr, 0, 0, 1);
  device->SetTransform(ORV::TRANSFORM_WORLD, v.transform);
  device->SetScissorRect(static_cast<unsigned>(left), static_cast<unsigned>(top), static_cast<unsigned>(right - left),
                         static_cast<unsigned>(bottom - top));
  device->SetRenderState(ORV::RS_DEFAULTSHADERTEXTURE, nullptr, 0);
  {
    ORV::CRenderDeviceStateContext states(device);
    states.SetRenderState(ORV::RS_ALPHABLENDENABLE, reinterpret_cast<void*>(intptr_t{1}), 0);
    // Drawn in this order, the grids lie beneath the series.
    const SKD_TelemetryGeometry* sets[4] = {v.grids[0], v.grids[1], v.series[0], v.series[1]};
    for (const SKD_TelemetryGeometry* g : sets) {
      if (!g || !g->PrimitiveCount()) continue;
      // The colour words are handed over as GColor without conversion, so both must keep the same
      // 32-bit layout.
      device->DrawIndexedPrimitiveUP(g->primitive, g->positions.data(), g->uv.data(),
                                     reinterpret_cast<const ORV::GColor*>(g->colours.data()), g->Count(),
                                     g->PrimitiveCount(), ORV::GColor(0xFFFFFFFFu), ORV::TEXFILTER_LINEAR,
                                     ORV::TEXFILTER_LINEAR, ORV::TEXFILTER_LINEAR, ORV::TEXADDRESS_CLAMP,
                                     ORV::TEXADDRESS_CLAMP);
    }
  }
  device->SetScissorRect(saved);
  return false;
}
