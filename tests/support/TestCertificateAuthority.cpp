/*
 * Makes a self-signed root in the constructor and signs server certificates with its key. Both
 * take the same path: a new key, an unsigned certificate, a TestCertificate that owns the two, the
 * issuer name, the extensions, and the signature last, because it covers everything set before it.
 * Issuing leaves the root as it is, so it can be repeated, with a fresh key and serial each time.
 */
#include "tests/support/TestCertificateAuthority.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdexcept>

namespace qv::test {
namespace {

// The caller owns the key returned.
EVP_PKEY* newKey() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (key == nullptr) throw std::runtime_error("cannot make a test key");
    return key;
}

// Parses value in OpenSSL's configuration syntax, where a leading "critical," sets the critical
// flag. The context supplies what the text cannot: the subject's key for "hash" and the issuer's
// key identifier for "keyid".
void addExtension(X509* certificate, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    // X509_add_ext stores a copy, so the extension is freed on both paths; freeing null is
    // allowed.
    if (extension == nullptr || X509_add_ext(certificate, extension, -1) != 1) {
        X509_EXTENSION_free(extension);
        throw std::runtime_error("cannot add certificate extension " + value);
    }
    X509_EXTENSION_free(extension);
}

// A certificate for key with the given subject, not yet signed.
X509* newCertificate(EVP_PKEY* key, const std::string& commonName) {
    X509* certificate = X509_new();
    std::uint64_t serial = 0;
    RAND_bytes(reinterpret_cast<unsigned char*>(&serial), sizeof serial);
    // The field counts from zero: 2 means X.509 version 3, which extensions require.
    X509_set_version(certificate, 2);
    // The shift clears the top bit, so the serial is at most 2^63 - 1.
    ASN1_INTEGER_set_uint64(X509_get_serialNumber(certificate), serial >> 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
    // Takes its own reference to the key; the caller still has to release the one it holds.
    X509_set_pubkey(certificate, key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate), "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    return certificate;
}

}  // namespace

TestCertificateAuthority::TestCertificateAuthority(const std::string& commonName)
    : rootCertificate([&] {
          EVP_PKEY* key = newKey();
          X509* certificate = newCertificate(key, commonName);
          // Owns both from here on, so a throw below frees them. The raw pointers stay usable
          // while made lives.
          TestCertificate made(certificate, key);
          X509_set_issuer_name(certificate, X509_get_subject_name(certificate));
          addExtension(certificate, certificate, NID_basic_constraints, "critical,CA:TRUE");
          addExtension(certificate, certificate, NID_key_usage, "critical,keyCertSign,cRLSign");
          // Issued certificates copy this identifier into their authority key identifier;
          // "keyid:always" fails if the root has none.
          addExtension(certificate, certificate, NID_subject_key_identifier, "hash");
          if (X509_sign(certificate, key, EVP_sha256()) == 0) throw std::runtime_error("cannot sign the test CA");
          return made;
      }()) {}

TestCertificate TestCertificateAuthority::issueServerCertificate(const std::vector<std::string>& dnsNames,
                                                                 const std::vector<std::string>& ipAddresses) const {
    EVP_PKEY* key = newKey();
    const std::string commonName = dnsNames.empty() ? (ipAddresses.empty() ? "server" : ipAddresses[0]) : dnsNames[0];
    X509* certificate = newCertificate(key, commonName);
    TestCertificate made(certificate, key);
    X509_set_issuer_name(certificate, X509_get_subject_name(rootCertificate.certificate()));
    std::string names;
    for (const auto& name : dnsNames) names += (names.empty() ? "" : ",") + ("DNS:" + name);
    for (const auto& address : ipAddresses) names += (names.empty() ? "" : ",") + ("IP:" + address);
    addExtension(certificate, rootCertificate.certificate(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(certificate, rootCertificate.certificate(), NID_key_usage,
                 "critical,digitalSignature,keyEncipherment");
    addExtension(certificate, rootCertificate.certificate(), NID_ext_key_usage, "serverAuth");
    addExtension(certificate, rootCertificate.certificate(), NID_authority_key_identifier, "keyid:always");
    if (!names.empty()) addExtension(certificate, rootCertificate.certificate(), NID_subject_alt_name, names);
    // Signed with the root's key, not the new one, which is what chains the certificate to the
    // root.
    if (X509_sign(certificate, rootCertificate.key(), EVP_sha256()) == 0)
        throw std::runtime_error("cannot sign a test certificate");
    return made;
}

}  // namespace qv::test
