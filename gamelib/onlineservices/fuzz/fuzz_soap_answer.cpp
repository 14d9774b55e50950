// The SOAP answer reader and the answer parsers of the login, competition
// and storage services on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "gamelib/onlineservices/auth/AuthService.h"
#include "gamelib/onlineservices/competition/CompService.h"
#include "gamelib/onlineservices/storage/StorageService.h"
#include "gamelib/onlineservices/http/SoapAnswer.h"

// Parses the input once and, if that gives an answer, hands the same answer to each service's
// parser in turn; input that does not parse ends the run early. The readers share one cursor
// inside the answer, so the closing loop rewinds it first and then tries the string, hex and
// large-integer readers on every "row".
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int result = 0;
  std::unique_ptr<OnlineSvc::SoapAnswer> a(
      OnlineSvc::SoapAnswer::Parse(reinterpret_cast<const char*>(data), size, &result));
  if (!a) return 0;
  OnlineSvc::AuthLoginResult out;
  OnlineSvc::AuthReadLoginAnswer(a.get(), &out);
  // Built on the first input that parses and kept for later ones.
  static OnlineSvc::CompInterface* comp = [] {
    OnlineSvc::CompInterface* c = nullptr;
    OnlineSvc::CompInitialize(1, &c);
    return c;
  }();
  for (int kind = 0; kind < 3; ++kind) OnlineSvc::CompReadAnswer(kind, a.get(), comp);
  static const std::vector<std::string> names = {"a", "b", "STAT_NICK"};
  OnlineSvc::StorageCreateOutput create;
  OnlineSvc::StorageSearchOutput search;
  OnlineSvc::StorageCountOutput count;
  for (int kind : {0, 3, 9}) OnlineSvc::StorageReadAnswer(kind, a.get(), names, &create, &search, &count);
  a->MoveToStart();
  while (a->MoveToNext("row")) {
    std::string s;
    a->ReadString("v", &s, 64);
    uint8_t b[16];
    size_t n;
    // With 16 bytes of room, a text of more than 32 digits is refused.
    a->ReadHex("h", b, sizeof(b), &n);
    a->ReadLargeInt("n", b, sizeof(b), &n);
  }
  return 0;
}
