// Leaderboard rows as the statistics pages read them: a row keeps the
// player's profile id, nick, rank and one value (an Elo rating, a games
// count); a container parses a read table into rows and answers rows by
// their place in the whole leaderboard. Rows come from the service: at
// most the container's capacity is kept, nicks are cut to 32 units, and a
// row whose value is missing or not a number is dropped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gamelib/net/matchmaking/CStatsTable.h"

class CDB_Pilot;

namespace ONLINE {

class OnlineStatsRowBase {
 public:
  virtual ~OnlineStatsRowBase() = default;
  // Takes the value of the row's field at column; false when it holds none.
  virtual bool ParseValue(const NET::CStatsRow& row, uint32_t column) = 0;

  uint64_t m_uOwnerId = 0;
  std::u16string m_oNick;
  int32_t m_iRank = -1;
  bool m_bValid = false;
};

// A rating or a count: one 32-bit value.
class OnlineValueStatsRow : public OnlineStatsRowBase {
 public:
  bool ParseValue(const NET::CStatsRow& row, uint32_t column) override;
  int32_t m_iValue = 0;
};
class OnlineEloStatsRow : public OnlineValueStatsRow {};
class OnlineGamesPlayedStatsRow : public OnlineValueStatsRow {};

// A time: the field's 64-bit value packs the time in hundredths of a second
// (above bit 15, signed), the rider's index in the rider list (bits 5-9)
// and a small value (bits 0-4). A rider index past the list names no rider.
class OnlineTimeStatsRow : public OnlineStatsRowBase {
 public:
  bool ParseValue(const NET::CStatsRow& row, uint32_t column) override;
  float m_fTime = 0.0f;
  const CDB_Pilot* m_poRider = nullptr;
  uint8_t m_uSmall = 0;
};

class OnlineGameStatsContainerBase {
 public:
  static constexpr uint32_t kCapacity = 128;

  virtual ~OnlineGameStatsContainerBase() = default;
  // listed: the read named its players (ranks are not positions then).
  virtual void Parse(const NET::CStatsTable& table, bool listed, uint32_t column);
  virtual void Clear();
  // The leaderboard position index is loaded.
  virtual bool HasRow(uint32_t index) const;
  virtual uint32_t GetLoadedCount() const = 0;
  virtual const OnlineStatsRowBase* GetRow(uint32_t index) const;
  virtual const OnlineStatsRowBase* FindRow(uint64_t ownerId) const;
  // The loaded row of the player, -1 when not loaded.
  virtual int32_t FindRowIndex(uint64_t ownerId) const;

  uint32_t GetTotal() const { return m_uTotal; }
  uint32_t GetRankOffset() const { return m_uRankOffset; }
  void SetKeepInvalid(bool keep) { m_bKeepInvalid = keep; }

 protected:
  virtual OnlineStatsRowBase* Append() = 0;
  virtual void DropLast() = 0;
  virtual OnlineStatsRowBase* At(uint32_t i) const = 0;

  uint32_t m_uTotal = 0;
  bool m_bKeepInvalid = false;
  uint32_t m_uRankOffset = 0;
};

template <class Row>
class OnlineGameStatsContainer : public OnlineGameStatsContainerBase {
 public:
  OnlineGameStatsContainer() { m_oRows.reserve(kCapacity); }
  void Clear() override {
    OnlineGameStatsContainerBase::Clear();
    m_oRows.clear();
  }
  uint32_t GetLoadedCount() const override { return static_cast<uint32_t>(m_oRows.size()); }
  const Row* GetTypedRow(uint32_t index) const { return static_cast<const Row*>(GetRow(index)); }
  // The loaded rows in order.
  const std::vector<Row>& Rows() const { return m_oRows; }

 protected:
  OnlineStatsRowBase* Append() override {
    m_oRows.emplace_back();
    return &m_oRows.back();
  }
  void DropLast() override { m_oRows.pop_back(); }
  OnlineStatsRowBase* At(uint32_t i) const override {
    return i < m_oRows.size() ? const_cast<Row*>(&m_oRows[i]) : nullptr;
  }

 private:
  std::vector<Row> m_oRows;
};

}  // namespace ONLINE
