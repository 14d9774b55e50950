// The stand-in's competition and storage services, and the ratings they
// keep. Both are SOAP over the stand-in's HTTPS server.
//
// Competition: a host creates a session ("CreateSession") and gets a session
// id and its connection id; every player declares an intention to report
// ("SetReportIntention") and gets a connection id issued to its profile;
// each submits one binary report ("SubmitReport", a DIME post whose
// attachment "report" is the report). Every call carries the login
// certificate, which must bear this service's signature, and the proof,
// which must be the digest of the peer private key issued to that profile
// at its last login. A report is refused (result 1) when its connection id
// was not issued to the sender in that session or already reported, and
// refused as damaged (result 2) when its digest, section lengths, roster or
// key entries do not read.
//
// Ratings: when the first authoritative report of a session is accepted,
// its places give a multi-player Elo update. Every pair of riders is one
// game won by the better place (equal places draw; a disconnected rider
// counts as last); each rating moves by K times the sum over opponents of
// (result - expected) divided by N - 1. Initial rating 1500, K 32, floor
// 100. The column written is the leaderboard id the report's player keys
// name (the integer key between 5 and 79); "NUM_GAMES_PLAYED" grows by one
// beside it and "STAT_NICK" holds the account's nick. "GAMES_PLAYED" of
// the one "GameStats_v1" record counts rated sessions.
//
// Storage: the tables "PlayerStats_v1" (one record per profile),
// "GameStats_v1" and "TeamStats_v1". Requests must carry the game's secret
// key and a login ticket the presence service issued. Searches accept the
// forms the game sends: filter "" or "NOT (<column> = <integer>)", sort ""
// or "<column> asc|desc", target filter "" or "ownerid = <integer>", owner
// ids; anything else answers "FilterInvalid", "SortInvalid" or
// "TargetFilterInvalid". The columns "row" (rank in the sorted, filtered
// table), "ownerid" and "STAT_NICK" are kept beside the statistics. A
// value element holds its type element ("intValue", "asciiStringValue")
// with a "value" child; a record id or count is a child of the
// "...Response" element beside "...Result".
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace standin {

// Text made safe inside an XML element.
std::string XmlEscape(const std::string& s);

// A SOAP request as the stand-in reads it: a tree of elements by local name.
struct SxNode {
  std::string name;
  std::string text;
  std::vector<SxNode> children;
  const SxNode* Child(const std::string& n) const;
  const std::string* ChildText(const std::string& n) const;
};
// False for anything that is not a bounded, well-formed document without a DTD.
bool SxParse(const std::string& xml, SxNode* root);
// The operation element inside the envelope's body (null when absent).
const SxNode* SxOperation(const SxNode& root);

// A DIME message's records: (id, data). False when the records do not read.
bool SxParseDime(const std::string& body, std::vector<std::pair<std::string, std::string>>* records);

struct StandInReportKey {
  uint16_t id = 0, type = 0;
  int64_t integer = 0;
  float real = 0;
  std::string text;
};
struct StandInReportPlayer {
  std::string connectionId;  // GUID text, lower case
  int32_t team = 0;
  int32_t result = 0;
  std::vector<StandInReportKey> keys;
};
struct StandInReport {
  uint32_t reportVersion = 0, status = 0;
  bool authoritative = false;
  std::vector<StandInReportKey> gameKeys;
  std::vector<StandInReportPlayer> players;
};
// Reads a whole report and checks its digest; false on any damage.
bool ParseCompetitionReport(const uint8_t* data, size_t length, StandInReport* out);

class StandInStats {
 public:
  // An empty state folder keeps the tables in memory only.
  StandInStats(std::vector<uint8_t> keyModulus, std::vector<uint8_t> keyExponent, std::string gameSecretKey,
               std::string stateDir);

  // What the authentication service issued at a profile's last login.
  void RecordLogin(int32_t profileId, const uint8_t proof[16]);
  void RecordTicket(const std::string& ticket, int32_t profileId);
  void SetNick(int32_t profileId, const std::string& nick);

  // The SOAP answer body for a request to either service; empty for a
  // request that does not read (the server answers 400).
  std::string Competition(const std::string& body);
  std::string Storage(const std::string& body);

  bool Load();
  int ReportsAccepted() const;
  int64_t Value(int32_t profileId, const std::string& column) const;

  static constexpr int kInitialRating = 1500;
  static constexpr int kRatingK = 32;
  static constexpr int kRatingFloor = 100;

 private:
  struct Connection {
    int32_t profileId = 0;
    bool intention = false, authoritative = false, reported = false;
  };
  struct Session {
    int32_t host = 0;
    bool rated = false;
    std::map<std::string, Connection> connections;
  };
  struct Record {
    int32_t recordId = 0;
    std::string nick;
    std::map<std::string, int64_t> values;
  };

  bool CheckIdentity(const SxNode& op, int32_t* profileId) const;
  std::string CreateSession(const SxNode& op);
  std::string SetReportIntention(const SxNode& op);
  std::string SubmitReport(const SxNode& op, const std::string& report);
  void Rate(const StandInReport& report, const Session& session);
  std::string Search(const SxNode& op);
  std::string Count(const SxNode& op);
  std::string CreateRecord(const SxNode& op, int32_t profileId);
  bool Save() const;

  std::vector<uint8_t> m_keyN, m_keyE;
  std::string m_gameKey, m_stateDir;
  mutable std::mutex m_lock;
  std::map<int32_t, std::string> m_proofs;  // profile -> proof hex
  std::map<std::string, int32_t> m_tickets;
  std::map<int32_t, std::string> m_nicks;
  std::map<std::string, Session> m_sessions;
  std::map<std::string, std::map<int32_t, Record>> m_tables;  // table -> owner -> record
  int32_t m_nextRecordId = 1;
  int m_reportsAccepted = 0;
};

}  // namespace standin
