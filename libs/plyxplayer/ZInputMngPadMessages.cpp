// The pad messages of the menu input: requests raised by game code each
// frame, the notice movies they open, move and close, and their texts.
#include <atomic>

#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZPadDialogMng.h"
#include "libs/plyxplayer/ZPadLayoutMng.h"
#include "libs/plyxplayer/ZPadMessageMng.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/ZPlayerCfg.h"
#include "libs/plyxplayer/ZVPadMessage.h"
#include "orv/Report.h"

namespace {

// Atomic, so a switch can be set on one thread while another runs PadNotification. Both must be on
// for PadMessagesOn to answer true.
std::atomic<bool> g_abPadMessageSwitches[2] = {{true}, {true}};

// The last message of a kind (NPads 1 per pad, 0 and -1 screen-wide).
const CKD_ZPadMessageMng::SMessage* PadMessageOfKind(int32_t kind) {
  const CKD_ZPadMessageMng* messages = CKD_ZPlayerCfg::GetPadMessages();
  const CKD_ZPadMessageMng::SMessage* found = nullptr;
  // The loop runs on after a match, so the last message of the kind wins; no table, or no match,
  // gives null.
  for (int i = 0; messages && i < messages->Count(); ++i)
    if (messages->GetMessage(i)->pads == kind) found = messages->GetMessage(i);
  return found;
}

// Indexed by eScreenKind: kScreenNotice (0) looks for messages with NPads 0, kScreenAlert (1) for
// those with -1.
constexpr int32_t kPadMessageKindOfScreen[CKD_ZInputMng::kScreenKinds] = {0, -1};

}  // namespace

void CKD_ZInputMng::SetPadMessageSwitch(int which, bool on) {
  if (which == 0 || which == 1) g_abPadMessageSwitches[which].store(on);
}

bool CKD_ZInputMng::PadMessagesOn() { return g_abPadMessageSwitches[0].load() && g_abPadMessageSwitches[1].load(); }

void CKD_ZInputMng::ClearPadRequests() {
  // Only the flag is dropped. Key, area and pad number keep their old values, so they mean
  // something only while requested is set.
  for (SPadRequest& r : m_aPadRequests) r.requested = false;
  for (SPadRequest& r : m_aScreenRequests) r.requested = false;
}

void CKD_ZInputMng::RequestPadMessage(int pad, int32_t dialogKey, int32_t area, uint8_t padNumber) {
  if (pad < 0 || pad >= kPads) return;
  // The whole request is replaced, so the last one raised for a pad before PadNotification wins.
  m_aPadRequests[pad] = SPadRequest{true, dialogKey, area, padNumber};
}

void CKD_ZInputMng::RequestScreenMessage(int kind, int32_t dialogKey, int32_t area) {
  if (kind < 0 || kind >= kScreenKinds) return;
  m_aScreenRequests[kind] = SPadRequest{true, dialogKey, area, kNoPadNumber};
}

int CKD_ZInputMng::GetPadMessageMovie(int pad) const {
  return pad >= 0 && pad < kPads ? m_aPadNotices[pad].movie : 0;
}

int CKD_ZInputMng::GetScreenMessageMovie(int kind) const {
  return kind >= 0 && kind < kScreenKinds ? m_aScreenNotices[kind].movie : 0;
}

bool CKD_ZInputMng::SetPadDlgPosition(CKD_ZDisplayList* list, int32_t layout, int32_t area) {
  const CKD_ZPadLayoutMng* layouts = CKD_ZPlayerCfg::GetPadLayouts();
  const CKD_ZPadLayoutMng::SLayout* found = layouts ? layouts->GetLayout(layout) : nullptr;
  if (!found || area < 0 || static_cast<size_t>(area) >= found->areas.size()) {
    ORV::Report(
        "CKD_ZInputMng::SetPadDlgPosition: Unable to set the new position of the movie, position not present inside "
        "the layout manager!");
    return false;
  }
  // A null list is no failure: the result tells only whether the layout has the area.
  if (list) list->SetPosition(found->areas[static_cast<size_t>(area)].x, found->areas[static_cast<size_t>(area)].y);
  return true;
}

void CKD_ZInputMng::CloseNotice(SPadNotice& notice) {
  if (notice.movie && m_poOwner) m_poOwner->Unload(notice.movie);
  // Resetting the record sets its movie to 0, which lets StepNotice open a new one.
  notice = SPadNotice();
}

// Brings one notice in line with its request: forget a lost movie, close or move an open one, open
// a missing one, then write its text. A notice without a request ends closed.
void CKD_ZInputMng::StepNotice(const SPadRequest& request, SPadNotice& notice, int32_t kind) {
  // A notice the player dropped with its pages is forgotten.
  CKD_ZFlashFile* movie = notice.movie && m_poOwner ? m_poOwner->GetFlashFile(notice.movie) : nullptr;
  if (notice.movie && !movie) notice = SPadNotice();
  if (notice.movie) {
    // On a changed key the old movie is closed here and, as notice.movie is then 0, the new dialog
    // opens further down in the same call.
    if (!request.requested || request.key != notice.key) {
      CloseNotice(notice);
      movie = nullptr;
    } else if (request.area != notice.area) {
      SetPadDlgPosition(movie->GetDisplayList(), request.key, request.area);
      // Stored even when the area was not found, so a bad area is reported once and not again in
      // every frame it is asked for.
      notice.area = request.area;
    }
  }
  if (!request.requested || !m_poOwner) return;
  if (!notice.movie) {
    // Sent before the dialog is looked up, so listeners hear of an attempt even when it fails. A
    // failed one leaves notice.movie at 0, and the next frame's request tries again.
    NotifyListeners(0, 0);
    const CKD_ZPadDialogMng* dialogs = CKD_ZPlayerCfg::GetPadDialogs();
    const CKD_ZPadDialog* dialog = dialogs ? dialogs->GetDialog(request.key) : nullptr;
    if (!dialog) return;
    // Layer 3: over every page.
    const int id = m_poOwner->Load(dialog->GetFileName(), 0, &CKD_ZVPadMessage::Make, 3, 0);
    movie = id ? m_poOwner->GetFlashFile(id) : nullptr;
    if (!movie) return;
    notice = SPadNotice{id, request.key, request.area};
    SetPadDlgPosition(movie->GetDisplayList(), request.key, request.area);
    if (auto* view = dynamic_cast<CKD_ZVPadMessage*>(movie->GetView())) view->SetTextField(dialog->GetTextField());
  }
  // The text is set in every frame the request stands, not only on opening, so a new pad number
  // shows without reloading the movie.
  auto* view = movie ? dynamic_cast<CKD_ZVPadMessage*>(movie->GetView()) : nullptr;
  const CKD_ZPadMessageMng::SMessage* message = PadMessageOfKind(kind);
  if (!view || !message) return;
  // Only per-pad messages pick a pad: the request's number first, then the pad the view already
  // has, else the plain message. A request left at 255 on a view whose GetPad gives 2 shows pad 2.
  if (kind != 1)
    view->SetMessage(*message);
  else if (request.padNumber != kNoPadNumber)
    view->SetPadMessage(*message, request.padNumber);
  else if (view->GetPad() >= 0)
    view->SetPadMessage(*message, view->GetPad());
  else
    view->SetMessage(*message);
}

bool CKD_ZInputMng::PadNotification() {
  bool answer = false;
  if (PadMessagesOn()) {
    for (int pad = 0; pad < kPads; ++pad) {
      // Every pad is stepped even once answer is true, because a pad without a request may still
      // have a notice to close.
      StepNotice(m_aPadRequests[pad], m_aPadNotices[pad], 1);
      answer = answer || m_aPadRequests[pad].requested;
    }
  } else {
    for (SPadNotice& notice : m_aPadNotices) CloseNotice(notice);
    // With a switch off, true makes the loop below close both screen-wide notices too.
    answer = true;
  }
  // Alerts, then notices: each hidden by what came before it.
  for (int kind : {int(kScreenAlert), int(kScreenNotice)}) {
    // With an alert requested and no pad request, the first pass steps the alert and sets answer,
    // and the second closes the plain notice.
    if (answer) {
      CloseNotice(m_aScreenNotices[kind]);
    } else {
      StepNotice(m_aScreenRequests[kind], m_aScreenNotices[kind], kPadMessageKindOfScreen[kind]);
      answer = m_aScreenRequests[kind].requested;
    }
  }
  // The tables decide only the result; the notices have been stepped by now.
  const bool configured =
      CKD_ZPlayerCfg::GetPadLayouts() && CKD_ZPlayerCfg::GetPadDialogs() && CKD_ZPlayerCfg::GetPadMessages();
  return configured && answer;
}
