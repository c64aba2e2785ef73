/*
 * Builds and sends the password-grant token request and reports its outcome. SignInToCloud derives
 * the token address from the configured one, fills an AccessTokenRequest from the fixed client
 * values and the CSV account, and calls getAccessToken, which leaves the token or the parsed
 * errors in the request's members. The caller then gets the token and a message box on refusal.
 */
#include "csvcloud/CloudSignIn.h"

#include "core/Services.h"
#include "csvcloud/FormUrlEncoder.h"
#include "platform/RaisedError.h"

#include <QStringList>

namespace limsbridge {

// Fixed client values, copied into every request by SignInToCloud.
const QString AccessTokenRequest::kClientId = QStringLiteral("YCDSSCNTbgkopvzl");
const QString AccessTokenRequest::kClientSecret = QStringLiteral("8B7B12F6-1F17-1E2D-D3A3-37A6F7A0A085");
const QString AccessTokenRequest::kGrantType = QStringLiteral("password");
const QString AccessTokenRequest::kScope = QStringLiteral("PlaxAccessAPI");

QString BuildServiceUrl(const QString& url, const QString& prefix) {
    const qsizetype hyphen = url.indexOf(QLatin1Char('-'));
    if (hyphen < 0)
        throw RaisedError(5, QStringLiteral("The cloud service address '") + url +
                                 QStringLiteral("' holds no '-'; the API address cannot be derived from it"));
    return QStringLiteral("https://") + prefix + url.mid(hyphen);
}

QString AccessTokenBody(const QString& clientId, const QString& clientSecret, const QString& userName,
                        const QString& password, const QString& grantType, const QString& scope) {
    // Field names are sent as they are and only the values are encoded; the order is fixed.
    return QStringList{FormUrlEncoder::EncodeAttribute(QStringLiteral("client_id"), clientId),
                       FormUrlEncoder::EncodeAttribute(QStringLiteral("client_secret"), clientSecret),
                       FormUrlEncoder::EncodeAttribute(QStringLiteral("username"), userName),
                       FormUrlEncoder::EncodeAttribute(QStringLiteral("password"), password),
                       FormUrlEncoder::EncodeAttribute(QStringLiteral("grant_type"), grantType),
                       FormUrlEncoder::EncodeAttribute(QStringLiteral("scope"), scope)}
        .join(QLatin1Char('&'));
}

QString ExtractAccessToken(const QString& responseText) {
    // The token is the value of the first comma-separated member:
    // {"access_token":"abc","expires_in":3600} gives the piece {"access_token":"abc", whose second
    // part "abc" loses its quotes to give abc.
    const QStringList parts = responseText.split(QLatin1Char(',')).first().split(QLatin1Char(':'));
    if (parts.size() < 2)
        return QString();
    QString token = parts[1];
    return token.remove(QLatin1Char('"')).remove(QLatin1Char(' '));
}

void AccessTokenRequest::getAccessToken(const CloudAccess& access) {
    // Cleared first so a reused request never shows the outcome of an earlier one.
    response.reset();
    IsSuccessful = false;
    PlaxErrors.clear();
    HttpRequest request(access);
    request.Url = Url;
    request.Verb = QStringLiteral("POST");
    const QString body = AccessTokenBody(ClientId, ClientSecret, username, password, GrantType, Scope);
    request.body = body;
    request.SetRequestHeader(QStringLiteral("Content-Type"),
                             QStringLiteral("application/x-www-form-urlencoded"));
    request.SetRequestHeader(QStringLiteral("Content-Length"), QString::number(body.size()));
    response = request.GetResponse();
    // Without an answer both the token and the error list stay empty and IsSuccessful stays false.
    if (!response)
        return;
    if (response->Status == 200) {
        AccessToken = ExtractAccessToken(response->ResponseText);
        IsSuccessful = true;
    } else {
        // On refusal the answer's errors are parsed and AccessToken keeps its earlier value.
        PlaxErrors = CloudError::ParseText(response->ResponseText);
    }
}

void SignInToCloud(const CloudAccess& access, QString& token, bool showSuccess) {
    AccessTokenRequest request;
    // A configured address without "-" raises error 5 here, before anything is sent; the error
    // reaches the caller.
    request.Url =
        BuildServiceUrl(access.csv.CsvExpUrl, QStringLiteral("api")) + QStringLiteral("/connect/token");
    request.ClientId = AccessTokenRequest::kClientId;
    request.ClientSecret = AccessTokenRequest::kClientSecret;
    request.GrantType = AccessTokenRequest::kGrantType;
    request.Scope = AccessTokenRequest::kScope;
    request.username = access.csv.CsvExpUser;
    request.password = access.csv.CsvExpPassword;
    request.getAccessToken(access);
    // Nothing arrived: the caller's token is left untouched and no box is shown here.
    if (!request.response)
        return;
    // The request is new, so on a refusal its AccessToken is empty and the caller's token is
    // cleared.
    token = request.AccessToken;
    QString errorText;
    for (const CloudError& error : request.PlaxErrors)
        errorText += error.Code + QStringLiteral(": ") + error.Description + QStringLiteral("\r\n");
    // The refusal box carries the status and the collected "code: description" lines, which
    // AnswerExcerpt receives together with the answer's size in UTF-8 bytes.
    if (request.response->Status != 200)
        access.services.ask(QStringLiteral("Login Failed\r\nReturn Status: ") +
                                QString::number(request.response->Status) + QStringLiteral(": ") +
                                AnswerExcerpt(errorText, request.response->ResponseText.toUtf8().size()),
                            0);
    else if (showSuccess)
        access.services.ask(QStringLiteral("Successfully connected and logged into Fenwa QOR DM"), 0);
}

} // namespace limsbridge
