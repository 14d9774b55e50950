// pl/crypto.h over OpenSSL's libcrypto.
#include "pl/crypto.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

namespace pl {
namespace {

// Wraps OpenSSL's digests, big numbers and RSA keys behind byte buffers, with numbers held most
// significant byte first. BigModPow and RsaGenerateKey test their steps in one && chain and then
// release everything in a shared tail, which works because OpenSSL's free functions accept null.
// Numbers that may be secret go through BN_clear_free, which wipes them first.
std::vector<uint8_t> CryptoBnBytes(const BIGNUM* bn) {
  std::vector<uint8_t> out(static_cast<size_t>(BN_num_bytes(bn)));
  // The value zero has no bytes, so it comes out as an empty vector.
  if (!out.empty()) BN_bn2bin(bn, out.data());
  return out;
}

}  // namespace

void Md5(const void* data, size_t length, uint8_t out[16]) {
  unsigned int n = 16;
  EVP_Digest(data, length, out, &n, EVP_md5(), nullptr);
}

bool BigModPow(const std::vector<uint8_t>& base, const std::vector<uint8_t>& exponent,
               const std::vector<uint8_t>& modulus, std::vector<uint8_t>* out) {
  out->clear();
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM* b = BN_bin2bn(base.data(), static_cast<int>(base.size()), nullptr);
  BIGNUM* e = BN_bin2bn(exponent.data(), static_cast<int>(exponent.size()), nullptr);
  BIGNUM* m = BN_bin2bn(modulus.data(), static_cast<int>(modulus.size()), nullptr);
  BIGNUM* r = BN_new();
  // An even or zero modulus, or a base not below the modulus, is refused before any arithmetic.
  bool ok = ctx && b && e && m && r && !BN_is_zero(m) && BN_is_odd(m) && BN_cmp(b, m) < 0 &&
            BN_mod_exp(r, b, e, m, ctx) == 1;
  if (ok) {
    const int n = BN_num_bytes(m);
    out->resize(static_cast<size_t>(n));
    // Pads with leading zeros to the modulus length: modulus 01 01 and result 5 give 00 05.
    ok = BN_bn2binpad(r, out->data(), n) == n;
    if (!ok) out->clear();
  }
  BN_clear_free(b);
  BN_clear_free(e);
  BN_free(m);
  BN_clear_free(r);
  BN_CTX_free(ctx);
  return ok;
}

bool RsaGenerateKey(int bits, std::vector<uint8_t>* modulus, std::vector<uint8_t>* publicExponent,
                    std::vector<uint8_t>* privateExponent) {
  EVP_PKEY* key = EVP_RSA_gen(static_cast<unsigned int>(bits));
  if (!key) return false;
  BIGNUM *n = nullptr, *e = nullptr, *d = nullptr;
  const bool ok = EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &n) == 1 &&
                  EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_E, &e) == 1 &&
                  EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_D, &d) == 1;
  if (ok) {
    *modulus = CryptoBnBytes(n);
    *publicExponent = CryptoBnBytes(e);
    *privateExponent = CryptoBnBytes(d);
  }
  BN_free(n);
  BN_free(e);
  BN_clear_free(d);
  EVP_PKEY_free(key);
  return ok;
}

void SecureZero(void* data, size_t length) {
  // Unlike a plain memset, OPENSSL_cleanse is not optimised away when the buffer is never read
  // again.
  if (data && length) OPENSSL_cleanse(data, length);
}

}  // namespace pl
