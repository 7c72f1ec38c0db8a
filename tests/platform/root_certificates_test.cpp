#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <openssl/x509.h>

#include "platform/root_certificates.h"
#include "tests/support/TestCertificateAuthority.h"
#include "tests/support/TestEnvironment.h"

using qv::platform::EncodedCertificate;
using qv::test::TestCertificateAuthority;

namespace {

bool decodes(const EncodedCertificate& der) {
    const unsigned char* bytes = der.data();
    X509* certificate = d2i_X509(nullptr, &bytes, static_cast<long>(der.size()));
    X509_free(certificate);
    return certificate != nullptr;
}

}  // namespace

TEST(RootCertificates, BundleYieldsEachCertificateInOrderAndSkipsBrokenBlocks) {
    const TestCertificateAuthority first("First");
    const TestCertificateAuthority second("Second");
    const std::string broken = "-----BEGIN CERTIFICATE-----\nMIIB*not base64*\n-----END CERTIFICATE-----\n";
    const std::string badPadding = "-----BEGIN CERTIFICATE-----\nQQ==QQ==\n-----END CERTIFICATE-----\n";
    const std::string key = "-----BEGIN PRIVATE KEY-----\nQUJD\n-----END PRIVATE KEY-----\n";
    const auto folder = qv::test::makeTempDir();
    qv::test::writeFile(folder / "bundle.pem", "# a comment line\n" + first.root().pem() + broken + key + badPadding +
                                                   "text between\r\n" + second.root().pem() +
                                                   "-----BEGIN CERTIFICATE-----\nQUJD\n");  // never ended
    const auto certificates = qv::platform::readCertificateBundle(folder / "bundle.pem");
    ASSERT_EQ(certificates.size(), 2u);
    EXPECT_EQ(certificates[0], first.root().der());
    EXPECT_EQ(certificates[1], second.root().der());
}

TEST(RootCertificates, MissingOrEmptyBundleYieldsNothing) {
    const auto folder = qv::test::makeTempDir();
    EXPECT_TRUE(qv::platform::readCertificateBundle(folder / "missing.pem").empty());
    qv::test::writeFile(folder / "empty.pem", "");
    EXPECT_TRUE(qv::platform::readCertificateBundle(folder / "empty.pem").empty());
    EXPECT_TRUE(qv::platform::readCertificateFolder(folder / "no-such-folder").empty());
}

TEST(RootCertificates, FolderReadsOnlyHashNamedFiles) {
    const TestCertificateAuthority first("First");
    const TestCertificateAuthority second("Second");
    const TestCertificateAuthority ignored("Ignored");
    const auto folder = qv::test::makeTempDir();
    qv::test::writeFile(folder / "0a1b2c3d.0", first.root().pem());
    qv::test::writeFile(folder / "0a1b2c3d.1", second.root().pem());
    qv::test::writeFile(folder / "ignored.pem", ignored.root().pem());
    qv::test::writeFile(folder / "0A1B2C3D.0", ignored.root().pem());
    const auto certificates = qv::platform::readCertificateFolder(folder);
    ASSERT_EQ(certificates.size(), 2u);
    EXPECT_EQ(certificates[0], first.root().der());
    EXPECT_EQ(certificates[1], second.root().der());
}

TEST(RootCertificates, SystemRootsComeFromTheDistributionBundle) {
    const std::filesystem::path debianBundle = "/etc/ssl/certs/ca-certificates.crt";
    const auto bundle = qv::platform::readCertificateBundle(debianBundle);
    if (bundle.empty()) GTEST_SKIP() << "no " << debianBundle << " on this machine";
    // SSL_CERT_FILE only matters when no distribution bundle exists.
    const auto folder = qv::test::makeTempDir();
    const TestCertificateAuthority other("Other");
    qv::test::writeFile(folder / "other.pem", other.root().pem());
    const char* saved = std::getenv("SSL_CERT_FILE");
    const std::string savedValue = saved != nullptr ? saved : "";
    ::setenv("SSL_CERT_FILE", (folder / "other.pem").c_str(), 1);
    const auto roots = qv::platform::systemRootCertificates();
    if (saved != nullptr) {
        ::setenv("SSL_CERT_FILE", savedValue.c_str(), 1);
    } else {
        ::unsetenv("SSL_CERT_FILE");
    }
    EXPECT_EQ(roots, bundle);
    EXPECT_GT(roots.size(), 10u);
    std::size_t decoded = 0;
    for (const auto& der : roots) decoded += decodes(der) ? 1 : 0;
    EXPECT_EQ(decoded, roots.size());
}
