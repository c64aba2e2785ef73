#include "csvcloud/CloudSignIn.h"

#include "core/Globals.h"
#include "core/QORmsgBoxHandler.h"
#include "csvcloud/CFormUrlEncoderCSV.h"
#include "platform/RaisedError.h"

#include <QStringList>

namespace limsbridge {

const QString CRequestGetAccessTokenCSV::kClientId = QStringLiteral("YCDSSCNTbgkopvzl");
const QString CRequestGetAccessTokenCSV::kClientSecret =
    QStringLiteral("8B7B12F6-1F17-1E2D-D3A3-37A6F7A0A085");
const QString CRequestGetAccessTokenCSV::kGrantType = QStringLiteral("password");
const QString CRequestGetAccessTokenCSV::kScope = QStringLiteral("PlaxAccessAPI");

QString BuildServiceUrl(const QString& url, const QString& prefix) {
    const qsizetype hyphen = url.indexOf(QLatin1Char('-'));
    if (hyphen < 0)
        throw RaisedError(5, QStringLiteral("The cloud service address '") + url +
                                 QStringLiteral("' holds no '-'; the API address cannot be derived from it"));
    return QStringLiteral("https://") + prefix + url.mid(hyphen);
}

QString AccessTokenBody(const QString& clientId, const QString& clientSecret, const QString& userName,
                        const QString& password, const QString& grantType, const QString& scope) {
    return QStringList{CFormUrlEncoderCSV::EncodeAttribute(QStringLiteral("client_id"), clientId),
                       CFormUrlEncoderCSV::EncodeAttribute(QStringLiteral("client_secret"), clientSecret),
                       CFormUrlEncoderCSV::EncodeAttribute(QStringLiteral("username"), userName),
                       CFormUrlEncoderCSV::EncodeAttribute(QStringLiteral("password"), password),
                       CFormUrlEncoderCSV::EncodeAttribute(QStringLiteral("grant_type"), grantType),
                       CFormUrlEncoderCSV::EncodeAttribute(QStringLiteral("scope"), scope)}
        .join(QLatin1Char('&'));
}

QString ExtractAccessToken(const QString& responseText) {
    const QStringList parts = responseText.split(QLatin1Char(',')).first().split(QLatin1Char(':'));
    if (parts.size() < 2)
        return QString();
    QString token = parts[1];
    return token.remove(QLatin1Char('"')).remove(QLatin1Char(' '));
}

void CRequestGetAccessTokenCSV::getAccessToken() {
    response.reset();
    IsSuccessful = false;
    PlaxErrors.clear();
    CWinHttpRequestCSV request;
    request.Url = Url;
    request.Verb = QStringLiteral("POST");
    const QString body = AccessTokenBody(ClientId, ClientSecret, username, password, GrantType, Scope);
    request.body = body;
    request.SetRequestHeader(QStringLiteral("Content-Type"),
                             QStringLiteral("application/x-www-form-urlencoded"));
    request.SetRequestHeader(QStringLiteral("Content-Length"), QString::number(body.size()));
    response = request.GetResponse();
    if (!response)
        return;
    if (response->Status == 200) {
        AccessToken = ExtractAccessToken(response->ResponseText);
        IsSuccessful = true;
    } else {
        PlaxErrors = CPlaxErrorCSV::ParseText(response->ResponseText);
    }
}

void SignInToCloud(QString& token, bool showSuccess) {
    CRequestGetAccessTokenCSV request;
    request.Url = BuildServiceUrl(Csv.CsvExpUrl, QStringLiteral("api")) + QStringLiteral("/connect/token");
    request.ClientId = CRequestGetAccessTokenCSV::kClientId;
    request.ClientSecret = CRequestGetAccessTokenCSV::kClientSecret;
    request.GrantType = CRequestGetAccessTokenCSV::kGrantType;
    request.Scope = CRequestGetAccessTokenCSV::kScope;
    request.username = Csv.CsvExpUser;
    request.password = Csv.CsvExpPassword;
    request.getAccessToken();
    if (!request.response)
        return;
    token = request.AccessToken;
    QString errorText;
    for (const CPlaxErrorCSV& error : request.PlaxErrors)
        errorText += error.Code + QStringLiteral(": ") + error.Description + QStringLiteral("\r\n");
    if (!MsgBoxHandler)
        return;
    if (request.response->Status != 200)
        MsgBoxHandler->QorMsgBox(QStringLiteral("Login Failed\r\nReturn Status: ") +
                                     QString::number(request.response->Status) + QStringLiteral(": ") +
                                     errorText,
                                 0);
    else if (showSuccess)
        MsgBoxHandler->QorMsgBox(QStringLiteral("Successfully connected and logged into Fenwa QOR DM"), 0);
}

} // namespace limsbridge
