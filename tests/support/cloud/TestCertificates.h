// Certificates made at test time: a certificate authority, and a server
// certificate it signs for a set of host names. Nothing is read from or
// written to disk.
#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QStringList>

namespace limsbridge::testing {

struct TestCertificates {
    QSslCertificate authority;
    QSslCertificate server;
    QSslKey serverKey;
    //! A second authority that signed nothing the server shows.
    QSslCertificate strangerAuthority;
};

//! Makes an authority and a server certificate for the names; empty
//! certificates when OpenSSL failed.
TestCertificates MakeTestCertificates(const QStringList& hostNames);

} // namespace limsbridge::testing
