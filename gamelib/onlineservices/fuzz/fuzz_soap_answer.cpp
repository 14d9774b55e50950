// The SOAP answer reader and the login answer parser on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "gamelib/onlineservices/auth/AuthService.h"
#include "gamelib/onlineservices/http/SoapAnswer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int result = 0;
  std::unique_ptr<OnlineSvc::SoapAnswer> a(
      OnlineSvc::SoapAnswer::Parse(reinterpret_cast<const char*>(data), size, &result));
  if (!a) return 0;
  OnlineSvc::AuthLoginResult out;
  OnlineSvc::AuthReadLoginAnswer(a.get(), &out);
  a->MoveToStart();
  while (a->MoveToNext("row")) {
    std::string s;
    a->ReadString("v", &s, 64);
    uint8_t b[16];
    size_t n;
    a->ReadHex("h", b, sizeof(b), &n);
    a->ReadLargeInt("n", b, sizeof(b), &n);
  }
  return 0;
}
