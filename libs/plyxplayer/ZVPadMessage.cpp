/*
 * Keeps one text entry on screen in a notice movie and swaps what it shows by key and column.
 * Objects are matched by name as they are registered, and the matching one is bound to the entry,
 * so SetTextField has to come before registration. After that the two message setters only change
 * the entry, through Show.
 */
#include "libs/plyxplayer/ZVPadMessage.h"

#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTransitionMng.h"
#include "orv/Memory.h"

CKD_ZVPadMessage::CKD_ZVPadMessage(CKD_ZFlashFile* movie) : CKD_ZView(movie) {
  if (movie && movie->GetTransitionMng()) movie->GetTransitionMng()->SetExitAnimations(false);
}

CKD_ZView* CKD_ZVPadMessage::Make(CKD_ZFlashFile* movie, const char*) {
  // Allocated from ORV::gmem, the heap that Release deletes from, so the two must change together.
  return ORV::GMemNew<CKD_ZVPadMessage>(ORV::gmem, __FILE__, __LINE__, __func__, movie);
}

void CKD_ZVPadMessage::Release() { ORV::GMemDelete(ORV::gmem, this); }

bool CKD_ZVPadMessage::InitWindow(int) {
  // The notice lies over a page that keeps its input: it takes none, and
  // it leaves the pages' pending labels alone.
  CKD_ZFlashFile* movie = GetFlashFile();
  if (!movie) return true;
  if (movie->GetDisplayList()) movie->GetDisplayList()->SetDrawBackground(false);
  if (CKD_ZNavigationMng* navigation = movie->GetNavigation())
    for (int pad = 0; pad < CKD_ZInputMng::kPads; ++pad) navigation->SetPadEnabled(pad, false);
  return true;
}

bool CKD_ZVPadMessage::PreFrame(float) { return CKD_ZInputMng::PadMessagesOn(); }

void CKD_ZVPadMessage::ViewRegisterObj(CKD_ZPlacedObj* object) {
  if (object && !m_oTextField.empty() && ZEqualNoCase(object->GetName(), m_oTextField.c_str())) {
    object->BindTextEntry(&m_oText);
    object->MarkDirty();
  }
  CKD_ZView::ViewRegisterObj(object);
}

void CKD_ZVPadMessage::Show(uint32_t key, int column, int pad) {
  // Repeating the message already shown leaves the entry alone, so callers may send it again
  // without causing a text rebuild.
  if (m_oText.GetKey() == key && m_oText.GetColumn() == column && m_iPad == pad) return;
  m_oText.SetKey(key, static_cast<uint16_t>(column));
  // The entry's changed flag has the bound field rebuild its text.
  m_iPad = static_cast<int16_t>(pad);
}

void CKD_ZVPadMessage::SetMessage(const CKD_ZPadMessageMng::SMessage& message) { Show(message.keyId, 0, -1); }

void CKD_ZVPadMessage::SetPadMessage(const CKD_ZPadMessageMng::SMessage& message, int pad) {
  // An out-of-range pad leaves the present message standing. Otherwise the pad is also the column:
  // pad 2 shows column 2.
  if (pad < 0 || pad >= CKD_ZInputMng::kPads) return;
  Show(message.keyId, pad, pad);
}
