/*
 * Draws a map window that turns with the player's heading, with dots for the other riders. OnFrame
 * first lets MeasureWindow fix the window's box, vertex positions and rider list, then computes
 * texture coordinates and dot places each frame. These go into a double buffer, from which the
 * nested drawer's PreDraw reads what the player's current phase shows. Bind connects the buffers
 * to the display list and takes the sprites; they are given back once neither clip slot is filled.
 * The map itself never moves on the screen: only its texture coordinates shift and rotate around
 * the player.
 */
#include "gamelib/hud/gadgets/CKD_ZOGOTrackMap.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/render/RenderDevice.h"
#include "gamelib/files/IniFile.h"
#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/overprints/HudOptions.h"
#include "gamelib/hud/gadgets/IKD_HudRace.h"
#include "gamelib/hud/gadgets/IKD_HudVehicle.h"
#include "libs/plyxplayer/Z2dManager.h"
#include "libs/plyxplayer/ZCharacter.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZGfxSprite.h"
#include "libs/plyxplayer/ZID.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZShape.h"

namespace {

const char* const kTrackMapSection = "TrackMap";

// Returns true whatever keys the file holds, so loading fails only when the file itself cannot be
// read.
bool ReadTrackMapIni(CKD_IniFile& ini, SKD_ZOGOTrackMapRecord& r) {
  ini.GetBool(kTrackMapSection, "TrackBestFit", &r.bestFit);
  ini.GetFloat(kTrackMapSection, "TrackWidth", &r.trackWidth);
  ini.GetFloat(kTrackMapSection, "RotationDeg", &r.rotation);
  int size[2] = {256, 256};
  if (ini.GetIntArray(kTrackMapSection, "TextureSize", size, 2)) {
    r.textureSize[0] = size[0];
    r.textureSize[1] = size[1];
  }
  // Half a matrix is worse than none: all sixteen numbers or the identity.
  float m[16];
  // A slot the read leaves untouched stays NaN, so a short list fails the finite test and the
  // record keeps the transform it had.
  for (float& f : m) f = NAN;
  if (ini.GetFloatArray(kTrackMapSection, "Transform", m, 16)) {
    bool whole = true;
    for (float f : m) whole = whole && std::isfinite(f);
    if (whole) r.transform = ORV::GMatrix(m);
  }
  return true;
}

// Direction (w = 0) and point (w = 1) through a row-vector matrix; the
// map's x and y are the results' x and z.
void TrackMapApply(const ORV::GMatrix& t, const ORV::GVector3& v, float w, float* x, float* y) {
  *x = v.x * t.m[0][0] + v.y * t.m[1][0] + v.z * t.m[2][0] + w * t.m[3][0];
  *y = v.x * t.m[0][2] + v.y * t.m[1][2] + v.z * t.m[2][2] + w * t.m[3][2];
}

// The corners come in strip order: top left, bottom left, top right, bottom right. dotUv in
// InitDotData uses the same order, and the two must change together.
void TrackMapDot(ORV::GVector2 out[4], float cx, float cy) {
  const float h = CKD_ZOGOTrackMap::kDotSize * 0.5f;
  out[0] = ORV::GVector2(cx - h, cy - h);
  out[1] = ORV::GVector2(cx - h, cy + h);
  out[2] = ORV::GVector2(cx + h, cy - h);
  out[3] = ORV::GVector2(cx + h, cy + h);
}

}  // namespace

bool SKD_ZOGOTrackMapRecord::Load(const char* path) {
  CKD_IniFile ini;
  if (!path || !ini.Load(path)) return false;
  return ReadTrackMapIni(ini, *this);
}

bool SKD_ZOGOTrackMapRecord::LoadFromMemory(const void* data, size_t size) {
  CKD_IniFile ini;
  if (!ini.LoadFromMemory(data, size)) return false;
  return ReadTrackMapIni(ini, *this);
}

SKD_ZOGOTrackMapData& CKD_ZOGOTrackMap::CKD_ZOGOTrackMapBuffers::GetWriteBufferCopied() {
  bool isNew = false;
  SKD_ZOGOTrackMapData& copy = GetWriteBuffer(&isNew);
  // A newly opened write buffer takes over data from the other one of the pair. That lets OnFrame
  // write only coordinates and dots while the positions and colours set by MeasureWindow carry
  // over.
  if (isNew) copy.CopyChangedFrom(&copy == &GetBuffer(0) ? GetBuffer(1) : GetBuffer(0));
  return copy;
}

CKD_ZOGOTrackMap::CKD_ZOGOTrackMap(const char* mapName) : CKD_ZFrameInterface("MOV_map"), m_oDraw(this) {
  if (mapName && *mapName) {
    std::snprintf(m_szMapName, sizeof(m_szMapName), "%s", mapName);
    char path[128];
    // Built from the stored name, which may have been cut to fit its buffer. The load result is
    // ignored: without a map file the record keeps its defaults.
    std::snprintf(path, sizeof(path), "Data\\Maps\\%s.map", m_szMapName);
    m_oRecord.Load(path);
  }
  // Derived from the transform, so it has to follow the load.
  RecomputeHeadingScale();
  for (int i = 0; i < 2; ++i) InitDotData(m_oBuffers.GetBuffer(i));
  ApplyOption();
  ListenToOptions();
}

CKD_ZOGOTrackMap::~CKD_ZOGOTrackMap() { ClearRiders(); }

// Finds how much the transform stretches a unit step along the world x axis and keeps the inverse.
// A transform that doubles lengths gives 0.5, which OnFrame uses to bring the transformed heading
// back to unit length.
void CKD_ZOGOTrackMap::RecomputeHeadingScale() {
  float x = 0.0f, y = 0.0f;
  TrackMapApply(m_oRecord.transform, ORV::GVector3(1.0f, 0.0f, 0.0f), 0.0f, &x, &y);
  const float length = std::sqrt(x * x + y * y);
  // A transform that flattens the world x axis would divide by zero.
  m_fHeadingScale = length > 1e-6f && std::isfinite(length) ? 1.0f / length : 1.0f;
}

void CKD_ZOGOTrackMap::InitDotData(SKD_ZOGOTrackMapData& d) {
  // Also clears the changed mark, so PreDraw draws nothing from this buffer until a measurement
  // has reached it.
  std::memset(&d, 0, sizeof(d));
  for (int i = 0; i < 4; ++i) {
    d.riderDotColours[i] = kRiderDotColour;
    d.playerDotColours[i] = kPlayerDotColour;
  }
  d.dotUv[0] = ORV::GVector2(0, 0);
  d.dotUv[1] = ORV::GVector2(0, 1);
  d.dotUv[2] = ORV::GVector2(1, 0);
  d.dotUv[3] = ORV::GVector2(1, 1);
}

void CKD_ZOGOTrackMap::SetVehicle(const IKD_HudVehicle* vehicle, void* page) {
  m_poVehicle = vehicle;
  m_poPage = page;
}

void CKD_ZOGOTrackMap::ClearRiders() {
  m_iRiderCount = 0;
  for (const IKD_HudVehicle*& r : m_apRiders) r = nullptr;
  // Makes the next OnFrame measure the window and collect the riders again.
  m_bMeasured = false;
}

void CKD_ZOGOTrackMap::ApplyOption() {
  const bool on = KD_HudOption(kHudTrackMap);
  SetVisible(on);
  SetActive(on);
  m_oRadar.SetActive(on);
}

void CKD_ZOGOTrackMap::OnOptionsChanged() { ApplyOption(); }

bool CKD_ZOGOTrackMap::Bind(CKD_ZPlacedObj* object) {
  // The radar clip is tried first; only a clip it refuses can become the map's own.
  if (m_oRadar.Bind(object)) return true;
  if (!CKD_ZFrameInterface::Bind(object)) return false;
  CKD_ZDisplayList* list = object->GetDisplayList();
  // The buffers follow the display list's own index, so drawing and writing agree on which half is
  // in use.
  m_oBuffers.BindToPlayer(list ? list->GetBufferIndexPointer() : nullptr);
  if (CKD_ZFlashFile* movie = list ? list->GetMovie() : nullptr) {
    if (m_szMapName[0]) {
      char library[80];
      std::snprintf(library, sizeof(library), "%s.lib", m_szMapName);
      // The library named after the map is added before TakeSprites looks for the map sprite.
      movie->AddTextureLibrary(library, true);
    }
    m_oDraw.TakeSprites(movie, m_szMapName);
  }
  return true;
}

void CKD_ZOGOTrackMap::OnObjectGone(CKD_ZPlacedObj* object) {
  CKD_ZFrameInterface::OnObjectGone(object);
  // The clip can sit in two slots, so the sprites stay until both are empty. The base class is
  // called first, so the slots are read after it has handled the departure.
  if (!CKD_ZCallbackInterface::GetPlacedObj(0) && !CKD_ZCallbackInterface::GetPlacedObj(1)) m_oDraw.ReleaseSprites();
}

void CKD_ZOGOTrackMap::OnBind() {
  // The heading in map space until the first real movement. With a heading scale of 1 it gives a
  // cosine of -1, a half turn.
  m_vHeading = ORV::GVector3(0.0f, 1.0f, 0.0f);
  CKD_ZFrameInterface::OnBind();
}

// Takes the window from the clip's first child. Without a child nothing is marked as measured, so
// OnFrame tries again on the next frame; a child that is not a shape gives an empty box.
void CKD_ZOGOTrackMap::MeasureWindow(CKD_ZPlacedObj* clip) {
  CKD_ZPlacedObj* child = clip->GetFirstChild();
  if (!child) return;
  float box[4] = {0, 0, 0, 0};
  CKD_ZCharacter* c = child->GetCharacter();
  if (c && c->GetType() == kCharShape) {
    const float* b = static_cast<CKD_ZShape*>(c)->GetBounds();
    const ORV::GMatrix& m = child->GetMatrix();
    // Left, top, right, bottom; only the translation of the child's matrix is applied.
    box[0] = b[0] + m.m[3][0];
    box[1] = b[1] + m.m[3][1];
    box[2] = b[2] + m.m[3][0];
    box[3] = b[3] + m.m[3][1];
  }
  m_afWindow[0] = box[2] - box[0];
  m_afWindow[1] = box[3] - box[1];
  m_afOrigin[0] = box[0];
  m_afOrigin[1] = box[1];
  m_afScale[0] = m_afScale[1] = 1.0f;
  m_afOffset[0] = m_afOffset[1] = 0.0f;
  m_afBorder[0] = m_afBorder[1] = kBorder;
  // With a cursor the map follows a point instead of a vehicle, so the rider list is not built.
  if (!m_poCursor) {
    ClearRiders();
    if (IKD_HudRace* race = CKD_HudContext::Race()) {
      int32_t n = race->GetVehicleCount();
      // Room for 34 in the list but 27 dot slots: never more than 27.
      if (n > kRiderSlots) n = kRiderSlots;
      for (int32_t i = 0; i < n; ++i) m_apRiders[i] = race->GetVehicle(i);
      m_iRiderCount = n < 0 ? 0 : n;
    }
  }
  SKD_ZOGOTrackMapData& d = m_oBuffers.GetWriteBufferCopied();
  const float w = m_afWindow[0], h = m_afWindow[1];
  const float s = m_afScale[0];
  const ORV::GVector2 outer[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  const ORV::GVector2 inner[4] = {{kBorder, kBorder}, {w - kBorder, kBorder}, {w - kBorder, h - kBorder}, {kBorder, h - kBorder}};
  for (int i = 0; i < 5; ++i) {
    // The fifth pass wraps to corner 0 and closes the ring: five outer and inner pairs make 10
    // vertices and 8 triangles.
    const int k = i & 3;
    d.ringPositions[2 * i] = ORV::GVector2(outer[k].x * s + m_afOffset[0], outer[k].y * s + m_afOffset[1]);
    d.ringPositions[2 * i + 1] = ORV::GVector2(inner[k].x * s + m_afOffset[0], inner[k].y * s + m_afOffset[1]);
    // Transparent at the outer edge and opaque at the inner one, so the map fades out over the
    // border.
    d.ringColours[2 * i] = 0x00FFFFFFu;
    d.ringColours[2 * i + 1] = 0xFFFFFFFFu;
  }
  // The inner quad as a strip: top left, top right, bottom left, bottom right.
  static const int kStrip[4] = {0, 1, 3, 2};
  for (int i = 0; i < 4; ++i) {
    const ORV::GVector2& p = inner[kStrip[i]];
    d.innerPositions[i] = ORV::GVector2(p.x * s + m_afOffset[0], p.y * s + m_afOffset[1]);
    d.innerColours[i] = 0xFFFFFFFFu;
  }
  d.hideDots = m_poCursor ? 1 : 0;
  // Lets PreDraw start drawing; it skips a buffer without this mark.
  d.changed = 1;
  m_bMeasured = true;
}

void CKD_ZOGOTrackMap::OnFrame(float /*dt*/) {
  CKD_ZPlacedObj* clip = GetPlacedObj();
  if (!clip) return;
  if (!m_bMeasured) MeasureWindow(clip);
  if (!m_bMeasured) return;
  if (!m_poCursor && !m_poVehicle) return;
  ORV::GVector3 position, heading;
  bool keepHeading = false;
  if (m_poCursor) {
    position = m_poCursor->position;
    heading = m_poCursor->tangent;
  } else {
    const SKD_HudVehicleState& st = m_poVehicle->GetHudState();
    position = st.position;
    heading = st.velocity;
    // A bike on the ground keeps the map turned as before its crash.
    keepHeading = (st.stateBits & 0xE00u) == 0xA00u;
  }
  // Only the ground plane counts, so climbing or falling does not turn the map.
  const float len2 = heading.x * heading.x + heading.z * heading.z;
  // Standing still there is no heading to follow: keep the last one.
  if (len2 <= 1e-6f) keepHeading = true;
  if (!keepHeading) {
    const float inv = 1.0f / std::sqrt(len2);
    float hx = 0.0f, hy = 0.0f;
    // Passed as a direction, so the transform's translation does not bend the heading.
    TrackMapApply(m_oRecord.transform, ORV::GVector3(heading.x * inv, 0.0f, heading.z * inv), 0.0f, &hx, &hy);
    m_vHeading = ORV::GVector3(hx, hy, 0.0f);
  }
  float px = 0.0f, py = 0.0f;
  TrackMapApply(m_oRecord.transform, position, 1.0f, &px, &py);
  // The texture spans 255 map units, so a position of 51 becomes 0.2.
  px /= 255.0f;
  py /= 255.0f;
  // Cosine of the map's turn, clamped because rounding could push it past 1 and make the root
  // below negative. With a scale of 1, heading (0, -1) gives cosine 1 and sine 0, no turn; heading
  // (1, 0) gives cosine 0 and sine 1.
  float c = -m_fHeadingScale * m_vHeading.y;
  c = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c);
  const float rest = 1.0f - c * c;
  float sn = rest > 1e-6f ? std::sqrt(rest) : 0.0f;
  // The root loses the sign, so the heading's x restores it.
  if (m_vHeading.x < 0.0f) sn = -sn;
  m_fCos = c;
  m_fSin = sn;

  SKD_ZOGOTrackMapData& d = m_oBuffers.GetWriteBufferCopied();
  const float hw = m_afWindow[0] * 0.5f, hh = m_afWindow[1] * 0.5f;
  const float iw = hw - kBorder, ih = hh - kBorder;
  // Texture coordinate for an offset from the window's centre. The offset is rotated, so that
  // straight up in the window runs along the heading, and one window unit covers one map unit.
  // Unturned, dx = 51 adds 0.2.
  const auto uvAt = [&](float dx, float dy) {
    return ORV::GVector2(px + (dx * c - dy * sn) / 255.0f, py + (dx * sn + dy * c) / 255.0f);
  };
  const float ox[4] = {-hw, hw, hw, -hw}, oy[4] = {-hh, -hh, hh, hh};
  const float ix[4] = {-iw, iw, iw, -iw}, iy[4] = {-ih, -ih, ih, ih};
  // Same corner order and wrap as the ring positions in MeasureWindow; otherwise the texture would
  // twist.
  for (int i = 0; i < 5; ++i) {
    const int k = i & 3;
    d.ringUv[2 * i] = uvAt(ox[k], oy[k]);
    d.ringUv[2 * i + 1] = uvAt(ix[k], iy[k]);
  }
  static const int kStrip[4] = {0, 1, 3, 2};
  for (int i = 0; i < 4; ++i) d.innerUv[i] = uvAt(ix[kStrip[i]], iy[kStrip[i]]);

  const float cx = m_afOrigin[0] + hw, cy = m_afOrigin[1] + hh;
  const float s = m_afScale[0];
  for (int i = 0; i < kRiderSlots; ++i) {
    // Cleared first, so each early continue below leaves the dot hidden.
    d.riderVisible[i] = 0;
    if (m_poCursor || i >= m_iRiderCount) continue;
    const IKD_HudVehicle* rider = m_apRiders[i];
    if (!rider || rider == m_poVehicle) continue;
    const SKD_HudVehicleState& rs = rider->GetHudState();
    if ((rs.physicsFlags & 0x40u) || ((rs.physicsFlags & 0x8u) && rs.linkedValue == 0)) continue;
    const ORV::GVector3 delta(rs.position.x - position.x, rs.position.y - position.y, rs.position.z - position.z);
    float dx = 0.0f, dy = 0.0f;
    // The difference to the player is a direction as well, so the translation drops out.
    TrackMapApply(m_oRecord.transform, delta, 0.0f, &dx, &dy);
    // The reverse of the rotation in uvAt. With cosine 0 and sine 1, a rider 10 map units along +x
    // lands at (0, -10), straight above the player who is heading that way.
    const float x = dx * c + dy * sn;
    const float y = dy * c - dx * sn;
    // Tests the dot's centre only; a dot overlapping the edge is cut by the scissor in PreDraw.
    if (std::fabs(x) > hw || std::fabs(y) > hh) continue;
    d.riderVisible[i] = 1;
    TrackMapDot(d.riderDots[i], (cx + x) * s + m_afOffset[0], (cy + y) * s + m_afOffset[1]);
  }
  // The player's dot sits at the window's centre whatever the heading.
  TrackMapDot(d.playerDot, cx * s + m_afOffset[0], cy * s + m_afOffset[1]);
}

CKD_ZOGOTrackMap::CKD_ZOGO_TrackMapDraw::CKD_ZOGO_TrackMapDraw(CKD_ZOGOTrackMap* owner) : m_poOwner(owner) {
  OnOptionsChanged();
  ListenToOptions();
}

CKD_ZOGOTrackMap::CKD_ZOGO_TrackMapDraw::~CKD_ZOGO_TrackMapDraw() { ReleaseSprites(); }

// Keeps the opacity that PreDraw puts into the colour of all its draws; it is refreshed only when
// the options change.
void CKD_ZOGOTrackMap::CKD_ZOGO_TrackMapDraw::OnOptionsChanged() { m_uAlpha = KD_HudDrawAlpha(); }

void CKD_ZOGOTrackMap::CKD_ZOGO_TrackMapDraw::TakeSprites(CKD_ZFlashFile* movie, const char* mapName) {
  // Sprites already held are kept, so binding a second clip does not take them twice.
  if (m_poMovie) return;
  m_poMovie = movie;
  if (mapName && *mapName) m_poMapSprite = movie->FindSprite(CKD_ZID::Compute(mapName));
  m_poDotSprite = movie->FindSprite(CKD_ZID::Compute("MapDot"));
}

void CKD_ZOGOTrackMap::CKD_ZOGO_TrackMapDraw::ReleaseSprites() {
  if (m_poMovie) {
    m_poMovie->ReleaseSprite(m_poMapSprite);
    m_poMovie->ReleaseSprite(m_poDotSprite);
  }
  // Nulling the pointers makes a second call harmless, as when the destructor follows
  // OnObjectGone.
  m_poMapSprite = m_poDotSprite = nullptr;
  m_poMovie = nullptr;
}

// Draws directly to the device: first the fading ring, then the inner map, then the dots. Every
// path returns false.
bool CKD_ZOGOTrackMap::CKD_ZOGO_TrackMapDraw::PreDraw(float /*dt*/) {
  if (!m_poMapSprite) return false;
  CKD_Z2dManager* manager = CKD_Z2dManager::GetInstance();
  ORV::CRenderDevice* device = manager ? manager->GetRenderDevice() : nullptr;
  const std::atomic<int>* index = m_poOwner->m_oBuffers.GetPhase();
  // The phase selects the clip slot; without a connected phase slot 0 is used.
  CKD_ZPlacedObj* object = GetPlacedObj(index ? index->load() : 0);
  if (!device || !object) return false;
  const SKD_ZOGOTrackMapData& d = m_poOwner->m_oBuffers.GetReadBuffer();
  if (!d.changed) return false;  // nothing measured yet
  device->SetInstanceBuffer(nullptr, 0, 0, 1);
  const ORV::GMatrix& world = object->GetWorldMatrix();
  device->SetTransform(ORV::TRANSFORM_WORLD, world);
  // The dots stop at the window: the scissor is its box in device pixels
  // (the menu screen scaled to the viewport), the caller's one restored.
  const ORV::SScissorRect saved = device->GetScissorRect();
  const ORV::SViewport& viewport = device->GetViewport();
  const ORV::GVector2 menu = CKD_ZDisplayList::GetMenuScreenSize();
  if (menu.x <= 0.0f || menu.y <= 0.0f) return false;
  const ORV::GVector2& a = d.ringPositions[0];
  const ORV::GVector2& b = d.ringPositions[4];  // the opposite outer corner
  float box[4] = {0, 0, 0, 0};
  for (int k = 0; k < 2; ++k) {
    const ORV::GVector2& p = k ? b : a;
    const float x = p.x * world.m[0][0] + p.y * world.m[1][0] + world.m[3][0];
    const float y = p.x * world.m[0][1] + p.y * world.m[1][1] + world.m[3][1];
    // Scales menu units to pixels: with a menu width of 1280 and a 1920 wide viewport at 0, x =
    // 640 becomes 960.
    box[k * 2] = viewport.x + x * viewport.width / menu.x;
    box[k * 2 + 1] = viewport.y + y * viewport.height / menu.y;
  }
  const auto clampTo = [](float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); };
  // The corners are sorted, since the world matrix may mirror the clip, and clamped to the
  // viewport so the scissor stays within it.
  const float x0 = clampTo(box[0] < box[2] ? box[0] : box[2], float(viewport.x), float(viewport.x + viewport.width));
  const float x1 = clampTo(box[0] < box[2] ? box[2] : box[0], float(viewport.x), float(viewport.x + viewport.width));
  const float y0 = clampTo(box[1] < box[3] ? box[1] : box[3], float(viewport.y), float(viewport.y + viewport.height));
  const float y1 = clampTo(box[1] < box[3] ? box[3] : box[1], float(viewport.y), float(viewport.y + viewport.height));
  if (!(x1 > x0) || !(y1 > y0)) return false;  // off the screen
  // The early returns all come before this point, so none of them leaves a changed scissor behind.
  device->SetScissorRect(static_cast<unsigned>(x0), static_cast<unsigned>(y0), static_cast<unsigned>(x1 - x0),
                         static_cast<unsigned>(y1 - y0));
  // White with the option's opacity in the top byte.
  const ORV::GColor global(static_cast<uint32_t>(m_uAlpha) << 24 | 0x00FFFFFFu);
  device->SetRenderState(ORV::RS_DEFAULTSHADERTEXTURE, m_poMapSprite->texture, 0);
  device->DrawIndexedPrimitiveUP(ORV::MESHPRIMITIVE_TRIANGLESTRIP, d.ringPositions, d.ringUv,
                                 reinterpret_cast<const ORV::GColor*>(d.ringColours), SKD_ZOGOTrackMapData::kRingVertices,
                                 8, global, ORV::TEXFILTER_LINEAR, ORV::TEXFILTER_LINEAR, ORV::TEXFILTER_LINEAR,
                                 ORV::TEXADDRESS_CLAMP, ORV::TEXADDRESS_CLAMP);
  device->DrawIndexedPrimitiveUP(ORV::MESHPRIMITIVE_TRIANGLESTRIP, d.innerPositions, d.innerUv,
                                 reinterpret_cast<const ORV::GColor*>(d.innerColours), 4, 2, global,
                                 ORV::TEXFILTER_LINEAR, ORV::TEXFILTER_LINEAR, ORV::TEXFILTER_LINEAR,
                                 ORV::TEXADDRESS_CLAMP, ORV::TEXADDRESS_CLAMP);
  // A missing dot sprite draws with no texture instead of reusing the map's.
  device->SetRenderState(ORV::RS_DEFAULTSHADERTEXTURE, m_poDotSprite ? m_poDotSprite->texture : nullptr, 0);
  if (!d.hideDots) {
    for (int i = 0; i < kRiderSlots; ++i) {
      if (!d.riderVisible[i]) continue;
      device->DrawIndexedPrimitiveUP(ORV::MESHPRIMITIVE_TRIANGLESTRIP, d.riderDots[i], d.dotUv,
                                     reinterpret_cast<const ORV::GColor*>(d.riderDotColours), 4, 2, global,
                                     ORV::TEXFILTER_LINEAR, ORV::TEXFILTER_LINEAR, ORV::TEXFILTER_LINEAR,
                                     ORV::TEXADDRESS_CLAMP, ORV::TEXADDRESS_CLAMP);
    }
  }
  // Comes last, so the player's dot lies over the riders' dots.
  device->DrawIndexedPrimitiveUP(ORV::MESHPRIMITIVE_TRIANGLESTRIP, d.playerDot, d.dotUv,
                                 reinterpret_cast<const ORV::GColor*>(d.playerDotColours), 4, 2, global,
                                 ORV::TEXFILTER_LINEAR, ORV::TEXFILTER_LINEAR, ORV::TEXFILTER_LINEAR,
                                 ORV::TEXADDRESS_CLAMP, ORV::TEXADDRESS_CLAMP);
  // Unbinds the texture so that later drawing does not inherit it.
  device->SetRenderState(ORV::RS_DEFAULTSHADERTEXTURE, nullptr, 0);
  device->SetScissorRect(saved);
  return false;
}
