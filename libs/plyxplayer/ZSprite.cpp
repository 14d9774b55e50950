/*
 * Runs a nested timeline for each placed instance and answers geometry questions from that
 * instance's children. The sprite holds only the shared definition, which must be set before Init;
 * timing and read position live in the instance's state. Update counts the frame time down and has
 * the movie's parser run the next frame. The geometry calls that take an instance do the work,
 * while those that take a matrix only report and fail.
 */
#include "libs/plyxplayer/ZSprite.h"

#include "libs/plyxplayer/ZBinParser.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "orv/Memory.h"
#include "orv/Report.h"

CKD_ZSprite::CKD_ZSprite(uint16_t id, CKD_ZCharacterMng* manager) : CKD_ZCharacter(id, manager) {
  m_iType = kCharSprite;
}

CKD_ZSprite::~CKD_ZSprite() {
  if (m_poDefinition) ORV::GMemDelete(ORV::gmem, m_poDefinition);
}

void CKD_ZSprite::Init() {
  if (!m_poDefinition) ORV::Report("CKD_ZSprite::Init: You must set up the definition");
  CKD_ZCharacter::Init();
}

// The definition can be set once. The record pointers are stored without copying the bytes, so the
// buffer behind them must outlive the sprite's use.
bool CKD_ZSprite::SetDefinition(uint16_t frameCount, const uint8_t* firstRecord, const uint8_t* recordsEnd) {
  if (m_poDefinition) {
    ORV::Report("CKD_ZSprite::SetDefinition: A definition has been already set up!");
    return false;
  }
  m_poDefinition = ORV::GMemNew<SKD_ZSpriteDefinition>(ORV::gmem, __FILE__, __LINE__, __func__);
  if (!m_poDefinition) {
    ORV::Report("CKD_ZSprite::SetDefinition: Unable to allocate a new sprite definition!");
    return false;
  }
  m_poDefinition->frameCount = frameCount;
  m_poDefinition->firstRecord = firstRecord;
  m_poDefinition->recordsEnd = recordsEnd;
  return true;
}

void CKD_ZSprite::Update(CKD_ZPlacedObj* instance, float dt) {
  SKD_ZSpriteState* state = instance ? instance->GetSpriteState() : nullptr;
  CKD_ZDisplayList* list = instance ? instance->GetDisplayList() : nullptr;
  CKD_ZBinParser* parser = list ? list->GetParser() : nullptr;
  if (!state || !parser || state->stopped) return;
  // frameTime is the time left in the current frame. It starts slightly below zero, so the first
  // update runs a frame at once.
  float t = state->frameTime - dt;
  if (t >= 0.0f) {
    state->frameTime = t;
    return;
  }
  const float rate = parser->GetFrameRate();
  // Adding the frame length to the negative rest carries lateness over. At 30 frames a second, a
  // rest of -0.1 becomes about -0.067, so the next update runs a frame again. A rate of zero or
  // less counts as 30.
  t += rate > 0.0f ? 1.0f / rate : 1.0f / 30.0f;
  if (parser->Parse(state) == -1) {
    // Sprites loop: back to the first frame, which runs at once.
    instance->RemoveChildren();
    state->Restart();
    // This second result is not tested, so a timeline without frames cannot loop here forever.
    parser->Parse(state);
  }
  // Stored after the parse because Restart resets frameTime, and the local value keeps the timing
  // across the loop.
  state->frameTime = t;
  // Without this stop, a one-frame sprite would keep removing its children and building them
  // again.
  if (m_poDefinition && m_poDefinition->frameCount == 1) state->stopped = true;
}

bool CKD_ZSprite::Intersection(const ORV::GMatrix&, const ORV::GVector2&, const ORV::GVector2&, ORV::GVector2*) {
  ORV::Report("CKD_ZSprite::Intersection: A call directly to this object with this function is forbidden");
  return false;
}

bool CKD_ZSprite::IsPointInside(const ORV::GMatrix&, const ORV::GVector2&) {
  ORV::Report("CKD_ZSprite::IsPointInside: A call directly to this object with this function is forbidden");
  return false;
}

bool CKD_ZSprite::GetMiddlePoint(const ORV::GMatrix&, ORV::GVector2*) {
  ORV::Report("CKD_ZSprite::GetMiddlePoint: A call directly to this object with this function is forbidden");
  return false;
}

bool CKD_ZSprite::Intersection(CKD_ZPlacedObj* instance, const ORV::GVector2& origin,
                               const ORV::GVector2& direction, ORV::GVector2* hit) {
  if (!instance) return false;
  bool any = false;
  float best = 0.0f;
  for (CKD_ZPlacedObj* c = instance->GetFirstChild(); c; c = c->GetNextSibling()) {
    CKD_ZCharacter* ch = c->GetCharacter();
    ORV::GVector2 p(0, 0);
    if (!ch || !ch->Intersection(c, origin, direction, hit ? &p : nullptr)) continue;
    // A caller that wants no hit point gets its answer from the first child that is hit.
    if (!hit) return true;
    // The hit with the smallest sum of squares is kept: (0, 2) gives 4 and beats (3, 4) with 25.
    // On a tie the earlier child stays.
    const float d = p.x * p.x + p.y * p.y;
    if (!any || d < best) {
      best = d;
      *hit = p;
    }
    any = true;
  }
  return any;
}

bool CKD_ZSprite::IsPointInside(CKD_ZPlacedObj* instance, const ORV::GVector2& point) {
  if (!instance) return false;
  for (CKD_ZPlacedObj* c = instance->GetFirstChild(); c; c = c->GetNextSibling())
    if (c->GetCharacter() && c->GetCharacter()->IsPointInside(c, point)) return true;
  return false;
}

bool CKD_ZSprite::GetMiddlePoint(CKD_ZPlacedObj* instance, ORV::GVector2* middle) {
  if (!instance || !middle) return false;
  ORV::GVector2 sum(0, 0);
  int n = 0;
  for (CKD_ZPlacedObj* c = instance->GetFirstChild(); c; c = c->GetNextSibling()) {
    ORV::GVector2 p(0, 0);
    if (c->GetCharacter() && c->GetCharacter()->GetMiddlePoint(c, &p)) {
      sum += p;
      ++n;
    }
  }
  // Children without a middle point are left out of the average, and with none counted this avoids
  // a division by zero. Middles (0, 0) and (10, 4) give (5, 2).
  if (n == 0) return false;
  *middle = sum / static_cast<float>(n);
  return true;
}
