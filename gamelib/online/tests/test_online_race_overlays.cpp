// The online race's previous-rider flag and the lobby's ranked players
// table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamelib/online/SpectatorSnapshot.h"
#include "gamelib/online/screens/OLMessageOverprint.h"
#include "gamelib/online/screens/OLPrevRiderFlag.h"
#include "gamelib/online/screens/ZTK_OLPlayersListRankModel.h"
#include "libs/plyxplayer/ZTextEntry.h"

namespace {

// Checks three pieces of online race display: the flag over the previous rider, the players table
// sorted by race position, and the queue that shows player messages one at a time. No test sets up
// a session. Standings are built by hand, a small list model records which cells it is asked for,
// and Step calls stand in for frames. The flag subclass only makes Color and Tint public, so that
// a test can fill both before a team colour is applied.
class FlagUnderTest : public OLPrevRiderFlag {
 public:
  using CKD_ZOGOPreviousRiderFlag::Color;
  using CKD_ZOGOPreviousRiderFlag::Tint;
};

TEST(OLPrevRiderFlag, TeamsPaintTheFlagSolidAndOthersLeaveIt) {
  struct Case {
    int32_t team;
    int16_t add[3];  // expected offsets; mul 0 when coloured
    bool coloured;
  } cases[] = {
      {0, {0, 51, 153}, true},     {1, {204, 102, 0}, true}, {2, {255, 204, 0}, true},
      {3, {0, 153, 0}, true},      {4, {153, 0, 102}, true}, {5, {102, 102, 102}, true},
      {6, {11, 22, 33}, false},    {-1, {11, 22, 33}, false},
  };
  for (const Case& c : cases) {
    FlagUnderTest flag;
    for (int i = 0; i < 3; ++i) {
      // The seeds 11, 22, 33 match no team's colour, so teams 6 and -1 pass only if both
      // transforms are left untouched.
      flag.Tint().add[i] = static_cast<int16_t>(11 * (i + 1));
      flag.Color().add[i] = static_cast<int16_t>(11 * (i + 1));
    }
    flag.ApplyTeamColour(c.team);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(flag.GetColor().add[i], c.add[i]) << c.team << " channel " << i;
      // A multiplier of 0 drops the artwork's own colour and leaves just the offset, while 256
      // keeps it whole.
      EXPECT_EQ(flag.GetColor().mul[i], c.coloured ? 0 : 256) << c.team << " channel " << i;
      // The colour every frame starts from is the same.
      EXPECT_EQ(flag.Tint().add[i], c.add[i]) << c.team << " channel " << i;
    }
    EXPECT_EQ(flag.GetColor().mul[3], 256) << "alpha stays the distance's";
  }
}

TEST(OLPrevRiderFlag, ShrinksWithDistanceToSixtyPerCent) {
  const struct {
    // The scale falls by 0.01 per unit of distance: 25 gives 1 - 0.25 = 0.75. At 40 it reaches the
    // floor of 0.6, and 80 stays there instead of dropping to 0.2.
    float distance, scale;
  } cases[] = {{0.0f, 1.0f}, {25.0f, 0.75f}, {40.0f, 0.6f}, {80.0f, 0.6f}, {1000.0f, 0.6f}};
  OLPrevRiderFlag flag;
  for (const auto& c : cases) EXPECT_FLOAT_EQ(flag.GetScale(c.distance), c.scale) << c.distance;
}

// Index 0 has no name behind it here, and -1 and kNames probe both ends of the range. Each call
// has to return without disturbing the colour.
TEST(OLPrevRiderFlag, WithoutSessionNamesNobody) {
  OLPrevRiderFlag flag;
  flag.BuildNames();
  flag.SetName(0);
  flag.SetName(-1);
  flag.SetName(CKD_ZOGOPreviousRiderFlag::kNames);
  EXPECT_TRUE(flag.GetColor().IsIdentity());
}

ONLINE::RaceStandingEntry Standing(uint8_t position) {
  ONLINE::RaceStandingEntry e;
  e.m_uPosition = position;
  e.m_bReceived = true;
  return e;
}

TEST(OLPlayersRank, RankedRidersFirstThenTheRestInListOrder) {
  const ONLINE::RaceStandingEntry first = Standing(1), third = Standing(3), second = Standing(2);
  ONLINE::RaceStandingEntry notReceived;
  notReceived.m_uPosition = 0;  // a standing that never arrived ranks nobody
  struct Case {
    const char* name;
    std::vector<const ONLINE::RaceStandingEntry*> standings;
    uint32_t clients;
    // Entry j is the list index shown on row j. In the first case position 1 sits at index 3 and
    // position 3 at index 1, so the rows start 3, 1, and the unranked 0 and 2 follow. Gaps between
    // positions do not matter.
    std::vector<int> order;  // the first entries of the table
  } cases[] = {
      {"positions 3 and 1 among four", {nullptr, &third, nullptr, &first}, 4, {3, 1, 0, 2}},
      {"nobody ranked keeps list order", {nullptr, nullptr, nullptr}, 3, {0, 1, 2}},
      {"unreceived standing follows", {&notReceived, &second}, 2, {1, 0}},
      {"only the clients are sorted", {nullptr, &first, &second}, 2, {1, 0, 2}},
      {"no clients leaves the table", {&second, &first}, 0, {0, 1}},
  };
  for (const Case& c : cases) {
    int order[ZTK_OLPlayersListRankModel::kRows];
    // Starting from row = index makes untouched rows visible: with no clients the table must stay
    // 0, 1 although the standings alone would give 1, 0.
    for (int i = 0; i < ZTK_OLPlayersListRankModel::kRows; ++i) order[i] = i;
    ZTK_OLPlayersListRankModel::RankRows(c.standings, c.clients, order);
    for (size_t j = 0; j < c.order.size(); ++j) EXPECT_EQ(order[j], c.order[j]) << c.name << " row " << j;
  }
}

// A players model whose rows name themselves.
class RowNamesModel : public ZTK_ListModel {
 public:
  int GetTextColumnCount() override { return 2; }
  int GetLast() override { return 3; }
  bool GetItemText(int row, int column, CKD_ZTextEntry& text) override {
    // Row and column are packed into one number, so row 2, column 1 is recorded as 21.
    asked.push_back(row * 10 + column);
    text.SetNumber(row, 0, 0);
    return true;
  }
  std::vector<int> asked;
};

TEST(OLPlayersRank, PlaceColumnIsTheRowAndTheRestComesFromThePlayers) {
  RowNamesModel players;
  ZTK_OLPlayersListRankModel ranked(nullptr, &players);
  ranked.UpdateOrder();  // no manager, no session: the table stays as it is
  CKD_ZTextEntry text;
  EXPECT_TRUE(ranked.GetItemText(2, 0, text));
  // The place column is answered by the ranked model itself, so the players model must not have
  // been asked yet.
  EXPECT_TRUE(players.asked.empty());
  EXPECT_TRUE(ranked.GetItemText(2, 1, text));
  EXPECT_EQ(players.asked, std::vector<int>({21}));
  EXPECT_EQ(ranked.GetLast(), 3);
  EXPECT_EQ(ranked.GetTextColumnCount(), 2);
  // A row far beyond the last one, 3, maps to itself.
  EXPECT_EQ(ranked.GetOrder(99), 99);
}

TEST(OLMessageQueue, TwelveFillTheRingTheThirteenthIsDroppedAndAllShowInTurn) {
  OLMessageOverprint queue("MOV_dis");
  queue.Clear();
  CKD_ZTextEntry joined;
  joined.SetId("OL_PLAYER_JOINED", 0);
  const std::u16string names[] = {u"R0", u"R1", u"R2", u"R3", u"R4", u"R5", u"R6",
                                  u"R7", u"R8", u"R9", u"R10", u"R11", u"R12"};
  // Push returns true when the message is dropped, so false means it was queued. Only message 3
  // has an icon, which shows whether an icon leaks into the next message.
  for (int i = 0; i < 12; ++i) EXPECT_FALSE(queue.Push(joined, names[i].c_str(), i == 3 ? "team04_small" : "")) << i;
  EXPECT_TRUE(queue.Push(joined, names[12].c_str(), ""));
  EXPECT_EQ(queue.GetPending(), 12);

  std::vector<std::u16string> shown;
  for (int i = 0; i < 12; ++i) {
    ASSERT_TRUE(queue.Step(true)) << i;  // the clip is stopped: the next goes up
    shown.push_back(queue.PlayerText().GetText());
    EXPECT_EQ(queue.GetShownIcon(), i == 3 ? "team04_small" : "") << i;
    // A clip that was just put up still reports stopped, so the queue must first see it running,
    // through Step(false), before a later Step(true) may count as its end.
    EXPECT_FALSE(queue.Step(true)) << "nothing more until the clip has run";
    EXPECT_FALSE(queue.Step(false));       // the clip starts
    EXPECT_FALSE(queue.IsShown());
    EXPECT_FALSE(queue.Step(false)) << "nor while it runs";
  }
  EXPECT_EQ(std::vector<std::u16string>(names, names + 12), shown);
  EXPECT_FALSE(queue.Step(true)) << "the ring is empty";
  // Room again once shown.
  EXPECT_FALSE(queue.Push(joined, u"R13", ""));
}

TEST(OLMessageQueue, ClearEmptiesTheRingAndNamesComeLiteral) {
  OLMessageOverprint queue("MOV_dis_team");
  CKD_ZTextEntry left;
  left.SetId("OL_PLAYER_LEFT", 0);
  // Forty percent signs are longer than the 32 characters kept, and would be mangled if the name
  // were treated as a format.
  const std::u16string longName(40, u'%');
  EXPECT_FALSE(queue.Push(left, longName.c_str(), ""));
  EXPECT_FALSE(queue.Push(left, u"B", ""));
  queue.Clear();
  EXPECT_EQ(queue.GetPending(), 0);
  EXPECT_FALSE(queue.Step(true));
  EXPECT_FALSE(queue.Push(left, longName.c_str(), ""));
  // The first message shown is the one pushed after Clear, so nothing from before it may come up.
  ASSERT_TRUE(queue.Step(true));
  EXPECT_TRUE(queue.PlayerText().IsLiteral());
  EXPECT_EQ(std::u16string(queue.PlayerText().GetText()), longName.substr(0, 32));
}

}  // namespace
