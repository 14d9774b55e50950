/*
 * Shows another list model's players in order of race standing. UpdateOrder collects the standings
 * in the matchmaker's order and RankRows turns them into a table from shown row to source row,
 * which GetItemText uses to forward its calls. The table changes only when UpdateOrder runs, so it
 * must be called again after standings or players change.
 */
#include "gamelib/online/screens/ZTK_OLPlayersListRankModel.h"

#include <algorithm>

#include "gamelib/net/matchmaking/COLS_NetPlayer.h"
#include "gamelib/net/matchmaking/INetMatchMaker.h"
#include "gamelib/online/OnlineManagerBase.h"
#include "gamelib/online/OnlineSessionBase.h"
#include "gamelib/online/SpectatorSnapshot.h"
#include "libs/plyxplayer/ZTextEntry.h"

ZTK_OLPlayersListRankModel::ZTK_OLPlayersListRankModel(ONLINE::OnlineManagerBase* manager, ZTK_ListModel* players)
    : m_poManager(manager), m_poPlayers(players) {
  for (int i = 0; i < kRows; ++i) m_aiOrder[i] = i;
}

// Writes only the first min(count, entries) places of order; later places keep what they held.
// Positions of 2, none received and 1 become keys 2, 17 and 1, which gives the order 2, 0, 1.
void ZTK_OLPlayersListRankModel::RankRows(const std::vector<const ONLINE::RaceStandingEntry*>& standings,
                                          uint32_t count, int order[kRows]) {
  struct PlayerRankEntry {
    int key;
    int row;
  };
  std::vector<PlayerRankEntry> entries;
  int unranked = 17;  // after every position a race can give
  for (size_t i = 0; i < standings.size() && i < static_cast<size_t>(kRows); ++i) {
    const ONLINE::RaceStandingEntry* s = standings[i];
    const bool ranked = s && s->m_bReceived;
    entries.push_back({ranked ? static_cast<int>(s->m_uPosition) : unranked++, static_cast<int>(i)});
  }
  const size_t n = std::min<size_t>(count, entries.size());
  // The stable sort keeps players with equal positions in their list order.
  std::stable_sort(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(n),
                   [](const PlayerRankEntry& a, const PlayerRankEntry& b) { return a.key < b.key; });
  for (size_t j = 0; j < n; ++j) order[j] = entries[j].row;
}

void ZTK_OLPlayersListRankModel::UpdateOrder() {
  ONLINE::OnlineSessionBase* session = m_poManager ? m_poManager->GetSession() : nullptr;
  // Without a session the last order stays; a session outside the lobby and race start resets it
  // to the plain order.
  if (!session) return;
  if (!session->IsInLobby() && !session->IsGameStarting()) {
    for (int i = 0; i < kRows; ++i) m_aiOrder[i] = i;
    return;
  }
  std::vector<NET::COLS_NetPlayer*> players;
  if (NET::INetMatchMaker* mm = session->GetMatchMaker()) mm->GetPlayers(&players);
  std::vector<ONLINE::RaceStandingEntry> held;
  held.reserve(players.size());
  for (NET::COLS_NetPlayer* p : players) held.push_back(p ? session->GetPlayerStanding(p->GetUID()) : ONLINE::RaceStandingEntry());
  // These pointers refer into held, so they are taken only once it has stopped growing, and held
  // must live until RankRows returns.
  std::vector<const ONLINE::RaceStandingEntry*> standings;
  for (const ONLINE::RaceStandingEntry& s : held) standings.push_back(&s);
  RankRows(standings, session->GetNumClients(), m_aiOrder);
}

bool ZTK_OLPlayersListRankModel::GetItemText(int row, int column, CKD_ZTextEntry& text) {
  // The place number is that of the shown row; forwarding this column would print the player's
  // place in the unsorted list.
  if (column == 0) {
    text.SetNumber(row + 1, 0, 0);
    return true;
  }
  return m_poPlayers->GetItemText(GetOrder(row), column, text);
}
