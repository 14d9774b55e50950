// The presence client's cache of known profiles: user ids of profiles seen
// at login, buddies with their status, profiles marked blocked, profile
// information and the signatures used to open peer sessions with buddies.
// It survives in "gp.info", a small text file of version 2 kept in the
// settings folder and written whole through the platform's atomic replace,
// readable by its owner only. The file never holds a password, and the
// peer signatures stay in memory.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace OnlineSvc {

enum PrsSex : int32_t { kPrsMale = 0x500, kPrsFemale = 0x501, kPrsSexOther = 0x502 };

struct PrsBuddyStatus {
  int32_t buddyIndex = 0;
  int32_t status = 0;
  std::string statusText, locationText;  // 255 characters each
  uint32_t ip = 0;                        // network order
  uint16_t port = 0;
  int32_t quietFlags = 0;
  // Status information ("\bsi\").
  int32_t sessionFlags = 0;
  std::string richStatus, gameType, gameVariant, gameMapName;
  int32_t productId = 0;
  uint32_t hostIp = 0, hostPrivateIp = 0;
  uint16_t queryPort = 0, hostPort = 0;
};

struct PrsProfileInfo {
  std::string nick, uniqueNick, email, firstName, lastName, homepage, zipCode, countryCode, place, aimName;
  int32_t icqNumber = 0;
  float latitude = 0, longitude = 0;
  int32_t birthday = 0, birthMonth = 0, birthYear = 0;
  int32_t sex = kPrsSexOther;
  int32_t publicMask = 0, picture = 0, occupationId = 0, industryId = 0, incomeId = 0, marriedId = 0;
  int32_t childCount = 0, interests1 = 0, ownership1 = 0, connectionTypeId = 0;
};

struct PrsProfile {
  int32_t profileId = 0;
  int32_t userId = 0;
  std::unique_ptr<PrsBuddyStatus> buddy;
  std::unique_ptr<PrsProfileInfo> info;
  bool blocked = false;
  std::string signature;  // 32 characters, for peer sessions
};

class PrsProfileCache {
 public:
  PrsProfile* Find(int32_t profileId);
  PrsProfile& Get(int32_t profileId);
  void Remove(int32_t profileId);
  // The profile whose info names this nick and e-mail (user id known).
  const PrsProfile* FindByNickEmail(const std::string& nick, const std::string& email) const;
  // Makes the profile a buddy with the next buddy index.
  PrsBuddyStatus& MakeBuddy(int32_t profileId);
  size_t Size() const { return m_profiles.size(); }
  const std::map<int32_t, PrsProfile>& All() const { return m_profiles; }
  void Clear() { m_profiles.clear(); }

  // The file's text and its reading; Read merges what it finds and ignores
  // a text whose version is not 2.
  std::string Write() const;
  void Read(const std::string& text);
  bool Save(const std::string& path) const;
  void Load(const std::string& path);

 private:
  std::map<int32_t, PrsProfile> m_profiles;
  int32_t m_nextBuddyIndex = 0;
};

}  // namespace OnlineSvc
