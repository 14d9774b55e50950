/*
 * Runs the game's menu pages outside the game, one page at a time, in a movie player it owns. Init
 * must succeed before Open can load a page, and Frame moves the player on. The object is also the
 * player's transition behaviour: Judge answers from the event names given to Open, and Raise
 * queues events for TakeRaised.
 */
#include "MenuWalk.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/menus/front/ZMainCallback.h"
#include "gamelib/online/CKD_OnlineManager.h"
#include "gamelib/online/screens/OnlineViewFactory.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTransitionMng.h"
#include "orv/FileSystemPC.h"

MenuWalk::MenuWalk(ONLINE::CKD_OnlineManager& manager) : m_rManager(manager) {}

MenuWalk::~MenuWalk() {
  if (m_pPlayer) {
    // The pages go while the manager they watch is there; the manager's
    // overlay goes with them.
    m_pPlayer->UnloadAll();
    Frame();
    m_rManager.ReleaseViewHelper();
    // The manager and the player hold plain pointers, so both are cleared before the player is
    // freed.
    m_rManager.SetMenuPlayer(nullptr);
    m_pPlayer->SetTransitionBehaviour(nullptr);
    m_pPlayer.reset();
  }
  SetOnlineViewFactory(nullptr);
  if (m_pDatabase) CDB_QRBDatabase::Destroy();
  if (m_pFiles) {
    m_pFiles->Destroy();
    ORV::SetCurrentFileSystem(nullptr);
  }
}

bool MenuWalk::Init() {
  if (!std::ifstream("Menu/mp_wroom_std.mwf").good()) {
    std::fprintf(stderr, "onlineplay: the game's menus are not here (run it from the game's folder)\n");
    return false;
  }
  m_pFiles = std::make_unique<ORV::CPCFileSystem>();
  if (m_pFiles->Initialize() != ORV::eFILESYSTEM_OK) {
    // Dropped here so that the destructor does not call Destroy on a file system that never
    // started.
    m_pFiles.reset();
    return false;
  }
  // The pages keep the player's choices (game mode, match options) in the
  // game's database, as in the game.
  m_pDatabase = CDB_QRBDatabase::Create();
  if (!m_pDatabase) return false;
  m_pPlayer = std::make_unique<CKD_ZPlayer>(nullptr);
  m_pPlayer->AttachCBView(&ZMainCallback);
  SetOnlineViewFactory(&OnlineViews::CreateOnlineView);
  m_pPlayer->SetTransitionBehaviour(this);
  m_rManager.SetMenuPlayer(m_pPlayer.get());
  return true;
}

// Also forgets events still queued, so the next page does not inherit them.
void MenuWalk::Close() {
  if (m_pPlayer && m_iPage) m_pPlayer->Unload(m_iPage);
  m_iPage = 0;
  m_oRaised.clear();
  m_oEvents.clear();
}

// events is a comma-separated list of names Judge will say yes to; null means none.
bool MenuWalk::Open(const char* file, ZViewFactory factory, const char* events) {
  if (!m_pPlayer) return false;
  Close();
  m_oEvents.clear();
  std::stringstream names(events ? events : "");
  for (std::string name; std::getline(names, name, ',');) m_oEvents.insert(name);
  m_iPage = m_pPlayer->Load(file, 0, factory, 0, 0);
  return m_iPage != 0;
}

// Null without a player, an open page, its movie or a view, which IsShown relies on.
CKD_ZView* MenuWalk::Page() const {
  CKD_ZFlashFile* movie = m_pPlayer && m_iPage ? m_pPlayer->GetFlashFile(m_iPage) : nullptr;
  return movie ? movie->GetView() : nullptr;
}

bool MenuWalk::IsShown() const { return Page() != nullptr; }

bool MenuWalk::Press(const char* button) {
  CKD_ZFlashFile* movie = m_pPlayer && m_iPage ? m_pPlayer->GetFlashFile(m_iPage) : nullptr;
  CKD_ZTransitionMng* transitions = movie ? movie->GetTransitionMng() : nullptr;
  return transitions && transitions->AddTransition(button, 40, nullptr);
}

void MenuWalk::Frame() {
  if (!m_pPlayer) return;
  // A fixed step, independent of the real time between calls.
  m_pPlayer->Frame(1.0f / 60.0f);
  m_pPlayer->PostFrame();
  m_pPlayer->GetThreadSync()->SynchronizeMT();
  m_pPlayer->GetThreadSync()->UpdateMT();
}

// Oldest event first; an empty string means none is waiting.
std::string MenuWalk::TakeRaised() {
  if (m_oRaised.empty()) return "";
  std::string next = m_oRaised.front();
  m_oRaised.pop_front();
  return next;
}

// Case is ignored, and a null name gets 0.
int MenuWalk::Judge(const char* eventName) {
  for (const std::string& e : m_oEvents)
    if (eventName && ZEqualNoCase(eventName, e.c_str())) return 1;
  return 0;
}

bool MenuWalk::Raise(const char* eventName) {
  if (eventName) m_oRaised.emplace_back(eventName);
  return true;
}
