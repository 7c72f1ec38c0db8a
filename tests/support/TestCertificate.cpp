/*
 * Frees the certificate and key together and hands both over on a move, leaving null pointers that
 * the OpenSSL free functions accept. The two encoders write out the certificate alone, without the
 * key.
 */
#include "tests/support/TestCertificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <utility>

namespace qv::test {

TestCertificate::TestCertificate(X509* certificate, EVP_PKEY* key) : certificate_(certificate), key_(key) {}

TestCertificate::~TestCertificate() {
    X509_free(certificate_);
    EVP_PKEY_free(key_);
}

TestCertificate::TestCertificate(TestCertificate&& other) noexcept
    : certificate_(std::exchange(other.certificate_, nullptr)), key_(std::exchange(other.key_, nullptr)) {}

TestCertificate& TestCertificate::operator=(TestCertificate&& other) noexcept {
    // Without this test a self-move would free both objects and keep the dangling pointers.
    if (this != &other) {
        X509_free(certificate_);
        EVP_PKEY_free(key_);
        certificate_ = std::exchange(other.certificate_, nullptr);
        key_ = std::exchange(other.key_, nullptr);
    }
    return *this;
}

std::vector<std::uint8_t> TestCertificate::der() const {
    // With a null output i2d_X509 only reports the encoded size.
    const int length = i2d_X509(certificate_, nullptr);
    if (length <= 0) return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    // i2d_X509 advances the pointer it is given, hence a separate variable.
    unsigned char* out = bytes.data();
    i2d_X509(certificate_, &out);
    return bytes;
}

std::string TestCertificate::pem() const {
    BIO* memory = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(memory, certificate_);
    char* data = nullptr;
    const long length = BIO_get_mem_data(memory, &data);
    // data points into the BIO's own buffer, so the text is copied before BIO_free.
    std::string text(data, static_cast<std::size_t>(length));
    BIO_free(memory);
    return text;
}

}  // namespace qv::test
