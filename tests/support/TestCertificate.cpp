/*
 * Frees, moves and encodes a certificate and key pair. A move leaves null in the source, and
 * OpenSSL's free functions accept null, so a moved-from object can still be destroyed or assigned
 * to.
 */
#include "tests/support/TestCertificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <utility>

namespace qv::test {

// Takes over the caller's references without raising their counts, so the caller must not free
// them.
TestCertificate::TestCertificate(X509* certificate, EVP_PKEY* key) : ownedCertificate(certificate), ownedKey(key) {}

TestCertificate::~TestCertificate() {
    X509_free(ownedCertificate);
    EVP_PKEY_free(ownedKey);
}

TestCertificate::TestCertificate(TestCertificate&& other) noexcept
    : ownedCertificate(std::exchange(other.ownedCertificate, nullptr)),
      ownedKey(std::exchange(other.ownedKey, nullptr)) {}

TestCertificate& TestCertificate::operator=(TestCertificate&& other) noexcept {
    // Without this check a self-move would free the objects it is about to keep.
    if (this != &other) {
        X509_free(ownedCertificate);
        EVP_PKEY_free(ownedKey);
        ownedCertificate = std::exchange(other.ownedCertificate, nullptr);
        ownedKey = std::exchange(other.ownedKey, nullptr);
    }
    return *this;
}

std::vector<std::uint8_t> TestCertificate::der() const {
    // With a null buffer i2d_X509 only returns the length. The second call writes the bytes and
    // advances the pointer it is given, hence the separate variable out.
    const int length = i2d_X509(ownedCertificate, nullptr);
    if (length <= 0) return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    unsigned char* out = bytes.data();
    i2d_X509(ownedCertificate, &out);
    return bytes;
}

std::string TestCertificate::pem() const {
    BIO* memory = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(memory, ownedCertificate);
    char* data = nullptr;
    const long length = BIO_get_mem_data(memory, &data);
    // Copied before BIO_free because data points into the BIO's own buffer, which has no
    // terminating zero to rely on.
    std::string text(data, static_cast<std::size_t>(length));
    BIO_free(memory);
    return text;
}

}  // namespace qv::test
