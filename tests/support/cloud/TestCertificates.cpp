/*
 * Makes test certificates with OpenSSL in memory. Two separate self-signed authorities are made,
 * plus one server certificate that the first authority signs for the given host names. Keys and
 * certificates are owned by unique_ptrs with OpenSSL's free functions. The results are handed over
 * as PEM to Qt's QSslCertificate and QSslKey. Any failed step leaves the returned TestCertificates
 * empty.
 */
#include "support/cloud/TestCertificates.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace limsbridge::testing {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

// An EC key on the P-256 curve; the pointer is null when generation fails.
Key newKey() {
    return Key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
}

bool addExtension(X509* certificate, X509* issuer, int nid, const QByteArray& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Passing both the issuer and the subject lets extensions refer to either certificate.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.constData());
    if (!extension)
        return false;
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    // X509_add_ext keeps its own copy, so this one is freed whether or not adding worked.
    X509_EXTENSION_free(extension);
    return added;
}

// A certificate for the key, signed by the issuer (itself when null).
Certificate makeCertificate(EVP_PKEY* key, const QByteArray& commonName, X509* issuer, EVP_PKEY* issuerKey,
                            long serial, const QStringList& hostNames) {
    Certificate certificate(X509_new(), &X509_free);
    // The value 2 selects X509 v3, which the extensions need.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial);
    // Valid from one hour ago to seven days ahead, so small clock differences do not make it not
    // yet valid.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 7 * 24 * 3600);
    X509_set_pubkey(certificate.get(), key);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName.constData()), -1, -1, 0);
    X509* signer = issuer ? issuer : certificate.get();
    X509_set_issuer_name(certificate.get(), X509_get_subject_name(signer));
    bool ok = true;
    // A self-signed certificate becomes an authority that can sign certificates. A signed one
    // becomes a server certificate whose names go into subjectAltName, e.g. {"api-eu.cloud.test",
    // "localhost"} gives "DNS:api-eu.cloud.test,DNS:localhost".
    if (!issuer) {
        ok = ok && addExtension(certificate.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        ok = ok && addExtension(certificate.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        QByteArray names;
        for (const QString& host : hostNames)
            names += (names.isEmpty() ? "DNS:" : ",DNS:") + host.toLatin1();
        ok = ok && addExtension(certificate.get(), signer, NID_subject_alt_name, names);
        ok = ok && addExtension(certificate.get(), signer, NID_ext_key_usage, "serverAuth");
    }
    // Self-signed certificates are signed with their own key, others with the issuer's key. Any
    // earlier failure skips signing.
    ok = ok && X509_sign(certificate.get(), issuer ? issuerKey : key, EVP_sha256()) > 0;
    return ok ? std::move(certificate) : Certificate(nullptr, &X509_free);
}

QByteArray pem(X509* certificate) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    PEM_write_bio_X509(bio.get(), certificate);
    char* data = nullptr;
    // The BIO's data is copied into the QByteArray before the BIO is freed.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, int(size));
}

QByteArray pem(EVP_PKEY* key) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, int(size));
}

} // namespace

TestCertificates MakeTestCertificates(const QStringList& hostNames) {
    TestCertificates made;
    Key authorityKey = newKey();
    Key serverKey = newKey();
    Key strangerKey = newKey();
    if (!authorityKey || !serverKey || !strangerKey)
        return made;
    Certificate authority =
        makeCertificate(authorityKey.get(), "LIMS Bridge test authority", nullptr, nullptr, 1, {});
    Certificate stranger =
        makeCertificate(strangerKey.get(), "Unrelated test authority", nullptr, nullptr, 2, {});
    if (!authority || !stranger)
        return made;
    // The server's common name is the first host name. Serials 1 to 3 keep the three certificates
    // apart.
    Certificate server = makeCertificate(serverKey.get(), hostNames.value(0).toLatin1(), authority.get(),
                                         authorityKey.get(), 3, hostNames);
    if (!server)
        return made;
    made.authority = QSslCertificate(pem(authority.get()));
    made.strangerAuthority = QSslCertificate(pem(stranger.get()));
    made.server = QSslCertificate(pem(server.get()));
    // The PEM key is read as an elliptic-curve key, to match newKey().
    made.serverKey = QSslKey(pem(serverKey.get()), QSsl::Ec);
    return made;
}

} // namespace limsbridge::testing
