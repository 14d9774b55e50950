// The server-list parser and the pushed messages on arbitrary plain text:
// the harness writes the clear header and enciphers the input with the key
// the parser will derive, then feeds it in chunks whose size the first
// byte chooses.
//
// Seeds (ORV_FUZZ_SEEDS): list bodies in the list server's layout (the
// requester's address, the default port, the requested keys, two hosts,
// one with its private address, the end marker), alone and followed by
// pushed messages (a changed host, a keep-alive, a removed host), fed
// whole and in small chunks.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "gamelib/onlineservices/browser/ListProtocol.h"
#include "gamelib/onlineservices/browser/SapphireCipher.h"
#include "gamelib/onlineservices/browser/ServerBrowser.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"

namespace {
int g_servers = 0;  // events that named a server, for the seed writer's check

void FsEvent(OnlineSvc::ServerBrowser*, int, const OnlineSvc::SBServerPtr& s, void*) {
  if (!s) return;
  ++g_servers;
  OnlineSvc::ServerGetIntValue(s.get(), "numplayers", 0);
}

void Feed(const uint8_t* data, size_t size) {
  if (size < 1) return;
  const uint8_t challenge[8] = {'!', '#', '%', '\'', ')', '+', '-', '/'};
  const char* key = "Hq7Vd2";
  const uint8_t random[4] = {1, 2, 3, 4};
  std::vector<uint8_t> stream = {2 ^ OnlineSvc::kListHeaderBlockMask, 0, 0x80, 4 ^ OnlineSvc::kListHeaderRandomMask,
                                 1, 2, 3, 4};
  uint8_t k[8];
  OnlineSvc::ListMakeCipherKey(k, challenge, random, 4, key, 6);
  OnlineSvc::SapphireCipher c;
  c.Init(k, 8);
  std::vector<uint8_t> body(data + 1, data + size);
  c.EncryptInPlace(body.data(), body.size());
  stream.insert(stream.end(), body.begin(), body.end());
  OnlineSvc::ServerBrowser* b = OnlineSvc::BrowserNewDetachedForTests(key, challenge, FsEvent, nullptr);
  const size_t chunk = data[0] ? data[0] : stream.size();
  for (size_t at = 0; at < stream.size(); at += chunk) {
    const size_t n = chunk < stream.size() - at ? chunk : stream.size() - at;
    if (OnlineSvc::BrowserFeedForTests(b, stream.data() + at, n) != OnlineSvc::kSbNoError) break;
  }
  OnlineSvc::BrowserFree(b);
}

void Put(std::vector<uint8_t>& b, std::initializer_list<uint8_t> bytes) { b.insert(b.end(), bytes); }
void PutString(std::vector<uint8_t>& b, const std::string& s) {
  b.insert(b.end(), s.begin(), s.end());
  b.push_back(0);
}

// One host's record: flags, public address and port (network order), the
// private ones when flagged, then the keys' values (each behind 0xFF in the
// list, inline in a push).
void PutHost(std::vector<uint8_t>& b, uint8_t lastOctet, bool withPrivate, bool inlineValues,
             const std::vector<std::string>& values) {
  uint8_t flags = OnlineSvc::kSbHasKeys | OnlineSvc::kSbNonStandardPort | OnlineSvc::kSbDirectlyQueryable;
  if (withPrivate) flags |= OnlineSvc::kSbPrivateAddress | OnlineSvc::kSbNonStandardPrivatePort;
  Put(b, {flags, 127, 0, 0, lastOctet, 0x19, 0x64});
  if (withPrivate) Put(b, {192, 168, 1, lastOctet, 0x19, 0x65});
  for (const std::string& v : values) {
    if (!inlineValues) b.push_back(0xFF);
    PutString(b, v);
  }
}

std::vector<uint8_t> ListBody() {
  std::vector<uint8_t> b = {127, 0, 0, 1, 0x19, 0x64};  // the requester, the default port
  const std::vector<std::string> keys = {"hostname", "numplayers", "maxplayers", "mapname"};
  b.push_back(static_cast<uint8_t>(keys.size()));
  for (const std::string& k : keys) {
    b.push_back(0);
    PutString(b, k);
  }
  b.push_back(0);  // no popular values
  PutHost(b, 2, false, false, {"Sunday ride", "1", "12", "testring"});
  PutHost(b, 3, true, false, {"Night race", "4", "8", "valley"});
  Put(b, {0, 0xFF, 0xFF, 0xFF, 0xFF});
  return b;
}

void Keep(const char* dir, const char* name, uint8_t chunk, const std::vector<uint8_t>& body, int servers) {
  std::vector<uint8_t> bytes = {chunk};
  bytes.insert(bytes.end(), body.begin(), body.end());
  g_servers = 0;
  Feed(bytes.data(), bytes.size());
  if (g_servers < servers) {
    std::fprintf(stderr, "seed %s: %d of %d hosts came through\n", name, g_servers, servers);
    std::exit(1);
  }
  fuzzseeds::Write(dir, name, bytes);
}

void WriteSeeds(const char* dir) {
  Keep(dir, "list_whole", 0, ListBody(), 2);
  std::vector<uint8_t> pushed = ListBody();
  std::vector<uint8_t> server = {0, 0, OnlineSvc::kListPushServer};
  PutHost(server, 2, false, true, {"Sunday ride", "2", "12", "testring"});
  server[1] = static_cast<uint8_t>(server.size());
  pushed.insert(pushed.end(), server.begin(), server.end());
  Put(pushed, {0, 3, OnlineSvc::kListPushKeepAlive});
  Put(pushed, {0, 9, OnlineSvc::kListPushRemoved, 127, 0, 0, 3, 0x19, 0x64});
  Keep(dir, "list_and_pushes_in_chunks", 7, pushed, 3);
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Feed(data, size);
  return 0;
}
