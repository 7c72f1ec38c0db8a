/*
 * Turns PEM text into DER certificates by finding the begin and end markers and decoding the
 * base64 between them. The bundle and folder readers both end in appendBundle, which adds to the
 * caller's vector, so the certificates of several files gather in one list with duplicates kept.
 * The system lookup stops at the first distribution bundle that yields a certificate and otherwise
 * merges OpenSSL's default file and folders. Unreadable files and broken blocks add nothing and
 * are not reported.
 */
#include "platform/root_certificates.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <openssl/x509.h>
#include <regex>
#include <sstream>

namespace qv::platform {
namespace {

// Where distributions keep their bundle of trusted roots.
constexpr std::array kDistributionBundles = {
    "/etc/ssl/certs/ca-certificates.crt",                 // Debian, Ubuntu, Arch, Gentoo
    "/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem",  // Fedora, RHEL
    "/etc/pki/tls/certs/ca-bundle.crt",                   // older Fedora, RHEL
    "/etc/ssl/ca-bundle.pem",                             // openSUSE
    "/etc/ssl/cert.pem",                                  // Alpine
};

constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
constexpr std::string_view kEnd = "-----END CERTIFICATE-----";

// Returns -1 for a character outside the base64 alphabet. That includes '=', so the decoder has to
// handle padding before it calls this.
int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Decodes base64 text, skipping white space; false on any other character,
// misplaced padding or a length that is not a whole number of quads.
bool decodeBase64(std::string_view text, EncodedCertificate& out) {
    std::uint32_t quad = 0;
    int count = 0;
    int padding = 0;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        if (c == '=') {
            ++padding;
            // Zero bits take the place of the missing character, so the real bytes keep their
            // position: "TWE=" gives 0x4D6100, of which the one '=' drops the last byte and leaves
            // 4D 61.
            quad <<= 6;
            ++count;
        } else {
            const int value = base64Value(c);
            if (value < 0 || padding > 0) return false;
            quad = (quad << 6) | static_cast<std::uint32_t>(value);
            ++count;
        }
        if (count == 4) {
            if (padding > 2) return false;
            out.push_back(static_cast<std::uint8_t>(quad >> 16));
            if (padding < 2) out.push_back(static_cast<std::uint8_t>(quad >> 8));
            if (padding < 1) out.push_back(static_cast<std::uint8_t>(quad));
            quad = 0;
            count = 0;
            // With 3 stored here, a later letter fails the padding > 0 test and a later quad of
            // '=' fails the padding > 2 test.
            if (padding > 0) padding = 3;  // nothing may follow a padded quad
        }
    }
    // A leftover count means the text was cut inside a quad. An empty block also fails, so no
    // empty certificate is handed out.
    return count == 0 && !out.empty();
}

void appendBundle(const std::filesystem::path& file, std::vector<EncodedCertificate>& out) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return;
    const std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    std::size_t at = 0;
    for (;;) {
        const std::size_t begin = text.find(kBegin, at);
        if (begin == std::string::npos) return;
        const std::size_t body = begin + kBegin.size();
        const std::size_t end = text.find(kEnd, body);
        if (end == std::string::npos) return;
        // A fresh buffer for each block, because a failed decode may already have pushed some
        // bytes.
        EncodedCertificate certificate;
        if (decodeBase64(std::string_view(text).substr(body, end - body), certificate)) {
            out.push_back(std::move(certificate));
        }
        // Moves past the end marker after a failed decode too, so one broken block does not hide
        // those behind it.
        at = end + kEnd.size();
    }
}

void appendFolder(const std::filesystem::path& folder, std::vector<EncodedCertificate>& out) {
    static const std::regex hashName("[0-9a-f]{8}\\.[0-9]+");
    std::error_code error;
    std::vector<std::filesystem::path> files;
    // With the error overload a folder that cannot be opened gives an empty range, so it adds
    // nothing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (std::regex_match(entry.path().filename().string(), hashName)) files.push_back(entry.path());
    }
    // Directory order is unspecified; sorting makes the result repeatable.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) appendBundle(file, out);
}

// A variable that is set but empty counts as unset.
std::string fromEnvironmentOr(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0' ? value : fallback;
}

}  // namespace

std::vector<EncodedCertificate> readCertificateBundle(const std::filesystem::path& file) {
    std::vector<EncodedCertificate> certificates;
    appendBundle(file, certificates);
    return certificates;
}

std::vector<EncodedCertificate> readCertificateFolder(const std::filesystem::path& folder) {
    std::vector<EncodedCertificate> certificates;
    appendFolder(folder, certificates);
    return certificates;
}

std::vector<EncodedCertificate> systemRootCertificates() {
    // A bundle that exists but holds no decodable certificate is passed over like a missing one.
    for (const char* bundle : kDistributionBundles) {
        std::vector<EncodedCertificate> certificates = readCertificateBundle(bundle);
        if (!certificates.empty()) return certificates;
    }
    std::vector<EncodedCertificate> certificates;
    appendBundle(fromEnvironmentOr(X509_get_default_cert_file_env(), X509_get_default_cert_file()), certificates);
    // SSL_CERT_DIR may list several folders, separated by colons.
    std::stringstream folders(fromEnvironmentOr(X509_get_default_cert_dir_env(), X509_get_default_cert_dir()));
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (!folder.empty()) appendFolder(folder, certificates);
    }
    return certificates;
}

}  // namespace qv::platform
