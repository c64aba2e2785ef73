// Signing in to the cloud service with the password grant: the token request,
// the routine that fills it from the configuration and reports the outcome,
// and the derivation of the service's API address from the configured one.
#pragma once

#include "csvcloud/CloudError.h"
#include "csvcloud/HttpRequest.h"

#include <QList>
#include <QString>

#include <memory>

namespace limsbridge {

//! "https://" + prefix + the URL from its first "-" on. Raises error 5 for a
//! URL without "-".
QString BuildServiceUrl(const QString& url, const QString& prefix);

//! The body of a token request: the six form fields in their fixed order.
QString AccessTokenBody(const QString& clientId, const QString& clientSecret, const QString& userName,
                        const QString& password, const QString& grantType, const QString& scope);
//! The token of a successful answer: the value of its first member.
QString ExtractAccessToken(const QString& responseText);

class AccessTokenRequest {
public:
    static const QString kClientId;
    static const QString kClientSecret;
    static const QString kGrantType;
    static const QString kScope;

    QString Url;
    QString username;
    QString password;
    QString ClientId;
    QString ClientSecret;
    QString GrantType;
    QString Scope;
    QString AccessToken;
    std::shared_ptr<HttpResponse> response;
    bool IsSuccessful = false;
    QList<CloudError> PlaxErrors;

    //! One token request; the outcome is in the members.
    void getAccessToken(const CloudAccess& access);
};

//! Signs in with the configured address and account; token receives the
//! access token (left as it was when the exchange failed). A refusal is shown
//! in a message box, and so is success when asked for.
void SignInToCloud(const CloudAccess& access, QString& token, bool showSuccess);

} // namespace limsbridge
