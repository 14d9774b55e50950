// ExchangeLog: racesim's record of an online race's vehicle-state exchange,
// as the manager reports it: the frames of every state this peer sent, per
// bike and recipient, and the frames of every state it received, per bike
// and by what became of it. Printed at the end as lines
//   exchange sent bike B to player P: F F F ...
//   exchange received bike B taken: F F F ...
//   exchange received bike B <rule that set it aside>: F F ...
// so that a test can hold one peer's sent frames against the other's ring.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "gamelib/race/INetStateExchangeObserver.h"

class ExchangeLog : public INetStateExchangeObserver {
 public:
  void OnStateSent(uint64_t toPlayer, int32_t vehicle, uint32_t frame) override;
  void OnStateReceived(int32_t vehicle, uint32_t frame, EVerdict verdict) override;
  // Every list, sent first; the taken list of each bike this peer received
  // anything of is printed even when empty.
  void Print(std::FILE* out) const;

 private:
  struct SSent {
    uint64_t m_uTo;
    int32_t m_iVehicle;
    std::vector<uint32_t> m_oFrames;
  };
  struct SReceived {
    int32_t m_iVehicle;
    std::vector<uint32_t> m_aoFrames[VERDICT_COUNT];
  };
  std::vector<SSent> m_oSent;
  std::vector<SReceived> m_oReceived;
};
