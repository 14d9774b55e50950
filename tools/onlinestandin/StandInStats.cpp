/*
 * Answers two SOAP services. Competition opens sessions, takes report intentions and accepts
 * binary race reports, while Storage counts, searches and creates records in the statistics
 * tables. Both turn the request into a tree with SxParse and pick the operation with SxOperation.
 * Logins must be recorded first, since Competition checks a certificate and proof against m_proofs
 * and Storage checks a ticket against m_tickets. An accepted authoritative report goes from
 * SubmitReport to Rate, which changes m_tables, and then to Save, which writes them out. m_lock
 * guards this shared state and is not recursive: Rate and Save run with it already held, while
 * CheckIdentity takes it itself and must be called without it.
 */
#include "StandInStats.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>

#include "pl/crypto.h"
#include "pl/file.h"
#include "pl/random.h"
#include "pl/time.h"

namespace standin {

// Works in one pass over the input, so the ampersands it writes are not escaped again. Quotes pass
// through, so the result fits element content but not attribute values.
std::string XmlEscape(const std::string& s) {
  std::string o;
  for (char c : s) {
    if (c == '<') o += "&lt;";
    else if (c == '>') o += "&gt;";
    else if (c == '&') o += "&amp;";
    else o += c;
  }
  return o;
}

namespace {

// Counted over the whole document, not per parent.
constexpr size_t kSxMaxElements = 10000;
// SxCollect recurses once per level, so this also bounds its stack use. The root element is at
// depth 0.
constexpr int kSxMaxDepth = 32;
constexpr size_t kSxMaxReport = 65536;
const char kSxCompNs[] = "urn:qrb09:online:competition";
const char kSxStorageNs[] = "urn:qrb09:online:storage";
// The only table names that Storage and Load accept.
const char* const kSxTables[] = {"PlayerStats_v1", "GameStats_v1", "TeamStats_v1"};

// Writes lower-case digits, high half first: 0xA7 gives "a7". Proofs and connection ids are
// compared as text, so the case matters.
std::string SxHex(const uint8_t* p, size_t n) {
  static const char k[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) s += k[p[i] >> 4], s += k[p[i] & 15];
  return s;
}

// Returns -1 for a character that is no digit; both letter cases are read.
int SxDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Hexadecimal text to bytes; an odd digit count gets a leading zero.
bool SxUnhex(std::string t, size_t maxBytes, std::vector<uint8_t>* out) {
  out->clear();
  if (t.empty()) return false;
  // "abc" becomes "0abc" and so the bytes 0a bc.
  if (t.size() % 2) t.insert(t.begin(), '0');
  // The limit applies after padding: with maxBytes 128, 257 digits become 258, which is 129 bytes,
  // and are refused.
  if (t.size() / 2 > maxBytes) return false;
  for (size_t i = 0; i < t.size(); i += 2) {
    const int hi = SxDigit(t[i]), lo = SxDigit(t[i + 1]);
    // Bytes decoded before the bad digit stay in out, so callers must go by the return value.
    if (hi < 0 || lo < 0) return false;
    out->push_back(static_cast<uint8_t>(hi << 4 | lo));
  }
  return true;
}

// Takes a pointer so that the null ChildText gives for a missing element fails like unreadable
// text. Twenty characters are enough for the longest 64-bit value, a sign and 19 digits. On
// failure out keeps its old value.
bool SxInt(const std::string* t, int64_t lo, int64_t hi, int64_t* out) {
  if (!t || t->empty() || t->size() > 20) return false;
  // strtoll reports overflow through errno but does not clear it on success, so an older error
  // would otherwise be taken for this one.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(t->c_str(), &end, 10);
  // A character left at end means trailing text or no digits at all, since the text is known not
  // to be empty.
  if (errno || *end || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// inner goes in as it stands, so free text in it must have passed through XmlEscape before.
std::string SxEnvelope(const char* ns, const std::string& operation, const std::string& inner) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
         "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><" +
         operation + "Response xmlns=\"" + ns + "\">" + inner + "</" + operation + "Response></soap:Body></soap:Envelope>";
}

// Sixteen random bytes as 32 digits grouped 8-4-4-4-12. ParseCompetitionReport spells the binary
// ids of a roster the same way, which lets them be looked up among a session's connections.
std::string SxGuid() {
  uint8_t b[16];
  pl::RandomBytes(b, sizeof(b));
  const std::string h = SxHex(b, 16);
  return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20);
}

// The statistics columns the game names (its id table), and the three the
// service keeps itself.
bool SxColumnKnown(const std::string& c) {
  // Built once, on the first call. It must contain each name SxLeaderboardColumn can return,
  // because Load drops columns that are not in it. Names must hold no white space and no '=', or
  // the lines written by Save could not be read back.
  static const std::set<std::string> names = [] {
    std::set<std::string> s = {"NUM_GAMES_PLAYED",    "GAMES_PLAYED",       "ARENA_PROVISIONAL_STATUS",
                               "STAT_NICK",           "STAT_VELOX_ELO",     "ARENA_INITIAL_RATING",
                               "ARENA_FLOOR_RATING",  "ARENA_INTERMED_RATING", "ARENA_ADVANCED_RATING",
                               "row",                 "ownerid"};
    const char* levels[] = {"ADVANCED", "ARCADE", "BASIC", "EXTREME", "SIMULATION"};
    const char* tracks[] = {"ASSEN", "BRNO",  "DOHA",   "DONINGTON", "IMOLA",    "MAGNY",  "MILLER",
                            "MISANO", "MONZA", "PHILIP_ISLAND", "PORTIMAO", "VALENCIA", "KYALAMI"};
    for (const char* l : levels) {
      s.insert(std::string("STAT_CHAMP_") + l);
      s.insert(std::string("STAT_CHAMP_TEAM_") + l);
      for (const char* t : tracks) s.insert(std::string("STAT_QR_") + t + "_" + l);
    }
    return s;
  }();
  return names.count(c) != 0;
}

// The column a leaderboard id names (5..79), as the game's id table has it.
std::string SxLeaderboardColumn(int id) {
  // The order of both arrays matters here, as the id is turned into an index into them.
  const char* levels[] = {"ADVANCED", "ARCADE", "BASIC", "EXTREME", "SIMULATION"};
  const char* tracks[] = {"ASSEN", "BRNO",  "DOHA",   "DONINGTON", "IMOLA",    "MAGNY",  "MILLER",
                          "MISANO", "MONZA", "PHILIP_ISLAND", "PORTIMAO", "VALENCIA", "KYALAMI"};
  if (id >= 5 && id <= 9) return std::string("STAT_CHAMP_") + levels[id - 5];
  // The level changes fastest: id 27 is 17 past the start, 17 / 5 = 3 gives DONINGTON and 17 % 5 =
  // 2 gives BASIC, so the column is STAT_QR_DONINGTON_BASIC.
  if (id >= 10 && id <= 74) return std::string("STAT_QR_") + tracks[(id - 10) / 5] + "_" + levels[(id - 10) % 5];
  if (id >= 75 && id <= 79) return std::string("STAT_CHAMP_TEAM_") + levels[id - 75];
  // An empty name tells Rate that the key is no leaderboard, and it goes on looking.
  return {};
}

// Loops over siblings and recurses into children. count and ok are shared by all levels, so one
// limit passed anywhere ends the whole walk.
void SxCollect(xmlNode* n, SxNode* parent, size_t* count, int depth, bool* ok) {
  for (; n && *ok; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    // The count goes up before the test, so element 10000 still passes and the next one fails.
    if (++*count > kSxMaxElements || depth > kSxMaxDepth) {
      *ok = false;
      return;
    }
    SxNode child;
    // libxml2 keeps the namespace prefix apart from the name, so soap:Body is stored as "Body" and
    // the client's choice of prefix does not matter.
    child.name = reinterpret_cast<const char*>(n->name);
    // Joins only the text directly inside this element. The length is tested before each piece and
    // the piece is then added whole, so the text can end up longer than 4096.
    for (xmlNode* t = n->children; t; t = t->next)
      if ((t->type == XML_TEXT_NODE || t->type == XML_CDATA_SECTION_NODE) && t->content && child.text.size() < 4096)
        child.text += reinterpret_cast<const char*>(t->content);
    SxCollect(n->children, &child, count, depth + 1, ok);
    parent->children.push_back(std::move(child));
  }
}

// Big-endian, read byte by byte so that the position needs no alignment. The casts keep the shift
// of the top byte unsigned.
uint32_t SxBe32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t SxBe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// Key entries of one section: count entries within [*pos, end).
bool SxReadKeys(const uint8_t* d, size_t* pos, size_t end, uint32_t count, std::vector<StandInReportKey>* out) {
  for (uint32_t i = 0; i < count; ++i) {
    // The subtraction is unsigned and relies on *pos never passing end; the tests here and below
    // keep it so.
    if (end - *pos < 4) return false;
    StandInReportKey k;
    k.id = SxBe16(d + *pos);
    k.type = SxBe16(d + *pos + 2);
    *pos += 4;
    // Size of the value in bytes. An unknown type ends the read, because without its size the next
    // entry cannot be found.
    size_t need = 0;
    switch (k.type) {
      case 0: need = 4; break;
      case 2: need = 1; break;
      case 4: need = 4; break;
      case 5: need = 8; break;
      case 3:
        if (end - *pos < 1 || d[*pos] >= 127) return false;  // the client writes one-byte prefixes only
        // The prefix byte counts too: a prefix of 5 needs 6 bytes.
        need = 1 + d[*pos];
        break;
      default: return false;
    }
    if (end - *pos < need) return false;
    const uint8_t* v = d + *pos;
    if (k.type == 0) k.integer = static_cast<int32_t>(SxBe32(v));
    if (k.type == 2) k.integer = v[0];
    // High word first: 00 00 00 01 00 00 00 02 gives 4294967298.
    if (k.type == 5) k.integer = static_cast<int64_t>(uint64_t(SxBe32(v)) << 32 | SxBe32(v + 4));
    // Unlike the integers, the real comes low byte first: 00 00 80 3f is 1.0. The bits are copied,
    // not converted.
    if (k.type == 4) {
      const uint32_t bits = uint32_t(v[0]) | uint32_t(v[1]) << 8 | uint32_t(v[2]) << 16 | uint32_t(v[3]) << 24;
      std::memcpy(&k.real, &bits, 4);
    }
    if (k.type == 3) k.text.assign(reinterpret_cast<const char*>(v + 1), v[0]);
    *pos += need;
    // Entries read before a failure remain in out; ParseCompetitionReport then refuses the whole
    // report.
    out->push_back(std::move(k));
  }
  return true;
}

}  // namespace

// Returns the first match in document order. The pointer leads into this node's children and holds
// only while they are unchanged.
const SxNode* SxNode::Child(const std::string& n) const {
  for (const SxNode& c : children)
    if (c.name == n) return &c;
  return nullptr;
}

// Null means there is no such child, an empty string that it is there without text. SxInt and
// SxReadFilter treat both alike.
const std::string* SxNode::ChildText(const std::string& n) const {
  const SxNode* c = Child(n);
  return c ? &c->text : nullptr;
}

bool SxParse(const std::string& xml, SxNode* root) {
  *root = SxNode();
  // The 1 MiB limit also keeps the size within the int that xmlReadMemory takes.
  if (xml.empty() || xml.size() > (1u << 20)) return false;
  xmlDoc* doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) return false;
  // A document with a DOCTYPE is refused, so entities declared in one never reach the tree.
  bool ok = doc->intSubset == nullptr;
  size_t count = 0;
  // The document's root element becomes a child of *root, which is why SxOperation starts by
  // looking for "Envelope" below it.
  if (ok) SxCollect(xmlDocGetRootElement(doc), root, &count, 0, &ok);
  // The tree holds copies of names and text, so the libxml2 document can go before the tree is
  // used.
  xmlFreeDoc(doc);
  return ok;
}

// Takes the first element inside Body without judging its name; Competition and Storage do that.
// Null when any layer is missing.
const SxNode* SxOperation(const SxNode& root) {
  const SxNode* env = root.Child("Envelope");
  const SxNode* body = env ? env->Child("Body") : nullptr;
  return body && !body->children.empty() ? &body->children.front() : nullptr;
}

// Reads DIME records: a 12-byte header, then options, id, type and data, each padded to four
// bytes. Gives pairs of id and data; options and type are skipped. The id "report" with 10 bytes
// of data and no options or type takes 12 + 8 + 12 = 32 bytes.
bool SxParseDime(const std::string& body, std::vector<std::pair<std::string, std::string>>* records) {
  records->clear();
  const auto* d = reinterpret_cast<const uint8_t*>(body.data());
  size_t pos = 0;
  // Rounds up to a multiple of four: 5 gives 8, 8 stays 8.
  auto padded = [](size_t n) { return (n + 3) & ~size_t(3); };
  while (pos < body.size()) {
    // The top five bits hold the version, which must be 1; the low three are flags.
    if (body.size() - pos < 12 || (d[pos] & 0xF8) != 0x08 || records->size() >= 16) return false;
    const size_t options = SxBe16(d + pos + 2), id = SxBe16(d + pos + 4), type = SxBe16(d + pos + 6);
    const size_t data = SxBe32(d + pos + 8);
    const bool last = (d[pos] & 0x02) != 0;
    pos += 12;
    const size_t need = padded(options) + padded(id) + padded(type) + padded(data);
    // The data length is tested first: one near the 32-bit limit could wrap in the padding where
    // size_t has 32 bits, and need would come out too small.
    if (data > (1u << 20) || body.size() - pos < need) return false;
    pos += padded(options);
    std::string name = body.substr(pos, id);
    pos += padded(id) + padded(type);
    records->emplace_back(std::move(name), body.substr(pos, data));
    pos += padded(data);
    // The record flagged as last must end exactly at the end of the body.
    if (last) return pos == body.size();
  }
  // Reached when the body is empty or runs out without a record flagged as last.
  return false;
}

bool ParseCompetitionReport(const uint8_t* d, size_t n, StandInReport* out) {
  *out = StandInReport();
  // The fixed header has 68 bytes, so this test must come before any field is read.
  if (!d || n < 68 || n > kSxMaxReport || SxBe32(d) != 2) return false;
  // The digest covers the whole report with its own field zeroed.
  std::vector<uint8_t> copy(d, d + n);
  // Works on a copy, since the digest at bytes 8 to 23 is still needed for the comparison.
  std::memset(copy.data() + 8, 0, 16);
  uint8_t digest[16];
  pl::Md5(copy.data(), copy.size(), digest);
  if (std::memcmp(digest, d + 8, 16) != 0) return false;
  out->reportVersion = SxBe32(d + 4);
  out->status = SxBe32(d + 24);
  out->authoritative = (SxBe32(d + 28) & 1) != 0;
  const uint32_t players = SxBe16(d + 32), teams = SxBe16(d + 34), gameKeys = SxBe16(d + 36),
                 playerKeys = SxBe16(d + 38);
  // Held in 64 bits so that the sum of the section lengths below cannot wrap around and match n by
  // accident.
  const uint64_t roster = SxBe32(d + 44), auth = SxBe32(d + 48), results = SxBe32(d + 52), game = SxBe32(d + 56),
                 player = SxBe32(d + 60), team = SxBe32(d + 64);
  // The fixed sections must agree with the counts: two players and two teams need 40, 32 and 16
  // bytes. Once this holds, the roster and results can be read without further bounds tests, and
  // the resize below is bounded by the report's size.
  if (roster != players * 20ull || auth != players * 16ull || results != (players + teams) * 4ull ||
      68 + roster + auth + results + game + player + team != n)
    return false;
  size_t pos = 68;
  out->players.resize(players);
  for (StandInReportPlayer& p : out->players) {
    const std::string h = SxHex(d + pos, 16);
    p.connectionId = h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" +
                     h.substr(20);
    p.team = static_cast<int32_t>(SxBe32(d + pos + 16));
    pos += 20;
  }
  // The auth section is stepped over; only its length was checked.
  pos += static_cast<size_t>(auth);
  for (StandInReportPlayer& p : out->players) {
    p.result = static_cast<int32_t>(SxBe32(d + pos));
    pos += 4;
  }
  // Steps over the team results, which follow those of the players.
  pos += teams * 4u;
  const size_t gameEnd = pos + static_cast<size_t>(game);
  // The keys must fill their section exactly, with neither bytes left nor entries missing.
  if (!SxReadKeys(d, &pos, gameEnd, gameKeys, &out->gameKeys) || pos != gameEnd) return false;
  const size_t playerEnd = pos + static_cast<size_t>(player);
  uint32_t seen = 0;
  // Blocks come in roster order, each a two-byte key count followed by that many entries.
  for (StandInReportPlayer& p : out->players) {
    if (pos == playerEnd) break;  // players without keys at the end
    if (playerEnd - pos < 2) return false;
    const uint32_t count = SxBe16(d + pos);
    pos += 2;
    if (!SxReadKeys(d, &pos, playerEnd, count, &p.keys)) return false;
    seen += count;
  }
  // The header's count of player keys must match the sum over the blocks. The team section that
  // follows is not read; its length only took part in the total above.
  return pos == playerEnd && seen == playerKeys;
}

// Only stores the settings; saved records come in through Load. With an empty stateDir both Save
// and Load succeed without touching a file.
StandInStats::StandInStats(std::vector<uint8_t> keyModulus, std::vector<uint8_t> keyExponent,
                           std::string gameSecretKey, std::string stateDir)
    : m_keyN(std::move(keyModulus)),
      m_keyE(std::move(keyExponent)),
      m_gameKey(std::move(gameSecretKey)),
      m_stateDir(std::move(stateDir)) {}

void StandInStats::RecordLogin(int32_t profileId, const uint8_t proof[16]) {
  std::lock_guard<std::mutex> g(m_lock);
  // Kept as lower-case hex, the form CheckIdentity compares. A new login replaces the profile's
  // earlier proof, which is then no longer accepted.
  m_proofs[profileId] = SxHex(proof, 16);
}

void StandInStats::RecordTicket(const std::string& ticket, int32_t profileId) {
  std::lock_guard<std::mutex> g(m_lock);
  // Emptied before the new ticket is added, so the one being recorded is always kept.
  if (m_tickets.size() > 10000) m_tickets.clear();  // tickets of long-gone logins
  m_tickets[ticket] = profileId;
}

// Records do not change here; they take the nick when CreateRecord or Rate next writes them.
void StandInStats::SetNick(int32_t profileId, const std::string& nick) {
  std::lock_guard<std::mutex> g(m_lock);
  m_nicks[profileId] = nick;
}

int StandInStats::ReportsAccepted() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_reportsAccepted;
}

// Looks up with find, so asking adds no rows. A missing table, record or column reads as 0, like a
// stored zero.
int64_t StandInStats::Value(int32_t profileId, const std::string& column) const {
  std::lock_guard<std::mutex> g(m_lock);
  const auto t = m_tables.find("PlayerStats_v1");
  if (t == m_tables.end()) return 0;
  const auto r = t->second.find(profileId);
  if (r == t->second.end()) return 0;
  const auto v = r->second.values.find(column);
  return v == r->second.values.end() ? 0 : v->second;
}

// The certificate must carry this service's signature over its fields, and
// the proof must be the one issued with it.
bool StandInStats::CheckIdentity(const SxNode& op, int32_t* profileId) const {
  const SxNode* c = op.Child("certificate");
  if (!c) return false;
  // The order is part of the signed data and must not change. Positions 5 and 6, the profile id
  // and expiry time, are also used by number below.
  static const char* kInts[7] = {"length", "version", "partnercode", "namespaceid", "userid", "profileid", "expiretime"};
  std::vector<uint8_t> signedBytes;
  int64_t ints[7];
  for (int i = 0; i < 7; ++i) {
    if (!SxInt(c->ChildText(kInts[i]), INT32_MIN, INT32_MAX, &ints[i])) return false;
    // Each number is signed as four bytes, low byte first: 258 gives 02 01 00 00. Going through an
    // unsigned type gives negative values their two's complement bytes.
    for (int b = 0; b < 4; ++b) signedBytes.push_back(static_cast<uint8_t>(static_cast<uint64_t>(ints[i]) >> (8 * b)));
  }
  // The texts are signed without length or terminator.
  for (const char* s : {"profilenick", "uniquenick", "cdkeyhash"}) {
    const std::string* t = c->ChildText(s);
    if (!t || t->size() > 64) return false;
    signedBytes.insert(signedBytes.end(), t->begin(), t->end());
  }
  std::vector<uint8_t> n, e, data, sig;
  const std::string* tn = c->ChildText("peerkeymodulus");
  const std::string* te = c->ChildText("peerkeyexponent");
  const std::string* td = c->ChildText("serverdata");
  const std::string* ts = c->ChildText("signature");
  if (!tn || !te || !td || !ts || !SxUnhex(*tn, 128, &n) || !SxUnhex(*te, 128, &e) || !SxUnhex(*td, 128, &data) ||
      data.size() != 128 || !SxUnhex(*ts, 128, &sig) || sig.size() != 128)
    return false;
  // The signature covers the decoded bytes of these fields, not their hexadecimal text.
  signedBytes.insert(signedBytes.end(), n.begin(), n.end());
  signedBytes.insert(signedBytes.end(), e.begin(), e.end());
  signedBytes.insert(signedBytes.end(), data.begin(), data.end());
  uint8_t digest[16];
  pl::Md5(signedBytes.data(), signedBytes.size(), digest);
  std::vector<uint8_t> em;
  // Opens the signature with the service's own public key. The peer key inside the certificate is
  // only part of the signed data.
  if (!pl::BigModPow(sig, m_keyE, m_keyN, &em)) return false;
  // The block begins with a zero byte, which a big number may lose, so it is padded back to full
  // length before the comparison.
  if (em.size() < 128) em.insert(em.begin(), 128 - em.size(), 0);
  // PKCS #1 v1.5 block type 1 around the DigestInfo of an MD5 digest.
  static const uint8_t kInfo[] = {0x30, 0x20, 0x30, 0x0c, 0x06, 0x08, 0x2a, 0x86, 0x48,
                                  0x86, 0xf7, 0x0d, 0x02, 0x05, 0x05, 0x00, 0x04, 0x10};
  // Layout for 128 bytes: 00 01, then FF up to byte 92, 00 at byte 93, the 18 bytes of kInfo from
  // 94 and the digest from 112. The 34 below is 18 + 16.
  std::vector<uint8_t> want(128, 0xFF);
  want[0] = 0;
  want[1] = 1;
  want[128 - 35] = 0;
  std::memcpy(&want[128 - 34], kInfo, sizeof(kInfo));
  std::memcpy(&want[128 - 16], digest, 16);
  // The whole block is compared instead of being parsed, so a wrong byte anywhere in it fails.
  if (em != want) return false;
  if (ints[6] <= static_cast<int64_t>(pl::UnixTime())) return false;  // expired
  const std::string* proof = op.ChildText("proof");
  // Taken only for the lookup, after the costly arithmetic. Callers lock m_lock themselves once
  // this has returned.
  std::lock_guard<std::mutex> g(m_lock);
  const auto p = m_proofs.find(static_cast<int32_t>(ints[5]));
  if (!proof || p == m_proofs.end() || p->second != *proof) return false;
  *profileId = static_cast<int32_t>(ints[5]);
  return true;
}

std::string StandInStats::Competition(const std::string& body) {
  std::string xml = body, report;
  bool dime = false;
  // Tells a DIME body from plain XML by its first byte: '<' is 0x3C and masks to 0x38, not 0x08.
  if (!body.empty() && (static_cast<uint8_t>(body[0]) & 0xF8) == 0x08) {
    std::vector<std::pair<std::string, std::string>> records;
    if (!SxParseDime(body, &records) || records.empty()) return {};
    xml = records[0].second;
    // The request itself is the first record, and the report is found by its id. If several carry
    // that id, the last one counts.
    for (size_t i = 1; i < records.size(); ++i)
      if (records[i].first == "report") report = records[i].second;
    dime = true;
  }
  SxNode root;
  if (!SxParse(xml, &root)) return {};
  const SxNode* op = SxOperation(root);
  if (!op) return {};
  if (op->name == "CreateSession") return CreateSession(*op);
  if (op->name == "SetReportIntention") return SetReportIntention(*op);
  // A report is binary and can come only in a DIME record, so a plain XML SubmitReport gets the
  // empty answer. A DIME message without the record passes an empty report, which cannot be
  // parsed.
  if (op->name == "SubmitReport" && dime) return SubmitReport(*op, report);
  return {};
}

std::string StandInStats::CreateSession(const SxNode& op) {
  auto answer = [](int result, const std::string& rest) {
    return SxEnvelope(kSxCompNs, "CreateSession", "<CreateSessionResult><result>" + std::to_string(result) +
                                                      "</result>" + rest + "</CreateSessionResult>");
  };
  int32_t profile = 0;
  if (!CheckIdentity(op, &profile)) return answer(1, "");
  const std::string csid = SxGuid(), ccid = SxGuid();
  std::lock_guard<std::mutex> g(m_lock);
  // One session goes for each one added past this point, so there are at most 1001.
  if (m_sessions.size() > 1000) m_sessions.erase(m_sessions.begin());
  Session& s = m_sessions[csid];
  s.host = profile;
  // The host has a connection from the start, but must still call SetReportIntention before
  // SubmitReport will take its report.
  s.connections[ccid].profileId = profile;
  return answer(0, "<csid>" + csid + "</csid><ccid>" + ccid + "</ccid>");
}

std::string StandInStats::SetReportIntention(const SxNode& op) {
  auto answer = [](int result, const std::string& ccid) {
    return SxEnvelope(kSxCompNs, "SetReportIntention",
                      "<SetReportIntentionResult><result>" + std::to_string(result) + "</result><ccid>" + ccid +
                          "</ccid></SetReportIntentionResult>");
  };
  int32_t profile = 0;
  if (!CheckIdentity(op, &profile)) return answer(1, "");
  const std::string* csid = op.ChildText("csid");
  const std::string* ccid = op.ChildText("ccid");
  int64_t authoritative = 0;
  // Result 2 stands for a missing or unreadable field, 1 for a refused identity, session or
  // connection.
  if (!csid || !SxInt(op.ChildText("authoritative"), 0, 1, &authoritative)) return answer(2, "");
  std::lock_guard<std::mutex> g(m_lock);
  const auto s = m_sessions.find(*csid);
  if (s == m_sessions.end()) return answer(1, "");
  // The client may leave out its connection id. Ids come from SxGuid, so an empty one matches
  // nothing and leads to the search by profile below.
  std::string id = ccid ? *ccid : "";
  auto c = s->second.connections.find(id);
  if (c != s->second.connections.end() && c->second.profileId != profile) return answer(1, "");  // someone else's
  if (c == s->second.connections.end()) {
    // One connection per profile in a session: a repeated intention keeps it.
    for (auto it = s->second.connections.begin(); it != s->second.connections.end(); ++it)
      if (it->second.profileId == profile) c = it;
    if (c == s->second.connections.end()) {
      if (s->second.connections.size() >= 64) return answer(1, "");
      c = s->second.connections.emplace(SxGuid(), Connection()).first;
      c->second.profileId = profile;
    }
  }
  c->second.intention = true;
  // Only the session's host may report with authority.
  c->second.authoritative = authoritative == 1 && profile == s->second.host;
  // Returns the id in force, which may differ from the one the client sent.
  return answer(0, c->first);
}

std::string StandInStats::SubmitReport(const SxNode& op, const std::string& bytes) {
  auto answer = [](int result) {
    return SxEnvelope(kSxCompNs, "SubmitReport",
                      "<SubmitReportResult><result>" + std::to_string(result) + "</result></SubmitReportResult>");
  };
  int32_t profile = 0;
  if (!CheckIdentity(op, &profile)) return answer(1);
  const std::string* csid = op.ChildText("csid");
  const std::string* ccid = op.ChildText("ccid");
  if (!csid || !ccid) return answer(1);
  StandInReport report;
  // Parsed and hashed before the lock is taken, but judged only after the session and connection
  // checks, so a caller without a valid connection gets 1 whatever its report holds.
  const bool readable =
      ParseCompetitionReport(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &report);
  std::lock_guard<std::mutex> g(m_lock);
  const auto s = m_sessions.find(*csid);
  if (s == m_sessions.end()) return answer(1);
  const auto c = s->second.connections.find(*ccid);
  if (c == s->second.connections.end() || c->second.profileId != profile || !c->second.intention ||
      c->second.reported)
    return answer(1);
  if (!readable) return answer(2);
  // Every rider in the roster must hold a connection of this session.
  for (const StandInReportPlayer& p : report.players)
    if (!s->second.connections.count(p.connectionId)) return answer(2);
  // Set only once the report has been accepted, so a client answered with 2 can send again, while
  // a second report after success gets 1.
  c->second.reported = true;
  ++m_reportsAccepted;
  // Both the report and the connection must claim authority, and a session is rated once. Other
  // accepted reports are only counted.
  if (report.authoritative && c->second.authoritative && !s->second.rated) {
    s->second.rated = true;
    Rate(report, s->second);
    Save();
  }
  return answer(0);
}

// Rates a race as a set of duels, each rider against each other one, and books the sum. The caller
// holds m_lock and has checked the roster against the session.
void StandInStats::Rate(const StandInReport& report, const Session& session) {
  const size_t n = report.players.size();
  // A lone rider has no opponent, and the division by n - 1 below would be by zero.
  if (n < 2) return;
  std::string column;
  std::vector<int> places(n);
  std::vector<int32_t> profiles(n);
  for (size_t i = 0; i < n; ++i) {
    const StandInReportPlayer& p = report.players[i];
    // at() finds its entry because SubmitReport refuses a roster with an unknown connection.
    profiles[i] = session.connections.at(p.connectionId).profileId;
    // The place in the roster stands unless a usable key 3 says otherwise.
    places[i] = static_cast<int>(i) + 1;
    for (const StandInReportKey& k : p.keys) {
      // The first integer key with value 1 whose id names a leaderboard, over all riders in turn,
      // decides the column for the whole race.
      if (k.type == 0 && k.integer == 1 && column.empty()) column = SxLeaderboardColumn(k.id);
      if (k.id == 3 && k.type == 3) {
        // Text that is no number gives 0, falls outside the range and leaves the roster place.
        const int64_t v = std::atoll(k.text.c_str());
        if (v >= 1 && v <= 64) places[i] = static_cast<int>(v);
      }
    }
    if (p.result == 3) places[i] = static_cast<int>(n) + 1;  // disconnected: last
  }
  if (column.empty()) return;
  auto& table = m_tables["PlayerStats_v1"];
  // Old ratings are all collected before any is written; otherwise later riders would be measured
  // against changed values.
  std::vector<double> before(n);
  for (size_t i = 0; i < n; ++i) {
    Record& r = table[profiles[i]];
    if (!r.recordId) r.recordId = m_nextRecordId++;
    r.nick = m_nicks.count(profiles[i]) ? m_nicks[profiles[i]] : std::string();
    const auto v = r.values.find(column);
    // A stored 0 counts as not yet rated, just like a missing column.
    before[i] = v == r.values.end() || v->second == 0 ? kInitialRating : static_cast<double>(v->second);
  }
  for (size_t i = 0; i < n; ++i) {
    double sum = 0;
    for (size_t j = 0; j < n; ++j) {
      if (i == j) continue;
      const double result = places[i] < places[j] ? 1.0 : places[i] == places[j] ? 0.5 : 0.0;
      // The Elo expectation: equal ratings give 0.5, and a rider 400 points behind gets 1 / 11,
      // about 0.09.
      const double expected = 1.0 / (1.0 + std::pow(10.0, (before[j] - before[i]) / 400.0));
      sum += result - expected;
    }
    // Dividing by the number of opponents keeps the change within kRatingK whatever the field's
    // size. With three riders rated equal, the winner's sum is 0.5 + 0.5 = 1, halved to 0.5, so he
    // gains kRatingK / 2; the second keeps his rating and the third loses as much.
    const double after = before[i] + kRatingK * sum / static_cast<double>(n - 1);
    Record& r = table[profiles[i]];
    r.values[column] = std::max<int64_t>(kRatingFloor, std::llround(after));
    r.values["NUM_GAMES_PLAYED"] += 1;
  }
  // This table's single record belongs to owner 0, the same owner CreateRecord uses for it.
  Record& game = m_tables["GameStats_v1"][0];
  if (!game.recordId) game.recordId = m_nextRecordId++;
  game.values["GAMES_PLAYED"] += 1;
}

std::string StandInStats::Storage(const std::string& body) {
  SxNode root;
  if (!SxParse(body, &root)) return {};
  const SxNode* op = SxOperation(root);
  // Also keeps the name to one of three known words before refuse writes it into the answer
  // unescaped.
  if (!op || (op->name != "CreateRecord" && op->name != "SearchForRecords" && op->name != "GetRecordCount"))
    return {};
  auto refuse = [&](const char* word) {
    return SxEnvelope(kSxStorageNs, op->name, "<" + op->name + "Result>" + word + "</" + op->name + "Result>");
  };
  const std::string* key = op->ChildText("secretKey");
  const std::string* ticket = op->ChildText("loginTicket");
  const std::string* table = op->ChildText("tableid");
  if (!key || *key != m_gameKey) return refuse("SecretKeyInvalid");
  int32_t profile = 0;
  {
    // The block ends the lock before the calls below, which take m_lock again and would otherwise
    // block on it.
    std::lock_guard<std::mutex> g(m_lock);
    const auto t = ticket ? m_tickets.find(*ticket) : m_tickets.end();
    if (t == m_tickets.end()) return refuse("LoginTicketInvalid");
    profile = t->second;
  }
  // Count, Search and CreateRecord rely on this test: they use the table name without a null check
  // and index m_tables with it, which would add an entry for an unknown name.
  if (!table || std::find_if(std::begin(kSxTables), std::end(kSxTables),
                             [&](const char* n) { return *table == n; }) == std::end(kSxTables))
    return refuse("TableNotFound");
  if (op->name == "CreateRecord") return CreateRecord(*op, profile);
  if (op->name == "GetRecordCount") return Count(*op);
  return Search(*op);
}

namespace {

// "NOT (<column> = <integer>)" or nothing.
bool SxReadFilter(const std::string* text, std::string* column, int64_t* value) {
  // An empty column with a true result means that no filter was given.
  column->clear();
  if (!text || text->empty()) return true;
  char name[64];
  long long v = 0;
  char close = 0, extra = 0;
  // Exactly three items must be read. "NOT (STAT_VELOX_ELO = 0)" gives three, while anything after
  // the bracket fills extra and makes four. The width 63 leaves room for the terminator in name.
  if (text->size() > 100 ||
      std::sscanf(text->c_str(), "NOT (%63[A-Za-z0-9_] = %lld%c%c", name, &v, &close, &extra) != 3 || close != ')')
    return false;
  *column = name;
  *value = v;
  return SxColumnKnown(*column);
}

}  // namespace

std::string StandInStats::Count(const SxNode& op) {
  std::string column;
  int64_t value = 0;
  if (!SxReadFilter(op.ChildText("filter"), &column, &value))
    return SxEnvelope(kSxStorageNs, "GetRecordCount", "<GetRecordCountResult>FilterInvalid</GetRecordCountResult>");
  std::lock_guard<std::mutex> g(m_lock);
  int32_t count = 0;
  for (const auto& r : m_tables[*op.ChildText("tableid")]) {
    const auto v = r.second.values.find(column);
    // A missing column counts as 0, so a filter against 0 also leaves out records that never had
    // the column.
    if (column.empty() || (v == r.second.values.end() ? 0 : v->second) != value) ++count;
  }
  return SxEnvelope(kSxStorageNs, "GetRecordCount",
                    "<GetRecordCountResult>Success</GetRecordCountResult><count>" + std::to_string(count) + "</count>");
}

std::string StandInStats::Search(const SxNode& op) {
  auto refuse = [](const char* word) {
    return SxEnvelope(kSxStorageNs, "SearchForRecords",
                      std::string("<SearchForRecordsResult>") + word + "</SearchForRecordsResult>");
  };
  std::string filterColumn;
  int64_t filterValue = 0;
  if (!SxReadFilter(op.ChildText("filter"), &filterColumn, &filterValue)) return refuse("FilterInvalid");
  std::string sortColumn;
  bool descending = false;
  if (const std::string* sort = op.ChildText("sort"); sort && !sort->empty()) {
    // The direction is required: "STAT_VELOX_ELO desc" passes, but without a space dir is empty
    // and the sort is refused.
    const size_t sp = sort->find(' ');
    const std::string dir = sp == std::string::npos ? "" : sort->substr(sp + 1);
    sortColumn = sort->substr(0, sp);
    if ((dir != "asc" && dir != "desc") || !SxColumnKnown(sortColumn)) return refuse("SortInvalid");
    descending = dir == "desc";
  }
  int64_t target = 0;
  bool hasTarget = false;
  if (const std::string* tf = op.ChildText("targetfilter"); tf && !tf->empty()) {
    long long v = 0;
    char extra = 0;
    // One item means the number was the end of the text; a second would be a trailing character.
    if (tf->size() > 40 || std::sscanf(tf->c_str(), "ownerid = %lld%c", &v, &extra) != 1)
      return refuse("TargetFilterInvalid");
    target = v;
    hasTarget = true;
  }
  int64_t offset = 0, max = 0, surrounding = 0;
  if (!SxInt(op.ChildText("offset"), 0, INT32_MAX, &offset) || !SxInt(op.ChildText("max"), 1, INT32_MAX, &max) ||
      !SxInt(op.ChildText("surrounding"), 0, INT32_MAX, &surrounding))
    return {};
  // Larger requests are cut to 1000 rows, not refused.
  max = std::min<int64_t>(max, 1000);
  std::vector<int64_t> owners;
  if (const SxNode* ids = op.Child("ownerids"))
    for (const SxNode& i : ids->children) {
      int64_t v = 0;
      if (i.name != "int" || !SxInt(&i.text, INT32_MIN, INT32_MAX, &v)) return {};
      owners.push_back(v);
    }
  std::vector<std::string> fields;
  if (const SxNode* f = op.Child("fields"))
    for (const SxNode& s : f->children) {
      if (s.name != "string" || !SxColumnKnown(s.text)) return refuse("FieldNotFound");
      fields.push_back(s.text);
    }
  if (fields.empty()) return refuse("FieldNotFound");

  // Held to the end, because rows points at records inside the table.
  std::lock_guard<std::mutex> g(m_lock);
  const auto& table = m_tables[*op.ChildText("tableid")];
  auto valueOf = [](const Record& r, const std::string& c) {
    const auto v = r.values.find(c);
    return v == r.values.end() ? int64_t(0) : v->second;
  };
  std::vector<std::pair<int32_t, const Record*>> rows;
  for (const auto& r : table)
    if (filterColumn.empty() || valueOf(r.second, filterColumn) != filterValue) rows.emplace_back(r.first, &r.second);
  // Stable, so equal values keep the table's order. Without a sort column the comparison is always
  // false and the order stays as it is.
  std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
    if (sortColumn.empty()) return false;
    const int64_t va = valueOf(*a.second, sortColumn), vb = valueOf(*b.second, sortColumn);
    return descending ? va > vb : va < vb;
  });
  std::vector<size_t> picked;
  // With owner ids given, offset and target are not used. The rows keep their sorted order, and
  // "row" still shows the position among all of them.
  if (!owners.empty()) {
    for (size_t i = 0; i < rows.size() && picked.size() < static_cast<size_t>(max); ++i)
      if (std::find(owners.begin(), owners.end(), rows[i].first) != owners.end()) picked.push_back(i);
  } else {
    size_t first = static_cast<size_t>(offset);
    if (hasTarget) {
      size_t at = rows.size();
      for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].first == target) at = i;
      // A target at index 10 with surrounding 3 starts at 7. One at index 2 starts at 0, the
      // minimum keeping the unsigned subtraction from wrapping. An absent target gives a
      // successful answer without rows.
      first = at == rows.size() ? rows.size() : at - std::min<size_t>(at, static_cast<size_t>(surrounding));
    }
    for (size_t i = first; i < rows.size() && picked.size() < static_cast<size_t>(max); ++i) picked.push_back(i);
  }
  std::string values;
  for (size_t i : picked) {
    values += "<ArrayOfRecordValue>";
    for (const std::string& f : fields) {
      // The nick is the one column answered as text, and the only value here that needs escaping.
      if (f == "STAT_NICK") {
        values += "<RecordValue><asciiStringValue><value>" + XmlEscape(rows[i].second->nick) +
                  "</value></asciiStringValue></RecordValue>";
        continue;
      }
      // "row" counts from 1 in the filtered and sorted list. It and "ownerid" are worked out here,
      // not read from the record.
      const int64_t v = f == "row" ? static_cast<int64_t>(i + 1) : f == "ownerid" ? rows[i].first : valueOf(*rows[i].second, f);
      values += "<RecordValue><intValue><value>" + std::to_string(v) + "</value></intValue></RecordValue>";
    }
    values += "</ArrayOfRecordValue>";
  }
  return SxEnvelope(kSxStorageNs, "SearchForRecords",
                    "<SearchForRecordsResult>Success</SearchForRecordsResult><values>" + values + "</values>");
}

std::string StandInStats::CreateRecord(const SxNode& op, int32_t profileId) {
  auto answer = [](const std::string& word, const std::string& rest) {
    return SxEnvelope(kSxStorageNs, "CreateRecord", "<CreateRecordResult>" + word + "</CreateRecordResult>" + rest);
  };
  const std::string& tableName = *op.ChildText("tableid");
  Record record;
  if (const SxNode* values = op.Child("values"))
    for (const SxNode& f : values->children) {
      const std::string* name = f.ChildText("name");
      const SxNode* value = f.Child("value");
      // The value element must hold exactly one child, whose name gives the type.
      if (f.name != "RecordField" || !name || !value || value->children.size() != 1) return {};
      // These three known columns cannot be set by a client: the first two are derived in Search
      // and the nick comes from SetNick.
      if (!SxColumnKnown(*name) || *name == "row" || *name == "ownerid" || *name == "STAT_NICK")
        return answer("FieldNotFound", "");
      const SxNode& typed = value->children.front();
      int64_t v = 0;
      if ((typed.name != "intValue" && typed.name != "int64Value" && typed.name != "shortValue" &&
           typed.name != "byteValue") ||
          !SxInt(typed.ChildText("value"), INT64_MIN, INT64_MAX, &v))
        return answer("FieldTypeInvalid", "");
      // Goes into a local record, so a refusal further on leaves the tables untouched. A name
      // given twice keeps its last value.
      record.values[*name] = v;
    }
  std::lock_guard<std::mutex> g(m_lock);
  auto& table = m_tables[tableName];
  // A player owns one statistics record; the other tables hold one each.
  const int32_t owner = tableName == "PlayerStats_v1" ? profileId : 0;
  // An existing record is never overwritten by this call.
  if (table.count(owner)) return answer("RecordLimitReached", "");
  record.recordId = m_nextRecordId++;
  record.nick = m_nicks.count(owner) ? m_nicks[owner] : std::string();
  const int32_t id = record.recordId;
  table[owner] = std::move(record);
  Save();
  return answer("Success", "<recordid>" + std::to_string(id) + "</recordid>");
}

// tables.txt: one line per record: table, owner, record id, nick ("-" when
// none), then column=value pairs. Nicks and columns hold no white space.
bool StandInStats::Save() const {
  if (m_stateDir.empty()) return true;  // kept in memory only
  std::string text;
  for (const auto& t : m_tables)
    for (const auto& r : t.second) {
      // The "-" keeps four leading fields on each line, since Load splits at white space and would
      // take the first pair for the nick. A line reads like "PlayerStats_v1 42 7 Rider
      // NUM_GAMES_PLAYED=3".
      text += t.first + " " + std::to_string(r.first) + " " + std::to_string(r.second.recordId) + " " +
              (r.second.nick.empty() ? "-" : r.second.nick);
      for (const auto& v : r.second.values) text += " " + v.first + "=" + std::to_string(v.second);
      text += "\n";
    }
  return pl::ReplaceFile((m_stateDir + "/tables.txt").c_str(), text.data(), text.size(), true);
}

bool StandInStats::Load() {
  if (m_stateDir.empty()) return true;
  FILE* f = pl::FileOpen((m_stateDir + "/tables.txt").c_str(), "rb");
  if (!f) return true;  // nothing rated yet
  std::string s;
  char buf[4096];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof(buf), f)) > 0 && s.size() < (16u << 20)) s.append(buf, got);
  pl::FileClose(f);
  std::istringstream in(s);
  std::string line;
  std::lock_guard<std::mutex> g(m_lock);
  while (std::getline(in, line)) {
    std::istringstream l(line);
    std::string table, nick, pair;
    int64_t owner = 0, id = 0;
    // Owner and id are read as 64-bit numbers and then checked, so values too large for 32 bits
    // are noticed. A bad line is skipped and the rest still loads.
    if (!(l >> table >> owner >> id >> nick) || owner < INT32_MIN || owner > INT32_MAX || id <= 0 || id > INT32_MAX ||
        std::find_if(std::begin(kSxTables), std::end(kSxTables), [&](const char* n) { return table == n; }) ==
            std::end(kSxTables))
      continue;
    Record r;
    r.recordId = static_cast<int32_t>(id);
    r.nick = nick == "-" ? "" : nick;
    while (l >> pair) {
      const size_t eq = pair.find('=');
      int64_t v = 0;
      const std::string value = eq == std::string::npos ? "" : pair.substr(eq + 1);
      // An unknown column or unreadable value costs only that pair; the record keeps its others.
      if (eq != std::string::npos && SxColumnKnown(pair.substr(0, eq)) && SxInt(&value, INT64_MIN, INT64_MAX, &v))
        r.values[pair.substr(0, eq)] = v;
    }
    // Keeps new record ids above those loaded, so none is given out twice.
    m_nextRecordId = std::max(m_nextRecordId, r.recordId + 1);
    // A later line for the same table and owner replaces the earlier one.
    m_tables[table][static_cast<int32_t>(owner)] = std::move(r);
  }
  return true;
}

}  // namespace standin
