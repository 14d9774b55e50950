/*
 * Ties the general matchmaker to the online service: login copies the service's identity onto the
 * local client, and datagrams the transport does not recognise are handed to the service by their
 * first bytes. The constructor builds the session and voice objects held by the base. Logout and
 * reset run the base's step first and then deal with what this class adds.
 */
#include "gamelib/net/matchmaking/COLS_NetMatchMaker.h"

#include "gamelib/net/matchmaking/COLS_ArbitrationTask.h"

#include <cstring>
#include <new>

#include "gamelib/net/transport/NetTrace.h"

namespace NET {

namespace {
constexpr uint8_t kNatMagic[6] = {0xFD, 0xFC, 0x1E, 0x66, 0x6A, 0xB2};
}  // namespace

COLS_NetMatchMaker::COLS_NetMatchMaker(IOnlineServiceLink& link, UGNetworkManager* transport,
                                       INetVoiceDevice* voice, ICompetitionService* competition)
    : NetMatchMakerBase(transport), m_link(link), m_competition(competition), m_serviceSession(new COLS_Session(link)) {
  // The base's pointer takes ownership; m_serviceSession remains a typed view of the same object
  // and must not be deleted.
  m_session.reset(m_serviceSession);
  m_voice.reset(new COLS_NetVoice(voice));
}

void COLS_NetMatchMaker::MuteRemotePlayer(bool mute, uint64_t machineId) {
  COLS_NetPlayer* p = machineId ? GetPlayerByMachineId(machineId) : nullptr;
  if (p && m_voice) m_voice->MuteRemotePlayer(mute, p->GetUID());
}

COLS_NetMatchMaker::~COLS_NetMatchMaker() { Uninit(); }

int COLS_NetMatchMaker::Login(const CKD_Profile* profile) {
  NetProfileIdentity id;
  if (!profile || !m_link.ReadProfile(profile, &id)) return -1;
  if (m_profile) {
    NetTrace("Login: trying to setup a new profile but a valid online user already logged in:\n");
    // A second login succeeds for the same identity without binding again; the machine ids below
    // are still refreshed.
    if (id.identity != m_identity.identity) return -1;
    NetTrace("Login: User with same id already logged as current profile. SUCCESS:\n");
  } else {
    // A negative status is the one that passes; zero or above refuses the login before any member
    // is changed.
    if (id.onlineStatus >= 0) {
      NetTrace("Login: try setup a new profile but user have no ONLINE status. Check profile privileges!\n");
      return -1;
    }
    m_profile = profile;
    m_identity = id;
    BindProfiles();
  }
  if (COLS_NetClient* local = GetLocalClient()) local->SetMachineId(m_link.GetMachineId());
  SetLocalMachineId(m_link.GetMachineId());
  if (m_voice) m_voice->SetLocalVoicePrivileges(true);
  return 0;
}

void COLS_NetMatchMaker::BindProfiles() {
  COLS_NetClient* local = GetLocalClient();
  if (!local) return;
  local->BindToProfile(m_identity.name, m_link.GetProfileId(), m_identity.controller);
}

void COLS_NetMatchMaker::Logout() {
  NetMatchMakerBase::Logout();
  m_identity = NetProfileIdentity();
}

void COLS_NetMatchMaker::ResetInternal() {
  NetMatchMakerBase::ResetInternal();
  if (m_arbitration) StopOperation(*m_arbitration);
  GetTransport().DisconnectAll(true);
}

void COLS_NetMatchMaker::InstallRawDatagramHandler(NetCallbacks& cb) {
  cb.rawDatagram = [this](const UGNetAddress& from, const uint8_t* data, uint32_t length) {
    return OnUnrecognisedDatagram(from, data, length);
  };
}

bool COLS_NetMatchMaker::OnUnrecognisedDatagram(const UGNetAddress& from, const uint8_t* data, uint32_t length) {
  if (!data) return false;
  if (length >= 2 && data[0] == 0xFE && data[1] == 0xFD) {
    m_link.ProcessQueryPacket(from, data, length);
    return true;
  }
  // The length is tested first, so a datagram shorter than the six-byte prefix is not read past
  // its end.
  if (length >= sizeof kNatMagic && std::memcmp(data, kNatMagic, sizeof kNatMagic) == 0) {
    m_link.ProcessNatPacket(from, data, length);
    return true;
  }
  NetTrace("Unhandled message: skip it\n");
  return false;
}

std::unique_ptr<NetSessionSearch> COLS_NetMatchMaker::CreateSessionSearch() {
  // A failed allocation gives an empty pointer here instead of an exception, so the caller has to
  // test it.
  return std::unique_ptr<NetSessionSearch>(new (std::nothrow) COLS_SessionSearch(m_link));
}

}  // namespace NET
