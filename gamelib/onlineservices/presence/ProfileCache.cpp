#include "gamelib/onlineservices/presence/ProfileCache.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pl/file.h"

namespace OnlineSvc {

namespace {

constexpr size_t kPrsCacheFileCap = 4u << 20;
constexpr size_t kPrsCacheFieldCap = 511;

int32_t PrsCacheInt(const std::string& v) { return static_cast<int32_t>(std::strtol(v.c_str(), nullptr, 10)); }

}  // namespace

PrsProfile* PrsProfileCache::Find(int32_t profileId) {
  auto it = m_profiles.find(profileId);
  return it == m_profiles.end() ? nullptr : &it->second;
}

PrsProfile& PrsProfileCache::Get(int32_t profileId) {
  PrsProfile& p = m_profiles[profileId];
  p.profileId = profileId;
  return p;
}

void PrsProfileCache::Remove(int32_t profileId) { m_profiles.erase(profileId); }

const PrsProfile* PrsProfileCache::FindByNickEmail(const std::string& nick, const std::string& email) const {
  for (const auto& kv : m_profiles)
    if (kv.second.info && kv.second.userId && kv.second.info->nick == nick && kv.second.info->email == email)
      return &kv.second;
  return nullptr;
}

PrsBuddyStatus& PrsProfileCache::MakeBuddy(int32_t profileId) {
  PrsProfile& p = Get(profileId);
  p.buddy = std::make_unique<PrsBuddyStatus>();
  p.buddy->buddyIndex = m_nextBuddyIndex++;
  return *p.buddy;
}

std::string PrsProfileCache::Write() const {
  std::string s = "2\n";
  for (const auto& kv : m_profiles) {
    const PrsProfile& p = kv.second;
    s.append("[").append(std::to_string(p.profileId)).append("]\n");
    if (p.userId) s.append("userid=").append(std::to_string(p.userId)).append("\n");
    if (const PrsProfileInfo* i = p.info.get()) {
      auto text = [&](const char* key, const std::string& v) {
        // A line feed in a value would end the record early.
        std::string clean = v;
        for (char& c : clean)
          if (c == '\n' || c == '\r') c = ' ';
        s += std::string(key) + "=" + clean + "\n";
      };
      auto num = [&](const char* key, int32_t v) { s += std::string(key) + "=" + std::to_string(v) + "\n"; };
      s += "valid=1\n";
      text("nick", i->nick);
      text("uniquenick", i->uniqueNick);
      text("email", i->email);
      text("firstname", i->firstName);
      text("lastname", i->lastName);
      text("homepage", i->homepage);
      num("icquin", i->icqNumber);
      text("zipcode", i->zipCode);
      text("countrycode", i->countryCode);
      num("birthday", i->birthday);
      num("birthmonth", i->birthMonth);
      num("birthyear", i->birthYear);
      s += i->sex == kPrsMale ? "sex=Male\n" : i->sex == kPrsFemale ? "sex=Female\n" : "sex=Pat\n";
      num("publicmask", i->publicMask);
      text("aimname", i->aimName);
      num("pic", i->picture);
      num("occupationid", i->occupationId);
      num("industryid", i->industryId);
      num("incomeid", i->incomeId);
      num("marriedid", i->marriedId);
      num("childcount", i->childCount);
      num("interests1", i->interests1);
      num("ownership1", i->ownership1);
      num("conntypeid", i->connectionTypeId);
    }
    s += "\n";
  }
  return s;
}

void PrsProfileCache::Read(const std::string& text) {
  size_t pos = 0;
  // The first number is the format version.
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  size_t digits = pos;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits == pos || text.compare(pos, digits - pos, "2") != 0) return;
  pos = digits;
  for (;;) {
    pos = text.find('[', pos);
    if (pos == std::string::npos) return;
    const size_t close = text.find(']', pos);
    if (close == std::string::npos || close - pos > 12) return;
    const std::string idText = text.substr(pos + 1, close - pos - 1);
    char* end = nullptr;
    const long id = std::strtol(idText.c_str(), &end, 10);
    pos = close + 1;
    if (idText.empty() || *end != '\0' || id <= 0 || id > INT32_MAX) continue;
    PrsProfile& p = Get(static_cast<int32_t>(id));
    size_t line = text.find('\n', pos);
    pos = line == std::string::npos ? text.size() : line + 1;
    while (pos < text.size()) {
      const size_t eol = std::min(text.find('\n', pos), text.size());
      const std::string l = text.substr(pos, eol - pos);
      const size_t eq = l.find('=');
      if (eq == std::string::npos) break;
      pos = eol + 1;
      const std::string key = l.substr(0, std::min(eq, kPrsCacheFieldCap));
      const std::string value = l.substr(eq + 1, kPrsCacheFieldCap);
      if (key == "userid") {
        p.userId = PrsCacheInt(value);
        continue;
      }
      if (key == "valid") {
        if (!p.info) p.info = std::make_unique<PrsProfileInfo>();
        continue;
      }
      if (!p.info) continue;
      PrsProfileInfo& i = *p.info;
      struct TextField {
        const char* key;
        std::string* field;
        size_t limit;
      } texts[] = {{"nick", &i.nick, 30},           {"uniquenick", &i.uniqueNick, 20}, {"email", &i.email, 50},
                   {"firstname", &i.firstName, 30}, {"lastname", &i.lastName, 30},     {"homepage", &i.homepage, 75},
                   {"zipcode", &i.zipCode, 10},     {"countrycode", &i.countryCode, 2}, {"aimname", &i.aimName, 50}};
      struct IntField {
        const char* key;
        int32_t* field;
      } ints[] = {{"icquin", &i.icqNumber},       {"birthday", &i.birthday},     {"birthmonth", &i.birthMonth},
                  {"birthyear", &i.birthYear},    {"publicmask", &i.publicMask}, {"pic", &i.picture},
                  {"occupationid", &i.occupationId}, {"industryid", &i.industryId}, {"incomeid", &i.incomeId},
                  {"marriedid", &i.marriedId},    {"childcount", &i.childCount}, {"interests1", &i.interests1},
                  {"ownership1", &i.ownership1},  {"conntypeid", &i.connectionTypeId}};
      bool done = false;
      for (const TextField& f : texts)
        if (key == f.key) {
          *f.field = value.substr(0, f.limit);
          done = true;
        }
      for (const IntField& f : ints)
        if (!done && key == f.key) {
          *f.field = PrsCacheInt(value);
          done = true;
        }
      if (!done && key == "sex")
        i.sex = value.empty() ? kPrsSexOther : value[0] == 'M' ? kPrsMale : value[0] == 'F' ? kPrsFemale : kPrsSexOther;
    }
  }
}

bool PrsProfileCache::Save(const std::string& path) const {
  if (path.empty()) return false;
  const std::string text = Write();
  return pl::ReplaceFile(path.c_str(), text.data(), text.size(), true);
}

void PrsProfileCache::Load(const std::string& path) {
  if (path.empty()) return;
  FILE* f = pl::FileOpen(path.c_str(), "rb");
  if (!f) return;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0 && text.size() < kPrsCacheFileCap) text.append(buf, n);
  pl::FileClose(f);
  Read(text);
}

}  // namespace OnlineSvc
