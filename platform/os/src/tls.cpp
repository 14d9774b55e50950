// pl/tls.h over OpenSSL.
#include "pl/tls.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>

#include <string>

#include "pl/file.h"

namespace pl {

// Owns one reference to the context. SSL_new takes its own, so a stream from TlsServerAccept may
// outlive the TlsServer.
struct TlsServer {
  SSL_CTX* ctx = nullptr;
};

struct TlsStream {
  SSL* ssl = nullptr;
  int fd = -1;
};

namespace {

bool TlsWriteBio(BIO* bio, const char* path, bool ownerOnly) {
  char* data = nullptr;
  // The pointer refers to the BIO's own memory, so the file must be written before the BIO is
  // freed. An empty BIO counts as failure.
  const long n = BIO_get_mem_data(bio, &data);
  return n > 0 && ReplaceFile(path, data, static_cast<size_t>(n), ownerOnly);
}

bool TlsSaveKeyAndCert(EVP_PKEY* key, X509* cert, const char* certPath, const char* keyPath) {
  BIO* kb = BIO_new(BIO_s_mem());
  BIO* cb = BIO_new(BIO_s_mem());
  // Both PEM texts are built in memory before either file is touched. The key goes first, with
  // ownerOnly set, so a failed key write leaves the certificate file as it was.
  const bool ok = kb && cb && PEM_write_bio_PrivateKey(kb, key, nullptr, nullptr, 0, nullptr, nullptr) == 1 &&
                  PEM_write_bio_X509(cb, cert) == 1 && TlsWriteBio(kb, keyPath, true) &&
                  TlsWriteBio(cb, certPath, false);
  BIO_free(kb);
  BIO_free(cb);
  return ok;
}

bool TlsAddExt(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The context lets OpenSSL work out values that depend on the certificates. "hash", for one, is
  // computed from the subject's public key, so TlsNewCert must have set the key already.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  // X509_add_ext stores a copy, so the extension is freed here either way.
  const bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

// Gives an unsigned certificate with no issuer name. The caller sets the issuer, adds the
// extensions, signs it and frees it.
X509* TlsNewCert(EVP_PKEY* key, const char* cn, long days) {
  X509* cert = X509_new();
  if (!cert) return nullptr;
  unsigned char serial[16];
  RAND_bytes(serial, sizeof(serial));
  // A clear top bit keeps the serial number positive within its 16 bytes.
  serial[0] &= 0x7F;
  BIGNUM* bn = BN_bin2bn(serial, sizeof(serial), nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
  BN_free(bn);
  // Version numbers count from 0, so 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert, 2);
  // Starting an hour back lets a peer whose clock runs slightly behind accept a new certificate.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), days * 86400L);
  X509_set_pubkey(cert, key);
  X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
  return cert;
}

EVP_PKEY* TlsLoadKey(const char* path) {
  BIO* b = BIO_new_file(path, "r");
  EVP_PKEY* k = b ? PEM_read_bio_PrivateKey(b, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(b);
  return k;
}

X509* TlsLoadCert(const char* path) {
  BIO* b = BIO_new_file(path, "r");
  X509* c = b ? PEM_read_bio_X509(b, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(b);
  return c;
}

bool TlsWait(int fd, short events, uint32_t timeoutMs) {
  // poll also returns a positive count for an error or hang-up on the socket; the SSL call that
  // follows then reports it. A time-out above INT_MAX turns negative, which poll takes as no
  // limit.
  pollfd p{fd, events, 0};
  return poll(&p, 1, static_cast<int>(timeoutMs)) > 0;
}

}  // namespace

bool TlsMakeAuthority(const char* certPath, const char* keyPath, const char* commonName) {
  EVP_PKEY* key = EVP_RSA_gen(2048);
  X509* cert = key ? TlsNewCert(key, commonName, 3650) : nullptr;
  // The issuer is the certificate's own subject, which makes it self-signed. Signing comes after
  // every extension because the signature covers them, and X509_sign returns the signature's size,
  // hence the test for > 0. Any failed step skips the rest, and no file is written.
  bool ok = cert && X509_set_issuer_name(cert, X509_get_subject_name(cert)) == 1 &&
            TlsAddExt(cert, cert, NID_basic_constraints, "critical,CA:TRUE") &&
            TlsAddExt(cert, cert, NID_key_usage, "critical,keyCertSign,cRLSign") &&
            TlsAddExt(cert, cert, NID_subject_key_identifier, "hash") && X509_sign(cert, key, EVP_sha256()) > 0 &&
            TlsSaveKeyAndCert(key, cert, certPath, keyPath);
  X509_free(cert);
  EVP_PKEY_free(key);
  return ok;
}

bool TlsMakeServerCertificate(const char* caCertPath, const char* caKeyPath, const char* altNames,
                              const char* certPath, const char* keyPath) {
  X509* ca = TlsLoadCert(caCertPath);
  EVP_PKEY* caKey = TlsLoadKey(caKeyPath);
  // No key is generated unless both authority files loaded. A null here passes down through cert
  // to ok, and the free calls below accept null.
  EVP_PKEY* key = ca && caKey ? EVP_RSA_gen(2048) : nullptr;
  X509* cert = key ? TlsNewCert(key, "localhost", 825) : nullptr;
  // A verifier finds the authority by matching this issuer name to its subject, so the name is
  // taken from ca and the signature is made with caKey, not with the new key.
  bool ok = cert && X509_set_issuer_name(cert, X509_get_subject_name(ca)) == 1 &&
            TlsAddExt(cert, ca, NID_basic_constraints, "critical,CA:FALSE") &&
            TlsAddExt(cert, ca, NID_key_usage, "critical,digitalSignature,keyEncipherment") &&
            TlsAddExt(cert, ca, NID_ext_key_usage, "serverAuth") &&
            TlsAddExt(cert, ca, NID_subject_alt_name, altNames) && X509_sign(cert, caKey, EVP_sha256()) > 0 &&
            TlsSaveKeyAndCert(key, cert, certPath, keyPath);
  X509_free(cert);
  EVP_PKEY_free(key);
  EVP_PKEY_free(caKey);
  X509_free(ca);
  return ok;
}

TlsServer* TlsServerCreate(const char* certPath, const char* keyPath) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx) return nullptr;
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  // The last check refuses a key that does not belong to the certificate, so a mismatched pair
  // fails here and not at the first handshake.
  if (SSL_CTX_use_certificate_chain_file(ctx, certPath) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx, keyPath, SSL_FILETYPE_PEM) != 1 || SSL_CTX_check_private_key(ctx) != 1) {
    SSL_CTX_free(ctx);
    return nullptr;
  }
  auto* s = new TlsServer;
  s->ctx = ctx;
  return s;
}

void TlsServerFree(TlsServer* server) {
  if (!server) return;
  SSL_CTX_free(server->ctx);
  delete server;
}

// Runs the handshake on a non-blocking socket, waiting in TlsWait for whichever direction OpenSSL
// asks for. timeoutMs limits each wait, not the whole handshake. On failure the socket stays open
// and remains the caller's.
TlsStream* TlsServerAccept(TlsServer* server, Socket s, uint32_t timeoutMs) {
  if (!server) return nullptr;
  SocketSetNonBlocking(s, true);
  SSL* ssl = SSL_new(server->ctx);
  if (!ssl || SSL_set_fd(ssl, s) != 1) {
    SSL_free(ssl);
    return nullptr;
  }
  for (;;) {
    const int r = SSL_accept(ssl);
    if (r == 1) break;
    const int e = SSL_get_error(ssl, r);
    const bool again = (e == SSL_ERROR_WANT_READ && TlsWait(s, POLLIN, timeoutMs)) ||
                       (e == SSL_ERROR_WANT_WRITE && TlsWait(s, POLLOUT, timeoutMs));
    if (!again) {
      // The error queue belongs to the thread and SSL_get_error consults it, so leftovers could
      // make a later call on another connection look failed.
      ERR_clear_error();
      SSL_free(ssl);
      return nullptr;
    }
  }
  auto* t = new TlsStream;
  t->ssl = ssl;
  t->fd = s;
  return t;
}

// Returns the bytes read, 0 when the peer has ended the stream, or -1 on an error or time-out. A
// read may have to wait for POLLOUT, because TLS can need to send protocol messages of its own.
int TlsRead(TlsStream* t, void* buffer, size_t capacity, uint32_t timeoutMs) {
  for (;;) {
    const int r = SSL_read(t->ssl, buffer, static_cast<int>(capacity));
    if (r > 0) return r;
    const int e = SSL_get_error(t->ssl, r);
    if (e == SSL_ERROR_ZERO_RETURN) return 0;
    if (e == SSL_ERROR_WANT_READ && TlsWait(t->fd, POLLIN, timeoutMs)) continue;
    if (e == SSL_ERROR_WANT_WRITE && TlsWait(t->fd, POLLOUT, timeoutMs)) continue;
    ERR_clear_error();
    // A system-call error with r equal to 0 means the peer closed the connection without the TLS
    // closing message; it is reported as a normal end.
    return e == SSL_ERROR_SYSCALL && r == 0 ? 0 : -1;
  }
}

bool TlsWriteAll(TlsStream* t, const void* data, size_t length) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (length > 0) {
    const int r = SSL_write(t->ssl, p, static_cast<int>(length));
    if (r > 0) {
      p += r;
      length -= static_cast<size_t>(r);
      continue;
    }
    const int e = SSL_get_error(t->ssl, r);
    // The retry passes the same pointer and length, as SSL_write demands after an unfinished
    // write. Each wait is limited to 5 seconds.
    if ((e == SSL_ERROR_WANT_WRITE && TlsWait(t->fd, POLLOUT, 5000)) ||
        (e == SSL_ERROR_WANT_READ && TlsWait(t->fd, POLLIN, 5000)))
      continue;
    ERR_clear_error();
    return false;
  }
  return true;
}

void TlsStreamFree(TlsStream* t) {
  if (!t) return;
  // Sends the closing message without waiting for the peer's answer. SSL_free does not close a
  // descriptor given through SSL_set_fd, so the socket is still the caller's to close.
  SSL_shutdown(t->ssl);
  SSL_free(t->ssl);
  delete t;
}

}  // namespace pl
