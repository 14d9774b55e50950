/*
 * Drives a paged ranking from model events rather than from return values: StartReading only asks
 * the model for rows, and the answer comes back through OnEvent, which hands it to ReadEnded.
 * ResetPage comes before a fresh read and either calls StartReading or leaves that to Update. The
 * read type in the model's descriptor decides whether ReadEnded also looks up the local player.
 * ShowPlace turns a place into a page and a row, and UpdateArrows follows the page held by
 * m_oPages.
 */
#include "gamelib/online/screens/ZVOLStatsView.h"

#include "gamelib/online/screens/CKD_OLBaseViewHelper.h"
#include "gamelib/online/screens/CKD_ZVOLWaitDialog.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTransition.h"

// The argument model is empty once moved into m_pModel, so the body must use the member. rows
// sizes the table and is also the divisor in ShowPlace; the two must stay equal and above zero.
ZVOLStatsView::ZVOLStatsView(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager,
                             std::unique_ptr<StatsListModelBase> model, int rows, int texts, const char* yourRow)
    : CKD_ZVOLBaseView(movie, manager),
      m_pModel(std::move(model)),
      m_iRows(rows),
      m_oTable(rows, texts, 0, 0, true, true, yourRow, "BTN_row", "MOV_table"),
      m_oPages(&m_oTable, true, "TXT_page", "TXT_page_of", "BTN_up", "BTN_down") {
  m_oTable.SetTextName(0, "TXT_pos");
  m_oTable.SetTextName(1, "TXT_player");
  // The page hears a read's end before its table redraws: a find-me moves
  // to the player's page first, so the table never asks for a page the
  // player will not see.
  m_pModel->AddListener(this);
  m_oTable.SetModel(m_pModel.get());
  AddPlugin(&m_oPages);
  m_pModel->Reading().Desc().count = 48;
  m_oRight.SetActive(false);
  m_oLeft.SetActive(false);
  m_oNoMatch.SetActive(false);
  PcButton(kBack).SetEnabled(true);
  SetButtonsActive(true);
}

ZVOLStatsView::~ZVOLStatsView() {
  m_pModel->RemoveListener(this);
  m_oTable.SetModel(nullptr);
}

// kBack is left out on purpose of the list: the constructor enables it and it stays usable while a
// read runs or finds nothing.
void ZVOLStatsView::SetButtonsActive(bool active) {
  for (ePcButton b : {kConfirm, kExtra1, kExtra2}) PcButton(b).SetEnabled(active);
}

bool ZVOLStatsView::InitWindow(int initParameter) {
  const bool result = CKD_ZVOLBaseView::InitWindow(initParameter);
  m_oRight.SetActive(false);
  m_oLeft.SetActive(false);
  m_oNoMatch.SetActive(false);
  SetButtonsActive(true);
  m_oPages.SetPage(0, false);
  if (CKD_OLBaseViewHelper* helper = Helper())
    if (CKD_ZVOLWaitDialog* wait = helper->GetWaitView()) {
      wait->EnableChoice(CKD_ZVOLWaitDialog::kChoiceBack);
      wait->EnableChoice(CKD_ZVOLWaitDialog::kChoiceCancel);
    }
  return result;
}

void ZVOLStatsView::CloseWindow() {
  m_pModel->CancelRead();
  CKD_ZVOLBaseView::CloseWindow();
  // The wait view belongs to the helper, so the choices InitWindow enabled are taken back here.
  if (CKD_OLBaseViewHelper* helper = Helper())
    if (CKD_ZVOLWaitDialog* wait = helper->GetWaitView()) wait->ClearChoices();
}

bool ZVOLStatsView::RegisterObj(CKD_ZPlacedObj* object) {
  if (CKD_ZVOLBaseView::RegisterObj(object)) return true;
  return m_oNoMatch.Bind(object) || m_oRight.Bind(object) || m_oLeft.Bind(object) || m_oNickTitle.Bind(object);
}

void ZVOLStatsView::ResetPage(bool readNow) {
  m_pModel->ClearResults();
  m_oPages.SetPage(0, false);
  SetButtonsActive(false);
  m_oNoMatch.SetActive(false);
  m_oRight.SetActive(false);
  m_oLeft.SetActive(false);
  if (readNow) {
    StartReading(0);
    return;
  }
  // Every further call sets the delay back to zero: with calls at 0 s and 0.3 s, one read starts
  // at about 0.85 s.
  m_bDelayedRead = true;
  m_fDelay = 0.0f;
}

void ZVOLStatsView::StartReading(uint32_t start) {
  m_oNoMatch.SetActive(false);
  // Disarming here keeps an immediate read from being followed by a delayed one that was still
  // pending.
  m_bDelayedRead = false;
  ApplyFilters();
  m_pModel->StartRead(start);
}

void ZVOLStatsView::Update(float dt) {
  if (m_bDelayedRead) {
    m_fDelay += dt;
    if (m_fDelay >= kDelayedReadSeconds) StartReading(0);
  }
  CKD_ZVOLBaseView::Update(dt);
}

void ZVOLStatsView::OnEvent(IObject* source, int32_t type, int32_t data) {
  CKD_OLBaseViewHelper* helper = Helper();
  if (helper && helper->GetWaitView() && source == static_cast<IObject*>(helper->GetWaitView())) {
    if (type == 0 && (data == CKD_ZVOLWaitDialog::kChoiceBack || data == CKD_ZVOLWaitDialog::kChoiceCancel)) {
      // Without this, a delayed read still armed could start after the player has left.
      m_bDelayedRead = false;
      m_pModel->CancelRead();
      EndWait();
      RaiseTransition("PCBTN_BACK");
    }
    return;
  }
  if (source != m_pModel.get()) {
    CKD_ZVOLBaseView::OnEvent(source, type, data);
    return;
  }
  if (type == StatsListModelBase::kReadStarted) {
    m_pModel->SetReading(true);
    StartWait();
  } else if (type == ZTK_ListModel::kModelChanged) {
    ReadEnded();
  }
}

// Places count from 1, pages and rows from 0. With 10 rows, place 25 gives page 24 / 10 = 2 and
// row 24 % 10 = 4, while place 10 stays on page 0, row 9.
void ZVOLStatsView::ShowPlace(int place) {
  if (place <= 0) {
    RaiseTransition("NOTHING_FOUND", 100);
    m_pModel->ClearResults();
    return;
  }
  m_oPages.SetPage((place - 1) / m_iRows, false);
  m_oTable.FocusRow((place - 1) % m_iRows);
}

void ZVOLStatsView::ReadEnded() {
  EndWait();
  ONLINE::StatsReadDesc& desc = m_pModel->Reading().Desc();
  if (desc.readType == ONLINE::STATS_READ_TYPE_AROUND_ME) ShowPlace(m_pModel->FindLocalPlace());
  // Find-me holds for one answer only; this must follow the test above, and later page turns then
  // read by page.
  desc.readType = ONLINE::STATS_READ_TYPE_PAGE;
  m_oPages.Refresh();
  // Asked after ShowPlace, which clears the results when the player has no place.
  const bool rows = m_pModel->GetLast() >= 0;
  SetButtonsActive(rows);
  m_oNoMatch.SetActive(!rows);
  UpdateArrows();
}

// With three pages, page 0 shows only the right arrow, page 1 both and page 2 only the left.
void ZVOLStatsView::UpdateArrows() {
  const int page = m_oPages.GetPage();
  const bool rows = m_pModel->GetLast() >= 0;
  m_oRight.SetActive(rows && page < m_oPages.GetPageCount() - 1);
  m_oLeft.SetActive(rows && page > 0);
}

bool ZVOLStatsView::OnInput(const SInputMessage* message) {
  if (message && !message->released) {
    const int page = m_oPages.GetPage();
    if (message->action == CKD_ZInputMng::kButton3) {
      // On the first page the press turns nothing, yet it still ends here and does not reach the
      // base class.
      if (page > 0) m_oPages.SetPage(page - 1, true);
      UpdateArrows();
      return false;
    }
    if (message->action == CKD_ZInputMng::kButton4) {
      if (page < m_oPages.GetPageCount() - 1) m_oPages.SetPage(page + 1, true);
      UpdateArrows();
      return false;
    }
  }
  return CKD_ZVOLBaseView::OnInput(message);
}

int ZVOLStatsView::OnTransition(SKD_ZTransition* transition) {
  const int verdict = CKD_ZPluginView::OnTransition(transition);
  if (verdict == 0 || !transition) return verdict;
  if (IsFrom(transition, "PCBTN_EXTRA1") || ZEqualNoCase(transition->name, "PCBTN_EXTRA1")) {
    if (m_pModel->Reading().Desc().readType == ONLINE::STATS_READ_TYPE_NO_LIST) {
      ShowPlace(m_pModel->FindLocalPlace());
      // No read follows on this path, so ReadEnded will not bring the arrows up to date.
      UpdateArrows();
    } else {
      m_bFindMe = true;
      ResetPage(true);
    }
  } else if (IsFrom(transition, "PCBTN_EXTRA2") || ZEqualNoCase(transition->name, "PCBTN_EXTRA2") ||
             ZEqualNoCase(transition->name, "OL_REFRESH_PAGE")) {
    ResetPage(true);
  }
  return verdict;
}
