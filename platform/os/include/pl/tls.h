// TLS on the serving side, for the project's stand-in online service (the
// game itself only connects, through pl/http.h): making a certificate
// authority and a server certificate for loopback names, and serving one
// TLS 1.2+ stream per accepted socket.
#pragma once
#include <cstddef>
#include <cstdint>
#include "pl/export.h"
#include "pl/net.h"

namespace pl {

// A self-signed authority (RSA 2048, SHA-256, ten years); the key file is
// owner-only.
PL_API bool TlsMakeAuthority(const char* certPath, const char* keyPath, const char* commonName);
// A server certificate signed by the authority for the subject alternative
// names given as "DNS:localhost,IP:127.0.0.1".
PL_API bool TlsMakeServerCertificate(const char* caCertPath, const char* caKeyPath, const char* altNames,
                                     const char* certPath, const char* keyPath);

struct TlsServer;
struct TlsStream;

PL_API TlsServer* TlsServerCreate(const char* certPath, const char* keyPath);
PL_API void TlsServerFree(TlsServer* server);
// The handshake on an accepted socket, waiting at most timeoutMs; null on
// failure (the socket stays the caller's).
PL_API TlsStream* TlsServerAccept(TlsServer* server, Socket s, uint32_t timeoutMs);
// Bytes read, 0 when the peer closed, -1 on an error or after timeoutMs.
PL_API int TlsRead(TlsStream* stream, void* buffer, size_t capacity, uint32_t timeoutMs);
PL_API bool TlsWriteAll(TlsStream* stream, const void* data, size_t length);
// Sends the close alert and frees the stream (the socket stays the caller's).
PL_API void TlsStreamFree(TlsStream* stream);

}  // namespace pl
