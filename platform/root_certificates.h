#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The system's trusted root certificates, the stand-in for the operating
// system's certificate store. Certificates are handed out DER-encoded, as a
// store enumerates them; whether each one decodes is for the caller to find.
namespace qv::platform {

using EncodedCertificate = std::vector<std::uint8_t>;

// The certificates of a PEM file, in file order. Text outside the
// "CERTIFICATE" blocks is ignored; a block whose base64 is broken is
// skipped. Empty when the file cannot be read.
std::vector<EncodedCertificate> readCertificateBundle(const std::filesystem::path& file);

// The certificates of every hash-named file (such as "5ad8a5d6.0") in an
// OpenSSL-style certificate folder.
std::vector<EncodedCertificate> readCertificateFolder(const std::filesystem::path& folder);

// The system's roots: the distribution's CA bundle file (the first of the
// known locations that holds a certificate), else OpenSSL's default file and
// folder (which honour SSL_CERT_FILE and SSL_CERT_DIR). Reads the disk on
// every call.
std::vector<EncodedCertificate> systemRootCertificates();

}  // namespace qv::platform
