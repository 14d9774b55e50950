/*
 * Carries two trees of placed objects through a movie frame. Step advances the update tree and
 * CommitFrame settles the objects that ask for it; once the shared buffer index has been switched,
 * SyncBuffers brings the older tree up to date from the one just finished, and Draw walks the draw
 * order of the render tree. The index is only read here, so its owner decides which tree each
 * method works on. Changes of position, alignment, size or alpha invalidate the update tree and
 * reach the other one through the synchronisation.
 */
#include "libs/plyxplayer/ZDisplayList.h"

#include <atomic>
#include <initializer_list>
#include <utility>

#include "engine/render/RenderDevice.h"
#include "libs/plyxplayer/Z2dManager.h"
#include "libs/plyxplayer/ZObjectFactory.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "orv/Report.h"

namespace {
std::atomic<float> g_menuWidth{1280.0f};
std::atomic<float> g_menuHeight{720.0f};
}  // namespace

// Only stores the size: a display list takes it up when SetPosition, SetAlignment or SetMovieSize
// next runs.
void CKD_ZDisplayList::SetMenuScreenSize(float width, float height) {
  g_menuWidth.store(width);
  g_menuHeight.store(height);
}

ORV::GVector2 CKD_ZDisplayList::GetMenuScreenSize() { return ORV::GVector2(g_menuWidth.load(), g_menuHeight.load()); }

CKD_ZDisplayList::CKD_ZDisplayList(CKD_ZFlashFile* movie, CKD_ZCharacterMng* characters, CKD_ZObjectFactory* factory,
                                   const std::atomic<int>* bufferIndex)
    : m_pBufferIndex(bufferIndex), m_poCharacters(characters), m_poMovie(movie), m_poFactory(factory) {}

CKD_ZDisplayList::~CKD_ZDisplayList() { ClearBuffers(); }

CKD_ZPlacedObj* CKD_ZDisplayList::NewObject(uint16_t depth, CKD_ZPlacedObj* parent, int buffer, bool navigation) {
  return m_poFactory ? m_poFactory->NewPlacedObject(depth, parent, this, buffer & 1, navigation) : nullptr;
}

void CKD_ZDisplayList::FreeObject(CKD_ZPlacedObj* object) {
  if (!object) return;
  // Unlinks before the object goes back to its pool. The clearing loops depend on this: they free
  // the head until the root slot is empty.
  object->Remove();
  m_poFactory->FreePlacedObject(object);
}

CKD_ZPlacedObj* CKD_ZDisplayList::FindAtDepth(CKD_ZPlacedObj* parent, uint16_t depth) const {
  CKD_ZPlacedObj* o = parent ? parent->GetFirstChild() : GetUpdateRoot();
  // Siblings ascend by depth, so the walk can stop early: with depths 1, 4 and 7, a search for 5
  // ends at 7.
  for (; o && o->GetDepth() <= depth; o = o->GetNextSibling())
    if (o->GetDepth() == depth) return o;
  return nullptr;
}

CKD_ZPlacedObj* CKD_ZDisplayList::FindByName(const char* name) const {
  if (!name) return nullptr;
  // Level by level over all top-level objects, so the shallowest match wins.
  int height = 0;
  // The tallest subtree sets how many levels are tried; among matches on one level, the earlier
  // top-level object wins.
  for (CKD_ZPlacedObj* o = GetUpdateRoot(); o; o = o->GetNextSibling())
    if (o->Height() > height) height = o->Height();
  for (int level = 0; level <= height; ++level)
    for (CKD_ZPlacedObj* o = GetUpdateRoot(); o; o = o->GetNextSibling())
      if (CKD_ZPlacedObj* found = o->FindByNameAtLevel(name, level)) return found;
  return nullptr;
}

void CKD_ZDisplayList::Step(float dt) {
  if (m_poAnchor) m_oAnchorMatrix = m_poAnchor->matrix;
  for (CKD_ZPlacedObj* o = GetUpdateRoot(); o;) {
    // Fetched before Frame, so the walk does not need the object to be still linked afterwards.
    CKD_ZPlacedObj* next = o->GetNextSibling();
    if (o->IsVisible()) o->Frame(dt);
    o = next;
  }
}

void CKD_ZDisplayList::CommitFrame() {
  // Visits the top level only; anything deeper is up to PostFrame.
  for (CKD_ZPlacedObj* o = GetUpdateRoot(); o; o = o->GetNextSibling())
    if (o->IsActive() && o->NeedsCommit()) o->PostFrame();
}

void CKD_ZDisplayList::ClearUpdateTree() {
  CKD_ZPlacedObj** root = RootSlot(UpdateBuffer());
  while (*root) FreeObject(*root);
}

void CKD_ZDisplayList::ClearBuffers() {
  for (int b = 0; b < 2; ++b) {
    CKD_ZPlacedObj** root = RootSlot(b);
    while (*root) FreeObject(*root);
  }
}

// Brings one sibling level up to date, then descends. If the latest level holds A, B and C and the
// stale one A, C and D, where D has lost its twin, D is freed, B is cloned, and A and C are copied
// only when flagged as changed. staleParent is null at the top level.
void CKD_ZDisplayList::SyncLevel(CKD_ZPlacedObj* staleParent, CKD_ZPlacedObj** staleHead,
                                 CKD_ZPlacedObj* latestFirst) {
  // Stale objects whose twin went away leave with it.
  for (CKD_ZPlacedObj* s = *staleHead; s;) {
    // Must be read first, as FreeObject unlinks s.
    CKD_ZPlacedObj* next = s->GetNextSibling();
    if (!s->GetTwin()) FreeObject(s);
    s = next;
  }
  for (CKD_ZPlacedObj* l = latestFirst; l; l = l->GetNextSibling()) {
    CKD_ZPlacedObj* s = l->GetTwin();
    if (!s) {
      // The walk does not enter the children of a cloned object; they are left to CloneTwin.
      l->CloneTwin(staleParent);
      continue;
    }
    // Unchanged subtrees are skipped: a still page costs a walk of its top
    // level only.
    const bool changed = l->IsChanged();
    // Both flags are read before the copy, so the descent below does not depend on what
    // CopyFromTwin does to them.
    const bool childChanged = l->IsChildChanged();
    if (changed || childChanged) s->CopyFromTwin();
    if (childChanged || changed) SyncLevel(s, s->FirstChildSlot(), l->GetFirstChild());
  }
}

void CKD_ZDisplayList::SyncBuffers() {
  // Expects the index to be switched already: with index 1, tree 1 was just finished and tree 0 is
  // a step behind.
  const int stale = UpdateBuffer();
  const int latest = RenderBuffer();
  SyncLevel(nullptr, RootSlot(stale), *RootSlot(latest));
}

void CKD_ZDisplayList::MarkAllWorldDirty(bool matrix, bool color) {
  // Only the update tree is touched: the render side may be drawing the
  // other one; the synchronisation carries the new values over.
  for (CKD_ZPlacedObj* o = GetUpdateRoot(); o; o = o->GetNextSibling()) {
    if (matrix) o->InvalidateWorldMatrix();
    if (color) o->InvalidateWorldColor();
    o->MarkDirty();
  }
}

void CKD_ZDisplayList::UpdateWorld() {
  const ORV::GVector2 screen = GetMenuScreenSize();
  // Alignment shares out only the overhang: a movie 1600 wide on a 1280 screen with alignment 0.5
  // moves by -160, while one that fits stays at 0.
  m_vAlignOffset.x = m_vMovieSize.x - screen.x > 0 ? -(m_vMovieSize.x - screen.x) * m_vAlignment.x : 0.0f;
  m_vAlignOffset.y = m_vMovieSize.y - screen.y > 0 ? -(m_vMovieSize.y - screen.y) * m_vAlignment.y : 0.0f;
  m_oWorldMatrix = m_oPlacement;
  // Only the translation row is replaced, so the scale from SetMovieSize survives.
  m_oWorldMatrix.m[3][0] = m_vPosition.x + m_vAlignOffset.x;
  m_oWorldMatrix.m[3][1] = m_vPosition.y + m_vAlignOffset.y;
  MarkAllWorldDirty(true, false);
}

void CKD_ZDisplayList::SetAlignment(float ax, float ay) {
  m_vAlignment.Set(ax, ay);
  UpdateWorld();
}

void CKD_ZDisplayList::SetPosition(float x, float y) {
  m_vPosition.Set(x, y);
  UpdateWorld();
}

void CKD_ZDisplayList::SetAlpha(int16_t alpha) {
  // Starts from identity, so the previous global colour is dropped whole. Alpha is 8.8 like the
  // other multipliers: 128 halves it.
  m_oGlobalColor = SKD_ZColorTransform();
  m_oGlobalColor.mul[3] = alpha;
  m_bGlobalColorEnabled = true;
  MarkAllWorldDirty(false, true);
}

void CKD_ZDisplayList::SetMovieSize(float width, float height) {
  // Drops the fraction, which lets the sizes below be compared exactly.
  const float w = static_cast<float>(static_cast<int64_t>(width));
  const float h = static_cast<float>(static_cast<int64_t>(height));
  m_vMovieSize.Set(w, h);
  m_avCorner[0].Set(0, 0);
  m_avCorner[1].Set(0, h);
  m_avCorner[2].Set(w, 0);
  m_avCorner[3].Set(w, h);
  if (w == 640.0f && (h == 448 || h == 224 || h == 480 || h == 240 || h == 528 || h == 264)) {
    const ORV::GVector2 screen = GetMenuScreenSize();
    // Half-height sizes end up with the scale of their full-height partner: on a 720-high screen,
    // 720 / 224 * 0.5 equals 720 / 448, about 1.607.
    const float f = h > 300 ? 1.0f : 0.5f;
    m_oPlacement = ORV::GMatrix(ORV::IdentityFlag);
    m_oPlacement.m[0][0] = screen.x / 640.0f;
    m_oPlacement.m[1][1] = screen.y / h * f;
  }
  UpdateWorld();
}

void CKD_ZDisplayList::SetBackgroundColor(uint32_t argb) {
  for (uint32_t& c : m_auCornerColor) c = argb;
}

namespace {

// The stencil states of mask drawing, as the 2D world's state context
// holds them: (state, value) pairs.
void ZDrawStates(std::initializer_list<std::pair<ORV::eRenderStatePixelTest, intptr_t>> states) {
  CKD_Z2dManager* world = CKD_Z2dManager::GetInstance();
  if (!world || !world->GetStateContext().IsContextOpen()) return;
  for (const auto& s : states)
    world->GetStateContext().SetRenderState(s.first, reinterpret_cast<void*>(s.second), 0);
}

void ZMaskBegin() {
  using namespace ORV;
  // Colour writes are off and every stencil outcome replaces, so the mask leaves no pixels on
  // screen but writes 1 wherever it covers, even where the depth test fails.
  ZDrawStates({{RS_COLORWRITEENABLE, 0}, {RS_STENCILENABLE, 1}, {RS_STENCILFUNC, CMP_ALWAYS}, {RS_STENCILREF, 1},
               {RS_STENCILPASS, STENCILOP_REPLACE}, {RS_STENCILZFAIL, STENCILOP_REPLACE},
               {RS_STENCILFAIL, STENCILOP_REPLACE}, {RS_STENCILMASK, -1}, {RS_STENCILWRITEMASK, -1}});
  CKD_Z2dManager* world = CKD_Z2dManager::GetInstance();
  if (world && world->GetRenderDevice()) world->GetRenderDevice()->ClearRenderTarget(4, ORV::GColor(0u), 1.0f, 0);
}

void ZMaskDrawn() {
  using namespace ORV;
  // Passes where 0 is less than the stored stencil value, that is where the mask wrote 1. KEEP
  // stops the clipped objects from altering the mask.
  ZDrawStates({{RS_COLORWRITEENABLE, 15}, {RS_STENCILENABLE, 1}, {RS_STENCILFUNC, CMP_LESS}, {RS_STENCILREF, 0},
               {RS_STENCILPASS, STENCILOP_KEEP}, {RS_STENCILZFAIL, STENCILOP_KEEP}, {RS_STENCILFAIL, STENCILOP_KEEP},
               {RS_STENCILMASK, -1}, {RS_STENCILWRITEMASK, -1}});
}

void ZMaskEnd() { ZDrawStates({{ORV::RS_STENCILENABLE, 0}, {ORV::RS_COLORWRITEENABLE, 15}}); }

}  // namespace

// One mask at a time: a second one met while the first is active is reported and not drawn. A
// hidden or inactive mask never starts, so its siblings appear unclipped. Masks are drawn in the
// second pass whatever their kOptionNS flag, which is tested only for other objects.
void CKD_ZDisplayList::DrawSiblings(CKD_ZPlacedObj* first, float dt, bool secondPass) {
  const CKD_ZPlacedObj* mask = nullptr;
  for (CKD_ZPlacedObj* o = first; o;) {
    CKD_ZPlacedObj* next = o->GetNextDraw();
    if (o->IsVisible() && o->IsActive()) {
      if (o->GetFlags2() & CKD_ZPlacedObj::kMask) {
        if (mask) {
          ORV::Report("CKD_ZDisplayList::Draw: A Mask is already active!");
        } else {
          mask = o;
          ZMaskBegin();
          o->Draw(dt, secondPass);
          ZMaskDrawn();
        }
      } else if (!(secondPass && (o->GetFlags2() & CKD_ZPlacedObj::kOptionNS))) {
        o->Draw(dt, secondPass);
      }
    }
    // The clip depth is exclusive: a mask with clip depth 8 still clips depth 7 and ends ahead of
    // 8. It also ends with the list, so the stencil test does not leak into later draws. Hidden
    // objects are checked too.
    if (mask && (!next || next->GetDepth() >= mask->GetClipDepth())) {
      ZMaskEnd();
      mask = nullptr;
    }
    o = next;
  }
}

void CKD_ZDisplayList::Draw(float dt, bool secondPass) {
  if (!m_bVisible) return;
  CKD_Z2dManager* world = CKD_Z2dManager::GetInstance();
  ORV::CRenderDevice* device = world ? world->GetRenderDevice() : nullptr;
  // The shifted OR is non-zero as soon as one corner has alpha; with four transparent corners the
  // quad is skipped.
  if (device && !secondPass && (m_auCornerColor[0] | m_auCornerColor[1] | m_auCornerColor[2] | m_auCornerColor[3]) >> 24) {
    static_assert(sizeof(ORV::GColor) == sizeof(uint32_t), "vertex colours are 32-bit words");
    device->SetTransform(ORV::TRANSFORM_WORLD, m_oWorldMatrix);
    device->SetRenderState(ORV::RS_DEFAULTSHADERTEXTURE, nullptr, 0);
    device->DrawIndexedPrimitiveUP(ORV::MESHPRIMITIVE_TRIANGLESTRIP, m_avCorner, m_avCornerUv,
                                   reinterpret_cast<const ORV::GColor*>(m_auCornerColor), 4, 2,
                                   ORV::GColor(0xFFFFFFFFu), ORV::TEXFILTER_LINEAR, ORV::TEXFILTER_LINEAR,
                                   ORV::TEXFILTER_LINEAR, ORV::TEXADDRESS_CLAMP, ORV::TEXADDRESS_CLAMP);
  }
  DrawSiblings(*DrawRootSlot(RenderBuffer()), dt, secondPass);
}
