/*
 * Runs the script actions of a menu movie. NewZAction builds the action object for a code, its
 * maker sets operands and target, and DoAction carries it out on the movie. Actions pass values
 * through the movie's value stack, where the push, variable and member actions can prepare what a
 * method call consumes. Seeks move a timeline through the parser and then call Step, which parses
 * it once from its new place. A null target stands for the main timeline.
 */
#include "libs/plyxplayer/ZAction.h"

#include <cstring>
#include <new>

#include "libs/plyxplayer/ZBinParser.h"
#include "libs/plyxplayer/ZCharacter.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZObjectFactory.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/ZSoundMng.h"
#include "libs/plyxplayer/ZSpriteState.h"
#include "orv/Memory.h"
#include "orv/Report.h"

namespace {

// Null is copied as an empty string, so a null result can only mean that the allocation failed.
char* ZActionCopy(const char* text) {
  if (!text) text = "";
  const size_t length = std::strlen(text);
  char* copy = static_cast<char*>(ORV::GMemAlignedAlloc(length + 1, 16));
  if (copy) std::memcpy(copy, text, length + 1);
  return copy;
}

bool ZActionPop(CKD_ZFlashFile* movie, SKD_ZValue* out) {
  ORV::CGrowableArray<SKD_ZValue>& stack = movie->GetValueStack();
  if (stack.empty()) return false;
  *out = stack[stack.size() - 1];
  stack.pop_back();
  return true;
}

void ZActionPush(CKD_ZFlashFile* movie, const SKD_ZValue& value) {
  ORV::CGrowableArray<SKD_ZValue>& stack = movie->GetValueStack();
  if (stack.size() == stack.capacity()) stack.reserve(stack.size() * 2 < 16 ? 16 : stack.size() * 2);
  stack.push_back(value);
}

SKD_ZValue ZActionObject(void* object, bool root) {
  SKD_ZValue v;
  v.type = SKD_ZValue::kDisplayObject;
  v.object = object;
  // isRoot records what the untyped pointer is: a CKD_ZDisplayList when set, a CKD_ZPlacedObj
  // otherwise. Readers must check it before casting.
  v.isRoot = root ? 1 : 0;
  return v;
}

// The frame counter and frame count of a timeline (null: the main one).
void ZActionCounters(CKD_ZFlashFile* movie, SKD_ZSpriteState* target, unsigned* counter, unsigned* count) {
  if (target) {
    *counter = target->frameCounter;
    *count = target->definition.frameCount;
  } else {
    *counter = movie->GetParser() ? movie->GetParser()->GetMainFrameCounter() : 0;
    *count = movie->GetFrameCount();
  }
}

}  // namespace

// Parses the timeline once even when it is stopped: the stopped flag is saved, cleared for the
// parse and put back, so a seek on a stopped timeline leaves it stopped.
void CKD_ZAction::Step(CKD_ZFlashFile* movie, SKD_ZSpriteState* target) {
  CKD_ZBinParser* parser = movie ? movie->GetParser() : nullptr;
  if (!parser) return;
  if (target) {
    const bool stopped = target->stopped;
    const float rate = movie->GetFrameRate() > 0.0f ? movie->GetFrameRate() : 30.0f;
    // One frame's length, 0.04 at 25 frames per second; the fallback of 30 keeps a zero or
    // negative rate out of the division.
    target->frameTime = 1.0f / rate;
    target->stopped = false;
    parser->Parse(target);
    target->stopped = stopped;
    return;
  }
  const bool stopped = parser->IsMainStopped();
  movie->ResetAccumulator();
  parser->SetMainStopped(false);
  if (parser->Parse(nullptr) == -1) movie->OnMovieEnd();
  parser->SetMainStopped(stopped);
}

bool CKD_ZActionGoToFrame::DoAction(CKD_ZFlashFile* movie) {
  if (!movie->GetParser()) return false;
  // The focus would move with the objects the seek replaces; it is kept
  // across the move (once navigation exists).
  movie->GetParser()->GoToFrame(m_uFrame, m_poTarget);
  Step(movie, m_poTarget);
  return true;
}

bool CKD_ZActionGoToLabel::DoAction(CKD_ZFlashFile* movie) {
  CKD_ZBinParser* parser = movie->GetParser();
  if (!parser) return false;
  const int frame = parser->FindLabel(GetLabel(), m_poTarget);
  // An unknown label gives a negative frame: no seek is made, but the timeline is still parsed
  // once from where it stands.
  if (frame >= 0) parser->GoToFrame(static_cast<unsigned>(frame), m_poTarget);
  Step(movie, m_poTarget);
  return true;
}

CKD_ZActionGoToLabel::~CKD_ZActionGoToLabel() { ORV::GMemAlignedFree(m_pszLabel); }

bool CKD_ZActionGoToLabel::SetLabel(const char* label) {
  char* copy = ZActionCopy(label);
  if (!copy) {
    ORV::Report("CKD_ZActionGoToLabel::SetLabel: Unable to allocate text");
    return false;
  }
  // The old label is freed only after the copy exists, so a failed allocation keeps it, and
  // passing in the current label works.
  ORV::GMemAlignedFree(m_pszLabel);
  m_pszLabel = copy;
  return true;
}

bool CKD_ZActionNextFrame::DoAction(CKD_ZFlashFile* movie) {
  unsigned counter, count;
  ZActionCounters(movie, m_poTarget, &counter, &count);
  // At the end nothing moves and the action still succeeds; with counter 4 of 10 it seeks to 5.
  if (counter >= count || !movie->GetParser()) return true;
  movie->GetParser()->GoToFrame(counter + 1, m_poTarget);
  Step(movie, m_poTarget);
  return true;
}

bool CKD_ZActionPrevFrame::DoAction(CKD_ZFlashFile* movie) {
  unsigned counter, count;
  ZActionCounters(movie, m_poTarget, &counter, &count);
  // The counter is unsigned, so stepping back from 0 would wrap to a huge frame number.
  if (counter == 0 || !movie->GetParser()) return true;
  movie->GetParser()->GoToFrame(counter - 1, m_poTarget);
  Step(movie, m_poTarget);
  return true;
}

bool CKD_ZActionPlay::DoAction(CKD_ZFlashFile* movie) {
  // A go-to of the same timeline follows: it leaves the timeline playing.
  if (m_poNext && m_poNext->IsGoTo() && m_poNext->GetTarget() == m_poTarget) return true;
  if (m_poTarget)
    m_poTarget->stopped = false;
  else if (movie->GetParser())
    movie->GetParser()->SetMainStopped(false);
  return true;
}

bool CKD_ZActionStop::DoAction(CKD_ZFlashFile* movie) {
  if (m_poTarget)
    m_poTarget->stopped = true;
  else if (movie->GetParser())
    movie->GetParser()->SetMainStopped(true);
  return true;
}

bool CKD_ZActionStopSounds::DoAction(CKD_ZFlashFile* movie) {
  if (CKD_ZSoundMng* sounds = movie->GetSoundMng()) sounds->StopAll(false);
  return true;
}

bool CKD_ZActionPush::DoAction(CKD_ZFlashFile* movie) {
  ZActionPush(movie, m_oValue);
  return true;
}

bool CKD_ZActionPop::DoAction(CKD_ZFlashFile* movie) {
  SKD_ZValue v;
  return ZActionPop(movie, &v);
}

// Replaces the name on top of the stack with a display object. A value that is not a string, or a
// name that is not found, gives a null object, so the stack keeps its depth.
bool CKD_ZActionGetVariable::DoAction(CKD_ZFlashFile* movie) {
  SKD_ZValue name;
  if (!ZActionPop(movie, &name)) return false;
  CKD_ZDisplayList* list = movie->GetDisplayList();
  const char* text = name.type == SKD_ZValue::kString ? name.text : nullptr;
  if (text && std::strcmp(text, "_root") == 0) {
    ZActionPush(movie, ZActionObject(list, true));
    return true;
  }
  CKD_ZPlacedObj* found = (text && list) ? list->FindByName(text) : nullptr;
  ZActionPush(movie, ZActionObject(found, false));
  return true;
}

// The member name lies on top with its object beneath, and one result replaces the two. Fewer than
// two values fail before anything is popped; an unsuitable operand gives a null object instead.
bool CKD_ZActionGetMember::DoAction(CKD_ZFlashFile* movie) {
  if (movie->GetValueStack().size() < 2) return false;
  SKD_ZValue member, object;
  ZActionPop(movie, &member);
  ZActionPop(movie, &object);
  const char* text = member.type == SKD_ZValue::kString ? member.text : nullptr;
  CKD_ZPlacedObj* found = nullptr;
  if (text && object.type == SKD_ZValue::kDisplayObject && object.object) {
    if (object.isRoot)
      found = static_cast<CKD_ZDisplayList*>(object.object)->FindByName(text);
    else
      found = static_cast<CKD_ZPlacedObj*>(object.object)->FindByName(text);
  }
  ZActionPush(movie, ZActionObject(found, false));
  return true;
}

// From the top down the stack holds method name, object, argument count and argument, so four
// values are required. Values popped before a failure are not put back. With "gotoAndPlay", a
// sprite, 1 and the integer 5, a go-to for frame 5 of that sprite is queued.
bool CKD_ZActionCallMethod::DoAction(CKD_ZFlashFile* movie) {
  if (movie->GetValueStack().size() <= 3) return false;
  SKD_ZValue method, object, count, argument;
  ZActionPop(movie, &method);
  if (method.type == SKD_ZValue::kNull || method.type == SKD_ZValue::kUndefined) return false;
  ZActionPop(movie, &object);
  ZActionPop(movie, &count);
  if (method.type != SKD_ZValue::kString || !method.text || std::strcmp(method.text, "gotoAndPlay") != 0) return false;
  ZActionPop(movie, &argument);
  // Stays null, meaning the main timeline, for the root, for a null object and for placed objects
  // that are not sprites.
  SKD_ZSpriteState* target = nullptr;
  if (object.type == SKD_ZValue::kDisplayObject && object.object && !object.isRoot) {
    CKD_ZPlacedObj* placed = static_cast<CKD_ZPlacedObj*>(object.object);
    if (placed->GetCharacter() && placed->GetCharacter()->GetType() == kCharSprite) target = placed->GetSpriteState();
  }
  CKD_ZObjectFactory* factory = movie->GetObjectFactory();
  CKD_ZAction* action = nullptr;
  if (argument.type == SKD_ZValue::kInteger) {
    auto* go = static_cast<CKD_ZActionGoToFrame*>(NewZAction(factory, kGoToFrame));
    if (go) go->SetFrame(static_cast<uint16_t>(argument.i));
    action = go;
  } else if (argument.type == SKD_ZValue::kString && argument.text) {
    auto* go = static_cast<CKD_ZActionGoToLabel*>(NewZAction(factory, kGoToLabel));
    if (go && !go->SetLabel(argument.text)) {
      DeleteZAction(factory, go);
      go = nullptr;
    }
    action = go;
  } else {
    return false;
  }
  if (!action) return false;
  action->SetTarget(target);
  // The seek is queued instead of run, so the timeline does not move while this action is still
  // executing.
  movie->QueueAction(action);
  SKD_ZValue undefined;
  ZActionPush(movie, undefined);
  return true;
}

CKD_ZActionGetURL::~CKD_ZActionGetURL() {
  ORV::GMemAlignedFree(m_pszURL);
  ORV::GMemAlignedFree(m_pszTarget);
}

bool CKD_ZActionGetURL::SetStrings(const char* url, const char* target) {
  char* u = ZActionCopy(url);
  char* t = ZActionCopy(target);
  // Both copies must succeed before either old string is replaced, so the URL and the target never
  // come from different calls.
  if (!u || !t) {
    ORV::GMemAlignedFree(u);
    ORV::GMemAlignedFree(t);
    return false;
  }
  ORV::GMemAlignedFree(m_pszURL);
  ORV::GMemAlignedFree(m_pszTarget);
  m_pszURL = u;
  m_pszTarget = t;
  return true;
}

bool CKD_ZActionGetURL::DoAction(CKD_ZFlashFile* movie) { return movie->LoadReplacement(GetURL()); }

bool CKD_ZActionReference::DoAction(CKD_ZFlashFile* movie) {
  if (!m_poTemplate) {
    ORV::Report("CKD_ZActionReference::DoAction: There is not a template setted up!!");
    return false;
  }
  // The template's target is overwritten on each run, so the template acts on the timeline this
  // reference names.
  m_poTemplate->SetTarget(m_poTarget);
  return m_poTemplate->DoAction(movie);
}

namespace {

template <class T>
CKD_ZAction* ZActionMake(void* block) {
  // Pool slots have one size, so an action class that outgrows it stops the build here.
  static_assert(sizeof(T) <= CKD_ZObjectFactory::kActionSlotSize, "an action must fit its pool slot");
  return ::new (block) T();
}

}  // namespace

// The action must later go to DeleteZAction with the same factory, which decides whether its
// memory returns to the pool or the heap. The result is null when no block is available or the
// code is unknown.
CKD_ZAction* NewZAction(CKD_ZObjectFactory* factory, uint8_t code) {
  void* block = factory ? factory->GetPool(CKD_ZObjectFactory::kActions).Take(true)
                        : ORV::GMemAlignedAlloc(CKD_ZObjectFactory::kActionSlotSize, 32);
  if (!block) return nullptr;
  switch (code) {
    case CKD_ZAction::kNextFrame: return ZActionMake<CKD_ZActionNextFrame>(block);
    case CKD_ZAction::kPrevFrame: return ZActionMake<CKD_ZActionPrevFrame>(block);
    case CKD_ZAction::kPlay: return ZActionMake<CKD_ZActionPlay>(block);
    case CKD_ZAction::kStop: return ZActionMake<CKD_ZActionStop>(block);
    case CKD_ZAction::kStopSounds: return ZActionMake<CKD_ZActionStopSounds>(block);
    case CKD_ZAction::kPop: return ZActionMake<CKD_ZActionPop>(block);
    case CKD_ZAction::kGetVariable: return ZActionMake<CKD_ZActionGetVariable>(block);
    case CKD_ZAction::kGetMember: return ZActionMake<CKD_ZActionGetMember>(block);
    case CKD_ZAction::kCallMethod: return ZActionMake<CKD_ZActionCallMethod>(block);
    case CKD_ZAction::kGoToFrame: return ZActionMake<CKD_ZActionGoToFrame>(block);
    case CKD_ZAction::kGetURL: return ZActionMake<CKD_ZActionGetURL>(block);
    case CKD_ZAction::kGoToLabel: return ZActionMake<CKD_ZActionGoToLabel>(block);
    case CKD_ZAction::kPush: return ZActionMake<CKD_ZActionPush>(block);
    case CKD_ZAction::kReference: return ZActionMake<CKD_ZActionReference>(block);
    default: break;
  }
  if (factory)
    factory->GetPool(CKD_ZObjectFactory::kActions).Give(block, true);
  else
    ORV::GMemAlignedFree(block);
  return nullptr;
}

void DeleteZAction(CKD_ZObjectFactory* factory, CKD_ZAction* action) {
  if (!action) return;
  // The destructor is called by hand because the object was built by placement new, in memory that
  // a plain delete must not free.
  action->~CKD_ZAction();
  if (factory)
    factory->GetPool(CKD_ZObjectFactory::kActions).Give(action, true);
  else
    ORV::GMemAlignedFree(action);
}
