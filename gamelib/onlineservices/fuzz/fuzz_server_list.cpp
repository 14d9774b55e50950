// The server-list parser and the pushed messages on arbitrary plain text:
// the harness writes the clear header and enciphers the input with the key
// the parser will derive, then feeds it in chunks whose size the first
// byte chooses.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gamelib/onlineservices/browser/ListProtocol.h"
#include "gamelib/onlineservices/browser/SapphireCipher.h"
#include "gamelib/onlineservices/browser/ServerBrowser.h"

namespace {
void FsEvent(OnlineSvc::ServerBrowser*, int, const OnlineSvc::SBServerPtr& s, void*) {
  if (s) OnlineSvc::ServerGetIntValue(s.get(), "numplayers", 0);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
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
  return 0;
}
