// NET::CNetPlayerBase / NET::COLS_NetPlayer: one player of a session member
// machine. A client carries exactly one player on this platform, driven by
// controller 0. The player travels inside its client's record: uid,
// controller, lobby index, two flags and, for an active player only, the
// 32-unit nick (UTF-16, little-endian). It also holds the statistics
// credentials collected by arbitration and the voice flags.
#pragma once

#include <cstdint>

#include "gamelib/QrbExport.h"
#include "gamelib/net/matchmaking/NetMatchMakingTypes.h"
#include "gamelib/net/transport/BitStream.h"

namespace NET {

class COLS_NetClient;

class QRB_API CNetPlayerBase {
 public:
  static constexpr uint32_t NICK_UNITS = 32;

  CNetPlayerBase() = default;
  CNetPlayerBase(const CNetPlayerBase&) = default;
  CNetPlayerBase& operator=(const CNetPlayerBase&) = default;
  virtual ~CNetPlayerBase() = default;

  virtual bool Serialize(BitStream& s) const;
  // Reads the player's wire form; false (and nothing changed) when the
  // stream ran short.
  virtual bool Deserialize(BitStream& s);
  virtual void SerializeBasicInfo(BitStream& s) const;
  virtual void SerializeActivePlayerInfo(BitStream& s) const;

  bool HasVoice() const { return m_hasVoice; }
  bool IsMutedByLocalPlayer() const { return m_mutedByLocal; }
  bool HasMutedLocalPlayer() const { return m_hasMutedLocal; }
  bool IsTalking() const { return m_talking; }
  bool IsActive() const { return m_active; }
  uint32_t GetClientIndex() const { return m_clientIndex; }
  int32_t GetLobbyIndex() const { return m_lobbyIndex; }
  uint64_t GetUID() const { return m_uid; }
  int32_t GetController() const { return m_controller; }
  const char16_t* GetNick() const { return m_nick; }
  COLS_NetClient* GetClient() const { return m_client; }
  bool IsSpectator() const;
  bool IsHost() const;
  bool IsPrivate() const;

  void SetClient(COLS_NetClient* c, uint32_t index) {
    m_client = c;
    m_clientIndex = index;
  }
  void SetUID(uint64_t uid) { m_uid = uid; }
  // Copies at most 32 units; the nick always ends with a terminator.
  void SetNickname(const char16_t* nick);
  // From narrow text (bytes taken as Latin-1), at most 32 units.
  void SetNicknameNarrow(const char* nick);
  void SetLobbyIndex(int32_t i) { m_lobbyIndex = i; }
  void SetMutedByLocalPlayer(bool on) { m_mutedByLocal = on; }
  void SetVoice(bool on) { m_hasVoice = on; }
  void SetActive(bool on) { m_active = on; }
  // Also maps controller 0 of the client to this player.
  void SetController(int32_t controller);
  void SetTalking(bool on) { m_talking = on && !m_mutedByLocal && !m_hasMutedLocal; }
  void SetHasMutedLocalPlayer(bool on) {
    m_hasMutedLocal = on;
    SetTalking(!on);
  }
  void ResetVoiceData() { m_hasVoice = m_talking = m_mutedByLocal = m_hasMutedLocal = false; }
  void Reset();

 protected:
  COLS_NetClient* m_client = nullptr;
  uint64_t m_uid = 0;
  char16_t m_nick[NICK_UNITS + 1] = {};
  uint32_t m_clientIndex = 0;
  int32_t m_lobbyIndex = -1;
  int32_t m_controller = -1;
  bool m_hasVoice = false;
  bool m_mutedByLocal = false;
  bool m_hasMutedLocal = false;
  bool m_talking = false;
  bool m_active = false;
};

class QRB_API COLS_NetPlayer : public CNetPlayerBase {
 public:
  enum eGAMERESULT : uint32_t { RESULT_WIN = 0, RESULT_LOSS = 1, RESULT_DRAW = 2, RESULT_3 = 3, RESULT_4 = 4 };

  uint8_t* GetLoginCertificate() { return m_certificate; }
  const uint8_t* GetLoginCertificate() const { return m_certificate; }
  uint8_t* GetConnectionId() { return m_connectionId; }
  const uint8_t* GetConnectionId() const { return m_connectionId; }
  void ClearCredentials();
  eGAMERESULT GetGameResult() const { return m_gameResult; }
  void SetGameResult(eGAMERESULT r) { m_gameResult = r; }

 private:
  uint8_t m_certificate[MM_LOGIN_CERTIFICATE_BYTES] = {};
  uint8_t m_connectionId[MM_COMP_ID_BYTES] = {};
  eGAMERESULT m_gameResult = RESULT_DRAW;
};

}  // namespace NET
