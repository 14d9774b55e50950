/*
 * Keeps placed instances in a tree where each object sits in two linked lists, one by timeline
 * depth and one by draw order. Setters store a local value, mark the world values of the subtree
 * dirty and flag the change up through the ancestors. PostFrame then descends into the flagged
 * branches, settles world matrices and colours and corrects the draw order. CopyFromTwin carries
 * the result to the matching object of the other tree and clears the change marks on both. An
 * object needs its character before Init, and Init before Frame.
 */
#include "libs/plyxplayer/ZPlacedObj.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "libs/plyxplayer/ZCallbackInterface.h"
#include "libs/plyxplayer/ZCharacter.h"
#include "libs/plyxplayer/ZCharacterMng.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZObjectFactory.h"
#include "libs/plyxplayer/ZSpriteState.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZView.h"
#include "orv/Memory.h"
#include "orv/Report.h"

namespace {

std::atomic<uint8_t> g_globalLayerMask{1};

// The cursor moves only on a match, so a failed test leaves it in place for the next prefix.
bool StartsWithThenSkip(const char*& p, const char* prefix) {
  if (!ZStartsWithNoCase(p, prefix)) return false;
  p += std::strlen(prefix);
  return true;
}

}  // namespace

uint8_t CKD_ZPlacedObj::GetGlobalLayerMask() { return g_globalLayerMask.load(); }
void CKD_ZPlacedObj::SetGlobalLayerMask(uint8_t mask) { g_globalLayerMask.store(mask); }

// Prefixes may come in any order: passes repeat until one consumes nothing. "TL_PC_HIDE_Logo"
// gives top, left, mask 1 and hidden in the first pass; the second finds no prefix in "Logo" and
// ends the loop.
SKD_ZNameOptions SKD_ZNameOptions::Parse(const char* name) {
  SKD_ZNameOptions o;
  if (!name) return o;
  const char* p = name;
  for (bool changed = true; changed;) {
    changed = false;
    // Alignment: at most one of T/B and one of L/R, then '_'.
    {
      uint8_t v = 0, h = 0;
      const char* q = p;
      // Either letter may come first, so "LT_" equals "TL_". A second letter of the same axis
      // stops the scan: "TB_" halts at 'B', finds no underscore there and is not taken as a
      // prefix.
      for (int i = 0; i < 2; ++i) {
        const char c = ZLower(*q);
        if ((c == 't' || c == 'b') && !v) {
          v = c == 't' ? 1 : 2;
        } else if ((c == 'l' || c == 'r') && !h) {
          h = c == 'l' ? 1 : 2;
        } else {
          break;
        }
        ++q;
      }
      // Nothing is taken without the underscore, so a plain name like "Text" does not become
      // top-aligned. An axis the prefix leaves out keeps its earlier value.
      if ((v || h) && *q == '_') {
        if (v) o.verticalAlign = v;
        if (h) o.horizontalAlign = h;
        p = q + 1;
        changed = true;
      }
    }
    static const struct {
      const char* prefix;
      uint8_t mask;
    } kPlatforms[] = {{"PC_", 1}, {"PS2_", 2}, {"XBOX_", 4}, {"GC_", 8}, {"X360_", 32}, {"PS3_", 64}, {"WII_", 128}};
    for (const auto& platform : kPlatforms) {
      if (StartsWithThenSkip(p, platform.prefix)) {
        // The mask is replaced, not combined: "PC_PS2_" ends with 2, not 3.
        o.layerMask = platform.mask;
        changed = true;
        break;
      }
    }
    if (StartsWithThenSkip(p, "O_")) {
      o.placementOptions |= CKD_ZPlacedObj::kOptionO;
      changed = true;
    } else if (StartsWithThenSkip(p, "NS_")) {
      o.placementOptions |= CKD_ZPlacedObj::kOptionNS;
      changed = true;
    }
    if (StartsWithThenSkip(p, "HIDE_") || StartsWithThenSkip(p, "H_")) {
      o.hidden = true;
      changed = true;
    }
  }
  return o;
}

// A top-level object finds its list heads through the display list, so list must not be null when
// parent is.
CKD_ZPlacedObj::CKD_ZPlacedObj(uint16_t depth, CKD_ZPlacedObj* parent, CKD_ZDisplayList* list, uint8_t buffer)
    : m_uDepth(depth), m_poList(list), m_poParent(parent), m_uBuffer(buffer & 1) {
  if (list && list->HasStaticTexts()) m_uTextMode = 2;
  // The parent is marked rather than the new object, because it is the parent's set of children
  // that changed.
  if (parent) parent->MarkDirty();
  const bool parentVisible = parent ? parent->IsEffectivelyVisible() : true;
  const bool parentActive = parent ? parent->IsEffectivelyActive() : true;
  if (parentVisible) m_uFlags2 |= kEffectiveVisible;
  if (parentActive) m_uFlags2 |= kEffectiveActive;
  LinkSibling();
  LinkDraw();
}

CKD_ZPlacedObj::~CKD_ZPlacedObj() {
  if (m_pszName) ORV::GMemAlignedFree(m_pszName);
}

CKD_ZPlacedObj** CKD_ZPlacedObj::SiblingHead() {
  return m_poParent ? &m_poParent->m_poFirstChild : m_poList->RootSlot(m_uBuffer);
}

CKD_ZPlacedObj** CKD_ZPlacedObj::DrawHead() {
  return m_poParent ? &m_poParent->m_poFirstDrawChild : m_poList->DrawRootSlot(m_uBuffer);
}

void CKD_ZPlacedObj::LinkSibling() {
  CKD_ZPlacedObj** head = SiblingHead();
  CKD_ZPlacedObj* prev = nullptr;
  CKD_ZPlacedObj* cur = *head;
  // Equal depths keep the order of insertion.
  while (cur && cur->m_uDepth <= m_uDepth) {
    prev = cur;
    cur = cur->m_poNext;
  }
  m_poPrev = prev;
  m_poNext = cur;
  if (prev)
    prev->m_poNext = this;
  else
    *head = this;
  if (cur) cur->m_poPrev = this;
}

// Among anchored objects the larger anchor depth comes first: 5 goes before 2. Anchor depths
// closer than kEps count as equal and the timeline depth decides. With equal timeline depths too
// the answer is true, which places a newly linked object behind its equals.
bool CKD_ZPlacedObj::GoesAfter(const CKD_ZPlacedObj* a, const CKD_ZPlacedObj* b) {
  constexpr float kEps = 0.00001f;
  const bool byDepth = a->m_uDepth >= b->m_uDepth;
  if (a->m_poAnchor && b->m_poAnchor) {
    const float za = a->m_poAnchor->depth, zb = b->m_poAnchor->depth;
    if (std::fabs(za - zb) < kEps) return byDepth;
    return za < zb;
  }
  // Against an unanchored sibling, an anchored object goes after it whatever their timeline
  // depths, unless its anchor depth is practically zero; then the timeline depth decides. The next
  // test is the mirror case.
  if (a->m_poAnchor) return std::fabs(a->m_poAnchor->depth) < kEps ? byDepth : true;
  if (b->m_poAnchor) return std::fabs(b->m_poAnchor->depth) < kEps ? byDepth : false;
  return byDepth;
}

// Stops at the first sibling this object does not follow, which finds the right place only while
// the list is already ordered by GoesAfter.
void CKD_ZPlacedObj::LinkDraw() {
  CKD_ZPlacedObj** head = DrawHead();
  CKD_ZPlacedObj* prev = nullptr;
  CKD_ZPlacedObj* cur = *head;
  while (cur && GoesAfter(this, cur)) {
    prev = cur;
    cur = cur->m_poDrawNext;
  }
  m_poDrawPrev = prev;
  m_poDrawNext = cur;
  if (prev)
    prev->m_poDrawNext = this;
  else
    *head = this;
  if (cur) cur->m_poDrawPrev = this;
}

// The head moves only if it points here, and both links end up null, so a second call changes
// nothing.
void CKD_ZPlacedObj::UnlinkDraw() {
  CKD_ZPlacedObj** head = DrawHead();
  if (m_poDrawPrev)
    m_poDrawPrev->m_poDrawNext = m_poDrawNext;
  else if (*head == this)
    *head = m_poDrawNext;
  if (m_poDrawNext) m_poDrawNext->m_poDrawPrev = m_poDrawPrev;
  m_poDrawPrev = m_poDrawNext = nullptr;
}

// The comparison is case-sensitive and covers the whole name; an unnamed object matches the empty
// string.
CKD_ZPlacedObj* CKD_ZPlacedObj::FindByNameAtLevel(const char* name, int level) {
  if (level == 0) return std::strcmp(GetName(), name) == 0 ? this : nullptr;
  for (CKD_ZPlacedObj* c = m_poFirstChild; c; c = c->m_poNext)
    if (CKD_ZPlacedObj* found = c->FindByNameAtLevel(name, level - 1)) return found;
  return nullptr;
}

int CKD_ZPlacedObj::Height() const {
  int h = 0;
  for (const CKD_ZPlacedObj* c = m_poFirstChild; c; c = c->m_poNext) {
    const int ch = c->Height() + 1;
    if (ch > h) h = ch;
  }
  return h;
}

// Each level is searched by walking down again from this object, with Height() as the last level
// worth trying. Level 0 is the object itself, so it wins over any descendant of the same name.
CKD_ZPlacedObj* CKD_ZPlacedObj::FindByName(const char* name) {
  if (!name) return nullptr;
  // Breadth first: the shallowest match wins.
  const int height = Height();
  for (int level = 0; level <= height; ++level)
    if (CKD_ZPlacedObj* found = FindByNameAtLevel(name, level)) return found;
  return nullptr;
}

// The old matrix and colour stay in their fields, but with the set bits gone the next SetMatrix or
// SetColorTransform is accepted even if its value equals the stored one.
void CKD_ZPlacedObj::Reuse() {
  m_uFlags &= static_cast<uint8_t>(~(kMatrixSet | kColorSet));
  m_uFlags2 &= static_cast<uint8_t>(~(kOptionO | kOptionNS));
  MarkDirty();
}

void CKD_ZPlacedObj::SetName(const char* name) {
  if (AssignName(name)) MarkDirty();
}

// Returns whether the name changed and leaves the marking to the caller. Null counts as empty, and
// an empty name has no buffer. If the allocation fails the object reads as unnamed. The argument
// must not point into the current name, which is freed before the copy.
bool CKD_ZPlacedObj::AssignName(const char* name) {
  if (!name) name = "";
  if (std::strcmp(GetName(), name) == 0) return false;
  if (m_pszName) ORV::GMemAlignedFree(m_pszName);
  m_pszName = nullptr;
  const size_t length = std::strlen(name);
  if (length) {
    m_pszName = static_cast<char*>(ORV::GMemAlignedAlloc(length + 1, 16));
    if (m_pszName) std::memcpy(m_pszName, name, length + 1);
  }
  return true;
}

void CKD_ZPlacedObj::Remove() {
  if (m_uFlags2 & kInitialised) {
    // The widget lets go only of the object it holds on this side.
    if (m_poRegisterInterface && m_poRegisterInterface->GetPlacedObj() == this) m_poRegisterInterface->Unbind();
    m_uFlags2 &= static_cast<uint8_t>(~kInitialised);
  }
  if (m_poRegisterInterface) m_poRegisterInterface->OnObjectGone(this);
  m_poRegisterInterface = nullptr;
  m_poCallbackInterface = m_poFrameInterface = nullptr;
  m_poDrawInterface = nullptr;
  // Children go first, while this object is still linked and can serve as their parent when they
  // unlink.
  RemoveChildren();
  // Unlink from the siblings; the parent must tell the synchronisation that
  // its children changed.
  CKD_ZPlacedObj** head = SiblingHead();
  if (m_poPrev)
    m_poPrev->m_poNext = m_poNext;
  else if (*head == this)
    *head = m_poNext;
  if (m_poNext) m_poNext->m_poPrev = m_poPrev;
  m_poPrev = m_poNext = nullptr;
  UnlinkDraw();
  if (m_poParent) m_poParent->MarkDirty();
  if (m_poTwin) {
    m_poTwin->m_poTwin = nullptr;
    m_poTwin = nullptr;
  }
  if (m_poSpriteState) {
    // The sprite state is shared with the twin, one owner slot per buffer. This side clears only
    // its own slot, and the state is freed when both are empty; the twin may still be using it
    // until then.
    SKD_ZSpriteState* state = m_poSpriteState;
    m_poSpriteState = nullptr;
    if (state->owner[m_uBuffer] == this) state->owner[m_uBuffer] = nullptr;
    if (!state->owner[0] && !state->owner[1] && m_poList->GetFactory())
      m_poList->GetFactory()->FreeSpriteState(state);
  }
  if (m_poCharacter) {
    // The instance data is handed back while this object still holds its reference on the
    // character.
    m_poCharacter->ReleaseInstanceData(this);
    m_poCharacter->Release();
    m_poCharacter = nullptr;
  }
  m_poTextEntry = nullptr;
  m_bActive = true;
  m_bVisible = true;
}

// The two reports do not stop the frame. The character updates before the child list is read, so
// children it places now also get this frame. A hidden child is skipped with its whole subtree,
// while an inactive one still runs.
void CKD_ZPlacedObj::Frame(float dt) {
  if (!m_poCharacter) ORV::Report("CKD_ZPlacedObj::Frame: Not a character associated with this place!");
  if (!(m_uFlags2 & kInitialised)) ORV::Report("CKD_ZPlacedObj::Frame: Call the Init first!");
  if (m_poCharacter && (m_uFlags & kNeedsUpdate)) m_poCharacter->Update(this, dt);
  if (m_poFrameInterface) m_poFrameInterface->OnFrame(dt);
  for (CKD_ZPlacedObj* c = m_poFirstChild; c;) {
    // The next sibling is read beforehand because the child may be unlinked during its own Frame,
    // which clears its links.
    CKD_ZPlacedObj* next = c->m_poNext;
    if (c->m_bVisible) c->Frame(dt);
    c = next;
  }
}

void CKD_ZPlacedObj::Restart() {
  // Only this tree's children go: the twin's lose their links and leave
  // at the next synchronisation, so the render side's tree is never
  // changed while it may be drawn.
  RemoveChildren();
  if (m_poSpriteState) m_poSpriteState->Restart();
}

// Works from the top down: each child reads its parent's effective bits, so this object's must be
// final before the recursion.
void CKD_ZPlacedObj::RecomputeEffective() {
  const bool parentVisible = m_poParent ? m_poParent->IsEffectivelyVisible() : true;
  const bool parentActive = m_poParent ? m_poParent->IsEffectivelyActive() : true;
  m_uFlags2 &= static_cast<uint8_t>(~(kEffectiveVisible | kEffectiveActive));
  if (m_bVisible && parentVisible) m_uFlags2 |= kEffectiveVisible;
  if (m_bActive && parentActive) m_uFlags2 |= kEffectiveActive;
  for (CKD_ZPlacedObj* c = m_poFirstChild; c; c = c->m_poNext) c->RecomputeEffective();
}

// Passes on the bit just computed, not the argument, so a hidden object hides its descendants even
// under a visible parent. Their own m_bVisible stays as it was and takes effect again when this
// object is shown.
void CKD_ZPlacedObj::PropagateVisible(bool parentVisible) {
  if (m_bVisible && parentVisible)
    m_uFlags2 |= kEffectiveVisible;
  else
    m_uFlags2 &= static_cast<uint8_t>(~kEffectiveVisible);
  for (CKD_ZPlacedObj* c = m_poFirstChild; c; c = c->m_poNext) c->PropagateVisible(IsEffectivelyVisible());
}

// The loop relies on FreeObject unlinking the child, which moves m_poFirstChild on to the next
// one.
void CKD_ZPlacedObj::RemoveChildren() {
  while (m_poFirstChild) m_poList->FreeObject(m_poFirstChild);
}

void CKD_ZPlacedObj::Init() {
  if (m_uFlags2 & kInitialised) {
    ORV::Report("CKD_ZPlacedObj::Init: Init called twice, this object has been already Init");
    return;
  }
  if (!m_poCharacter) ORV::Report("CKD_ZPlacedObj::Init: Not a character associated with this place!");
  // Mark first: the character's first update below may run a sprite frame
  // that places children.
  m_uFlags2 |= kInitialised;
  // Unnamed and hidden objects are not offered to any widget. For the others the nearest ancestor
  // is asked first, and the search ends with the first that binds.
  if (m_pszName && *m_pszName && m_bVisible) {
    // The widgets of the ancestors first, then the movie's view.
    bool bound = false;
    for (CKD_ZPlacedObj* p = m_poParent; p && !bound; p = p->m_poParent)
      if (p->m_poRegisterInterface) bound = p->m_poRegisterInterface->BindRecursive(this);
    CKD_ZFlashFile* movie = m_poList->GetMovie();
    if (!bound && movie && movie->GetView()) movie->GetView()->ViewRegisterObj(this);
  }
  if (m_bVisible && m_poCharacter && (m_uFlags & kNeedsUpdate)) m_poCharacter->Update(this, 0.0f);
}

// A request to show is subject to the layer mask: an object with mask 2 under a global mask of 1
// gives 2 & 1 = 0 and stays hidden.
void CKD_ZPlacedObj::SetVisible(bool visible) {
  const bool v = visible && (m_uLayerMask & g_globalLayerMask.load()) != 0;
  if (v == m_bVisible) return;
  m_bVisible = v;
  // A stopped one-frame sprite without children would have nothing to show, so it is released from
  // its stop and updated at once instead of waiting for the next Frame.
  if (v && m_poCharacter && (m_uFlags & kNeedsUpdate) && !m_poFirstChild && m_poSpriteState &&
      m_poSpriteState->stopped && m_poSpriteState->definition.frameCount == 1) {
    m_poSpriteState->stopped = false;
    m_poCharacter->Update(this, 0.0f);
  }
  MarkDirty();
  PropagateVisible(m_poParent ? m_poParent->IsEffectivelyVisible() : true);
}

void CKD_ZPlacedObj::SetActive(bool active) {
  if (active == m_bActive) return;
  m_bActive = active;
  MarkDirty();
  RecomputeEffective();
}

void CKD_ZPlacedObj::MarkWorldMatrixDirty() {
  // A dirty object's descendants are all dirty already.
  if (m_uFlags & kWorldMatrixDirty) return;
  m_uFlags |= kWorldMatrixDirty;
  for (CKD_ZPlacedObj* c = m_poFirstChild; c; c = c->m_poNext) c->MarkWorldMatrixDirty();
}

void CKD_ZPlacedObj::MarkWorldColorDirty() {
  if (m_uFlags & kWorldColorDirty) return;
  m_uFlags |= kWorldColorDirty;
  for (CKD_ZPlacedObj* c = m_poFirstChild; c; c = c->m_poNext) c->MarkWorldColorDirty();
}

// The first matrix after construction or Reuse is always taken, even one equal to the stored
// value, because kMatrixSet has to be raised. Afterwards an equal matrix costs nothing and
// triggers no synchronisation.
void CKD_ZPlacedObj::SetMatrix(const ORV::GMatrix& matrix) {
  if ((m_uFlags & kMatrixSet) && matrix == m_oMatrix) return;
  m_oMatrix = matrix;
  m_uFlags |= kMatrixSet;
  MarkWorldMatrixDirty();
  MarkDirty();
}

// Only the pointer is kept, so the matrix must outlive its use here. There is no equality test, so
// passing the same pointer again after editing the matrix refreshes the world values.
void CKD_ZPlacedObj::SetExtraMatrix(const ORV::GMatrix* matrix) {
  m_poExtraMatrix = matrix;
  MarkWorldMatrixDirty();
  MarkDirty();
}

// An anchor affects both matrix and colour, so both are invalidated. The dirty matrix also makes
// the parent's PostFrame check an anchored child's place in the draw order.
void CKD_ZPlacedObj::SetAnchor(const SKD_ZAnchor* anchor) {
  m_poAnchor = anchor;
  MarkWorldMatrixDirty();
  MarkWorldColorDirty();
  MarkDirty();
}

void CKD_ZPlacedObj::SetColorTransform(const SKD_ZColorTransform& color) {
  if ((m_uFlags & kColorSet) && color == m_oColor) return;
  m_oColor = color;
  m_uFlags |= kColorSet;
  MarkWorldColorDirty();
  MarkDirty();
}

void CKD_ZPlacedObj::SetExternalColorTransform(const SKD_ZColorTransform* color) {
  m_poExternalColor = color;
  MarkWorldColorDirty();
  MarkDirty();
}

// Replacing one widget by a different one is reported but still carried out; setting null is
// silent.
void CKD_ZPlacedObj::SetRegisterInterface(IKD_ZInterfaceR* registerInterface) {
  if (m_poRegisterInterface && registerInterface && m_poRegisterInterface != registerInterface)
    ORV::Report("CKD_ZPlacedObj::SetRegisterInterface: m_poRegisterInterface already Set up!");
  m_poRegisterInterface = registerInterface;
}

void CKD_ZPlacedObj::SetDrawInterface(IKD_ZInterfaceD* drawInterface) {
  if (m_poDrawInterface && drawInterface && m_poDrawInterface != drawInterface)
    ORV::Report("CKD_ZPlacedObj::SetDrawInterface: m_poDrawInterface already Set up!");
  m_poDrawInterface = drawInterface;
}

// Caches the character's answers as flag bits, which Frame and Draw test instead of asking again.
// If the identifier is not found the number is kept, but the object has no character and its flags
// stay clear.
void CKD_ZPlacedObj::SetCharacter(uint16_t id) {
  m_uCharacterId = id;
  CKD_ZCharacterMng* characters = m_poList->GetCharacterMng();
  CKD_ZCharacter* c = characters ? characters->GetCharacter(id) : nullptr;
  if (m_poCharacter) m_poCharacter->Release();
  m_poCharacter = c;
  m_uFlags &= static_cast<uint8_t>(~(kNeedsUpdate | kDraws | kHasPostFrame));
  if (!c) return;
  c->AddRef();
  if (c->NeedsUpdate()) m_uFlags |= kNeedsUpdate;
  if (c->IsDrawable()) m_uFlags |= kDraws;
}

void CKD_ZPlacedObj::ApplyNameOptions(const SKD_ZNameOptions& options, const char* name) {
  m_uVerticalAlign = options.verticalAlign;
  m_uHorizontalAlign = options.horizontalAlign;
  m_uLayerMask = options.layerMask;
  // SetVisible reads m_uLayerMask, so the mask has to be stored before this test.
  if ((m_uLayerMask & g_globalLayerMask.load()) == 0) SetVisible(false);
  // The parsed option bits have the same values as the flag bits (0x08 and 0x10) and can be merged
  // directly.
  m_uFlags2 = static_cast<uint8_t>((m_uFlags2 & ~(kOptionO | kOptionNS)) | options.placementOptions);
  // The hide prefix switches off activity, not visibility.
  if (options.hidden && m_bActive) {
    m_bActive = false;
    MarkDirty();
    RecomputeEffective();
  }
  SetName(name);
}

void CKD_ZPlacedObj::SetRatio(uint16_t ratio) {
  m_uRatio = ratio;
  MarkDirty();
}

// Any call turns the object into a mask, even with a clip depth of 0.
void CKD_ZPlacedObj::SetClipDepth(uint16_t clipDepth) {
  m_uClipDepth = clipDepth;
  m_uFlags2 |= kMask;
  MarkDirty();
}

// The change marks are left set here for the synchronisation; CopyFromTwin clears them.
void CKD_ZPlacedObj::PostFrame() {
  for (CKD_ZPlacedObj* c = m_poFirstChild; c; c = c->m_poNext) {
    if (!c->m_bVisible || !c->m_bActive || !c->NeedsCommit()) continue;
    // Sampled before the child's PostFrame, which clears the bit.
    const bool wasDirty = (c->m_uFlags & kWorldMatrixDirty) != 0;
    c->PostFrame();
    if (wasDirty && c->m_poAnchor) {
      // In place means still after the previous and not after the next. With anchor depths 3, 2,
      // 1, changing the 2 to 0.5 puts that child after the 1, so it is relinked at the end. The
      // loop follows the sibling list, so relinking in the draw list does not disturb it.
      const bool inPlace = (!c->m_poDrawPrev || GoesAfter(c, c->m_poDrawPrev)) &&
                           (!c->m_poDrawNext || !GoesAfter(c, c->m_poDrawNext));
      if (!inPlace) {
        c->UnlinkDraw();
        c->LinkDraw();
      }
    }
  }
  UpdateWorldMatrix();
  UpdateWorldColor();
}

bool CKD_ZPlacedObj::NeedsCommit() const {
  // A dirty world value makes every descendant's dirty too, and a change
  // below marks the ancestors, so an object with neither has nothing to do
  // in its whole subtree.
  return m_bChanged || m_bChildChanged || (m_uFlags & (kWorldMatrixDirty | kWorldColorDirty)) != 0 ||
         (m_uFlags & kHasPostFrame) != 0;
}

// An object already marked has told its ancestors before. The climb likewise stops at the first
// ancestor with m_bChildChanged, so a second changed child goes no further than its parent.
void CKD_ZPlacedObj::MarkDirty() {
  if (m_bChanged) return;
  m_bChanged = true;
  for (CKD_ZPlacedObj* p = m_poParent; p && !p->m_bChildChanged; p = p->m_poParent) p->m_bChildChanged = true;
}

// The parent is brought up to date before this object's bit is cleared, which upholds the rule
// that a dirty object has only dirty descendants; MarkWorldMatrixDirty stops early because of it.
void CKD_ZPlacedObj::UpdateWorldMatrix() {
  if (!(m_uFlags & kWorldMatrixDirty)) return;
  const ORV::GMatrix* base;
  if (m_poParent) {
    m_poParent->UpdateWorldMatrix();
    base = &m_poParent->m_oWorldMatrix;
  } else {
    base = &m_poList->GetWorldMatrix();
  }
  // Each further factor goes on the left. With everything set the result is anchor * extra * own *
  // parent, and an object without its own matrix starts from the parent's.
  m_oWorldMatrix = (m_uFlags & kMatrixSet) ? m_oMatrix * *base : *base;
  if (m_poExtraMatrix) m_oWorldMatrix = *m_poExtraMatrix * m_oWorldMatrix;
  if (m_poAnchor) m_oWorldMatrix = m_poAnchor->matrix * m_oWorldMatrix;
  m_uFlags &= static_cast<uint8_t>(~kWorldMatrixDirty);
}

void CKD_ZPlacedObj::UpdateWorldColor() {
  if (!(m_uFlags & kWorldColorDirty)) return;
  SKD_ZColorTransform c;
  if (m_poExternalColor) {
    c = (m_uFlags & kColorSet) ? SKD_ZColorTransform::Combine(*m_poExternalColor, m_oColor) : *m_poExternalColor;
  } else if (m_uFlags & kColorSet) {
    c = m_oColor;
  }
  if (m_poParent) {
    m_poParent->UpdateWorldColor();
    // The parent's kWorldColorNotIdentity bit saves a combination that would change nothing.
    if (m_poParent->m_uFlags & kWorldColorNotIdentity) c = SKD_ZColorTransform::Combine(c, m_poParent->m_oWorldColor);
  } else if (m_poList->IsGlobalColorEnabled()) {
    c = SKD_ZColorTransform::Combine(c, m_poList->GetGlobalColor());
  }
  if (m_poAnchor) c = SKD_ZColorTransform::Combine(m_poAnchor->color, c);
  m_oWorldColor = c;
  if (c.IsIdentity())
    m_uFlags &= static_cast<uint8_t>(~kWorldColorNotIdentity);
  else
    m_uFlags |= kWorldColorNotIdentity;
  m_uFlags &= static_cast<uint8_t>(~kWorldColorDirty);
}

// Builds the copy in the other buffer (0 becomes 1, 1 becomes 0), so newParent must belong to that
// tree, or be null for a top-level object.
CKD_ZPlacedObj* CKD_ZPlacedObj::CloneTwin(CKD_ZPlacedObj* newParent) {
  CKD_ZPlacedObj* clone = m_poList->NewObject(m_uDepth, newParent, 1 - m_uBuffer, m_bNavigationPool);
  if (!clone) return nullptr;
  clone->m_poCharacter = m_poCharacter;
  // The clone needs its own reference, since Remove releases one for each object. The sprite state
  // is shared instead, and the clone registers in its own owner slot.
  if (m_poCharacter) m_poCharacter->AddRef();
  clone->m_uCharacterId = m_uCharacterId;
  clone->m_poSpriteState = m_poSpriteState;
  if (m_poSpriteState) m_poSpriteState->owner[clone->m_uBuffer] = clone;
  clone->m_poFrameInterface = m_poFrameInterface;
  clone->m_poCallbackInterface = m_poCallbackInterface;
  clone->m_poDrawInterface = m_poDrawInterface;
  clone->m_poRegisterInterface = m_poRegisterInterface;
  clone->m_uFlags2 |= (m_uFlags2 & kInitialised);
  // The twin links must exist before CopyFromTwin, which does nothing without them. The children
  // follow once the clone is filled in, so they start from its final effective bits.
  m_poTwin = clone;
  clone->m_poTwin = this;
  clone->CopyFromTwin();
  for (CKD_ZPlacedObj* c = m_poFirstChild; c; c = c->m_poNext) c->CloneTwin(clone);
  return clone;
}

void CKD_ZPlacedObj::CopyFromTwin() {
  const CKD_ZPlacedObj* t = m_poTwin;
  if (!t) return;
  constexpr uint8_t kCopied = kNeedsUpdate | kDraws | kHasPostFrame | kMatrixSet | kColorSet | kWorldColorNotIdentity;
  // The world dirty bits are left out of the copy because raising them must also reach the
  // children, which the branches below take care of.
  m_uFlags = static_cast<uint8_t>((m_uFlags & ~kCopied) | (t->m_uFlags & kCopied));
  m_poExtraMatrix = t->m_poExtraMatrix;
  m_poAnchor = t->m_poAnchor;
  m_oMatrix = t->m_oMatrix;
  // A world matrix that moved moves the children too: theirs are worked
  // out again on this side before they are drawn from it.
  const bool matrixMoved = !(m_oWorldMatrix == t->m_oWorldMatrix);
  if (t->m_uFlags & kWorldMatrixDirty) {
    MarkWorldMatrixDirty();
  } else {
    m_oWorldMatrix = t->m_oWorldMatrix;
    m_uFlags &= static_cast<uint8_t>(~kWorldMatrixDirty);
    if (matrixMoved)
      for (CKD_ZPlacedObj* c = m_poFirstChild; c; c = c->m_poNext) c->MarkWorldMatrixDirty();
  }
  m_oColor = t->m_oColor;
  m_poExternalColor = t->m_poExternalColor;
  const bool colorChanged = m_oWorldColor != t->m_oWorldColor;
  if (t->m_uFlags & kWorldColorDirty) {
    MarkWorldColorDirty();
  } else {
    m_oWorldColor = t->m_oWorldColor;
    m_uFlags &= static_cast<uint8_t>(~kWorldColorDirty);
    if (colorChanged)
      for (CKD_ZPlacedObj* c = m_poFirstChild; c; c = c->m_poNext) c->MarkWorldColorDirty();
  }
  m_uRatio = t->m_uRatio;
  m_uClipDepth = t->m_uClipDepth;
  m_bVisible = t->m_bVisible;
  m_bActive = t->m_bActive;
  constexpr uint8_t kCopied2 = kMask | kOptionO | kOptionNS | kEffectiveVisible | kEffectiveActive;
  // kInitialised is not copied, so each side keeps its own; CloneTwin sets it for a new twin.
  m_uFlags2 = static_cast<uint8_t>((m_uFlags2 & ~kCopied2) | (t->m_uFlags2 & kCopied2));
  m_uVerticalAlign = t->m_uVerticalAlign;
  m_uHorizontalAlign = t->m_uHorizontalAlign;
  m_uLayerMask = t->m_uLayerMask;
  m_uTextMode = t->m_uTextMode;
  // Widgets bound on the update side draw and hear the render side's twin.
  m_poCallbackInterface = t->m_poCallbackInterface;
  m_poFrameInterface = t->m_poFrameInterface;
  m_poDrawInterface = t->m_poDrawInterface;
  m_poRegisterInterface = t->m_poRegisterInterface;
  if (m_poRegisterInterface) m_poRegisterInterface->OnTwinCopied(m_poTwin, this);
  // SetName would mark this object and its ancestors as changed in the middle of the
  // synchronisation.
  AssignName(t->GetName());
  m_poTextEntry = t->m_poTextEntry;
  if (m_poCharacter) m_poCharacter->CopyInstanceData(this);
  // Clears only this pair's marks; the children keep theirs until they are copied themselves.
  m_bChanged = m_bChildChanged = false;
  m_poTwin->m_bChanged = m_poTwin->m_bChildChanged = false;
}

namespace {

// The draw interface and its child interfaces must all agree to draw.
bool ZPlacedPreDraw(IKD_ZInterfaceD* d, float dt) {
  bool ok = d->PreDraw(dt);
  // The recursive call stands before "&& ok" so that every child gets its PreDraw even after one
  // has refused.
  for (IKD_ZInterfaceD* c = d->GetChildren(); c; c = c->GetNext()) ok = ZPlacedPreDraw(c, dt) && ok;
  return ok;
}

// Children finish before their parent, the reverse of the PreDraw order.
void ZPlacedPostDraw(IKD_ZInterfaceD* d, float dt) {
  for (IKD_ZInterfaceD* c = d->GetChildren(); c; c = c->GetNext()) ZPlacedPostDraw(c, dt);
  d->PostDraw(dt);
}

}  // namespace

// A refusal in PreDraw skips the character, the children and the PostDraw calls alike.
void CKD_ZPlacedObj::Draw(float dt, bool secondPass) {
  if (m_poDrawInterface && !ZPlacedPreDraw(m_poDrawInterface, dt)) return;
  // The layer mask holds back only this object's own character; its children are still walked, in
  // draw order rather than sibling order.
  if (m_poCharacter && (m_uFlags & kDraws) && (m_uLayerMask & g_globalLayerMask.load())) m_poCharacter->Draw(this, dt);
  CKD_ZDisplayList::DrawSiblings(m_poFirstDrawChild, dt, secondPass);
  if (m_poDrawInterface) ZPlacedPostDraw(m_poDrawInterface, dt);
}
