/*
 * Turns a byte list of actions into action objects. DoAction loops over the bytes: a code picks
 * the object, ZBinActionData fills it from the bytes behind the code, and the object is then aimed
 * and handed on. Records come in through ReadTag without a list, so their actions go to the
 * movie's queue; the button reader passes a list and gets them linked there. Until an action is
 * handed on, the loop owns it and has to delete it on failure.
 */
#include "libs/plyxplayer/ZBinAction.h"

#include <cstring>

#include "libs/plyxplayer/MwfFormat.h"
#include "libs/plyxplayer/ZAction.h"
#include "libs/plyxplayer/ZBinParser.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZSpriteState.h"
#include "orv/Report.h"

bool CKD_ZBinAction::ReadTag(const SKD_ZTagRecord* record) {
  if (record->tag != kTagDoAction) return false;
  // The count of consumed bytes is dropped: a list that breaks off is reported, but the record
  // still counts as taken.
  DoAction(record->body, record->length, nullptr);
  return true;
}

// Walks to the tail, so actions stay in reading order. Without a list the action is neither linked
// nor deleted and remains the caller's.
void CKD_ZBinAction::AddAction(CKD_ZAction* action, CKD_ZAction** list) {
  if (!list) {
    ORV::Report("CKD_ZBinAction::AddAction: A pointer to a list must exist!");
    return;
  }
  CKD_ZAction* last = *list;
  if (!last) {
    *list = action;
    return;
  }
  while (last->GetNext()) last = last->GetNext();
  last->SetNext(action);
}

namespace {

// Reads the data of one action; false when the body ran out.
bool ZBinActionData(CMwfCursor& c, CKD_ZAction* action) {
  switch (action->GetKind()) {
    case CKD_ZAction::kGoToFrame: {
      const uint16_t length = c.U16();
      if (length != 2) ORV::Report("CKD_ZBinAction::DoAction: The tag go to frame has length 2!");
      static_cast<CKD_ZActionGoToFrame*>(action)->SetFrame(c.U16());
      return c.Ok();
    }
    case CKD_ZAction::kGetURL: {
      // The length is only stepped over; the strings' own ends tell where the next action starts.
      c.U16();
      const char* url = c.String();
      const char* target = c.String();
      return c.Ok() && static_cast<CKD_ZActionGetURL*>(action)->SetStrings(url, target);
    }
    case CKD_ZAction::kGoToLabel: {
      c.U16();
      const char* label = c.String();
      return c.Ok() && static_cast<CKD_ZActionGoToLabel*>(action)->SetLabel(label);
    }
    case CKD_ZAction::kPush: {
      SKD_ZValue v;
      v.type = c.U8();
      const uint8_t* p = nullptr;
      switch (v.type) {
        case SKD_ZValue::kString: v.text = c.String(); break;
        case SKD_ZValue::kFloat: if (c.Take(4, &p)) v.f = MwfF32(p); break;
        case SKD_ZValue::kNull: case SKD_ZValue::kUndefined: break;
        case SKD_ZValue::kRegister: case SKD_ZValue::kConstant8: v.u = c.U8(); break;
        case SKD_ZValue::kBoolean: v.i = c.U8() != 0; break;
        case SKD_ZValue::kDouble:
          if (c.Take(8, &p)) {
            const uint64_t bits = uint64_t{MwfU32(p)} | (uint64_t{MwfU32(p + 4)} << 32);
            std::memcpy(&v.d, &bits, sizeof v.d);
          }
          break;
        case SKD_ZValue::kInteger: v.i = static_cast<int32_t>(c.U32()); break;
        case SKD_ZValue::kConstant16: v.u = c.U16(); break;
        default:
          // Display objects exist only at run time; anything else has no
          // known size.
          ORV::Report("CKD_ZBinAction::DoAction: push of an unknown value type %d", static_cast<int>(v.type));
          return false;
      }
      // A string value is just a pointer into the file buffer, so it is valid only as long as that
      // buffer.
      static_cast<CKD_ZActionPush*>(action)->SetValue(v);
      return c.Ok();
    }
    default:
      return true;
  }
}

}  // namespace

uint32_t CKD_ZBinAction::DoAction(const uint8_t* data, uint32_t size, CKD_ZAction** list) {
  CMwfCursor c(data, size);
  SKD_ZSpriteState* timeline = m_poParser ? m_poParser->GetCurrentTimeline() : nullptr;
  CKD_ZObjectFactory* factory = m_poMovie ? m_poMovie->GetObjectFactory() : nullptr;
  for (;;) {
    const uint8_t* codePosition = c.Here();
    const uint8_t code = c.U8();
    if (!c.Ok()) {
      ORV::Report("CKD_ZBinAction::DoAction: the action list has no end code");
      return size;
    }
    if (code == CKD_ZAction::kEnd) return static_cast<uint32_t>(c.Here() - data);
    // A reference needs a template object set at run time, which bytes cannot supply, so its code
    // is treated as unknown.
    CKD_ZAction* action = code == CKD_ZAction::kReference ? nullptr : NewZAction(factory, code);
    if (!action) {
      // Unknown codes have no length: the rest of the list cannot be read.
      ORV::Report("CKD_ZBinAction::DoAction: Tag not recognized! (code 0x%02X), the rest of the list is dropped",
                  unsigned{code});
      // The unknown code itself is not counted: 06 FF queues or links a Play and answers 1, while
      // 06 00 answers 2.
      return static_cast<uint32_t>(codePosition - data);
    }
    if (!ZBinActionData(c, action)) {
      ORV::Report("CKD_ZBinAction::DoAction: the action 0x%02X runs past its record", unsigned{code});
      DeleteZAction(factory, action);
      return size;
    }
    // In a button's list these three carry no target; its other actions still get the timeline
    // being read.
    const bool buttonTargetless = list && (code == CKD_ZAction::kPlay || code == CKD_ZAction::kStop ||
                                           code == CKD_ZAction::kStopSounds);
    action->SetTarget(buttonTargetless ? nullptr : timeline);
    // Takes effect while reading, ahead of the action object, which is still handed on below.
    if (code == CKD_ZAction::kStop && timeline && timeline->frameTime < 0.0f) timeline->stopped = true;
    if (list) {
      if (action->IsGoTo() && timeline)
        ORV::Report("CKD_ZBinAction::DoAction: The io_ppList is != NULL only inside a button definition, that could "
                    "not be inside a Sprite!");
      AddAction(action, list);
    } else if (m_poMovie) {
      m_poMovie->QueueAction(action);
    } else {
      // Nobody would own the action here. The factory is null as well without a movie, the same
      // value NewZAction was given.
      DeleteZAction(factory, action);
    }
  }
}
