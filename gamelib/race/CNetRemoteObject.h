// CNetRemoteObject: the online race manager's entry of one vehicle: the
// vehicle, the player who rides it (64-bit id, local mark), the entry's
// flags (present, ready, the finish handshake, box visits, down and
// respawning), the finish-handshake timer, the settle counter after a fall
// or respawn, the result the owner reported and the smoother the bike's
// graphics draw it through.
#pragma once

#include <cstdint>

#include "gamelib/race/CNetRemoteSmoother.h"
#include "gamelib/race/SNetRaceResult.h"

class CKD_Vehicle;

struct CNetRemoteObject {
  enum EFlags : uint32_t {
    PRESENT = 0x1,
    READY = 0x2,
    WAIT_OWNER = 0x4,    // finished here, waiting for the owner's report
    WAIT_REPLICA = 0x8,  // the owner reported, waiting for the replica here
    FINISHED = 0x10,
    IN_BOX = 0x20,
    DOWN = 0x40,  // down, or settling after a respawn or a box visit
    HIDDEN_IN_BOX = 0x100,
    RESPAWNING = 0x200,
  };
  static constexpr float kSettleFrames = 20.0f;

  void AddFlags(uint32_t bits);
  void ResetFlags(uint32_t bits);
  void SetFlags(uint32_t bits);
  bool Has(uint32_t bits) const { return (m_uFlags & bits) == bits; }
  // Present and in neither box state.
  bool IsSendable() const { return (m_uFlags & PRESENT) && !(m_uFlags & (IN_BOX | HIDDEN_IN_BOX)); }
  void SetSettleMark() {
    AddFlags(DOWN);
    m_fSettle = kSettleFrames;
  }

  CKD_Vehicle* m_pVehicle = nullptr;
  uint64_t m_uPlayerId = 0;
  bool m_bLocal = false;
  uint32_t m_uFlags = 0;
  int32_t m_iIndex = 0;
  float m_fTimer = 0.0f;
  float m_fSettle = 0.0f;
  SNetRaceResult m_oResult;
  CNetRemoteSmoother m_oSmoother;
  bool m_bRacing = false;
};
