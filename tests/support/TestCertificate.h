/*
 * Ties an X509 and its EVP_PKEY to one movable owner, so both are freed together and exactly one
 * object answers for them.
 */
#pragma once

#include <cstdint>
#include <openssl/types.h>
#include <string>
#include <vector>

namespace qv::test {

// A certificate with its private key, made at test time. Owns both.
class TestCertificate {
public:
    TestCertificate(X509* certificate, EVP_PKEY* key);
    ~TestCertificate();
    TestCertificate(TestCertificate&& other) noexcept;
    TestCertificate& operator=(TestCertificate&& other) noexcept;
    TestCertificate(const TestCertificate&) = delete;
    TestCertificate& operator=(const TestCertificate&) = delete;

    // Borrowed, like key(): the caller must not free it or use it after this object is gone.
    X509* certificate() const { return ownedCertificate; }
    EVP_PKEY* key() const { return ownedKey; }
    // Empty when OpenSSL cannot encode the certificate.
    std::vector<std::uint8_t> der() const;
    // The certificate alone, without the private key.
    std::string pem() const;

private:
    X509* ownedCertificate;
    EVP_PKEY* ownedKey;
};

}  // namespace qv::test
