#pragma once

#include <string>
#include <vector>

#include "tests/support/TestCertificate.h"

namespace qv::test {

// A certificate authority made at test time (a P-256 key and a self-signed
// root valid from an hour ago for a day) that issues server certificates
// for given names. Throws std::runtime_error when OpenSSL fails.
class TestCertificateAuthority {
public:
    explicit TestCertificateAuthority(const std::string& commonName = "Quorvantile Test CA");

    const TestCertificate& root() const { return rootCertificate; }

    // A server certificate for the DNS names and IP literals given as
    // subject alternative names, signed by this authority.
    TestCertificate issueServerCertificate(const std::vector<std::string>& dnsNames,
                                           const std::vector<std::string>& ipAddresses) const;

private:
    TestCertificate rootCertificate;
};

}  // namespace qv::test
