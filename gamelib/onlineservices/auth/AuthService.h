// The authentication web service: "LoginProfile" asks for a login
// certificate over HTTPS, the password encrypted under the service's RSA
// key. The answer is read into the certificate and the private data, whose
// signature is checked before anything is handed on.
#pragma once
#include <cstdint>
#include <string>

#include "gamelib/onlineservices/auth/AuthCertificate.h"

namespace OnlineSvc {

enum AuthResultCode : int32_t {
  kAuthSuccess = 0,
  kAuthServiceRefused = 7,
  kAuthHttpFailed = 100,
  kAuthBadAnswer = 101,
  kAuthBadSignature = 102,
  kAuthCannotStart = 104,
  kAuthArgumentTooLong = 105,
  kAuthServiceUnavailable = 106,
};

struct AuthLoginResult {
  int32_t result = 0;
  int32_t responseCode = 0;
  int32_t httpResult = 0;  // the HTTP engine's code behind 100
  AuthCertificate certificate;
  AuthPrivateData privateData;
};

using AuthLoginCallback = void (*)(int32_t localId, const AuthLoginResult* result, void* user);

// The endpoint, from the online settings: "https://<game name>.<auth
// domain>/AuthService/AuthService.asmx" (at most 127 characters).
bool AuthSetServiceUrl(const std::string& url);
std::string AuthServiceUrl();
std::string AuthBuildServiceUrl(const std::string& gameName, const std::string& domain);

// 0 when the request started; 104 to 106 when not (nothing is called).
int32_t authLoginProfile(int32_t partnerCode, int32_t namespaceId, const char* profileNick, const char* email,
                         const char* password, AuthLoginCallback callback, void* user);

// Reads a "LoginProfile" answer; for the request task and its tests.
int32_t AuthReadLoginAnswer(class SoapAnswer* answer, AuthLoginResult* out);

}  // namespace OnlineSvc
