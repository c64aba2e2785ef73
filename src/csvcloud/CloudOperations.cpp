/*
 * Queries the cloud service for the signed-in user's tenant and that tenant's locations, and finds
 * the wanted values by plain text searches over the answers. LoadAnswers runs the steps in a fixed
 * order: sign-in, the user query, the tenant id, the locations query, the top-level locations,
 * then the operations beneath them. The operation search relies on the top-level ids collected
 * just before it. The tenant id, the id and name lists and the loaded flag live in
 * CloudOperationList between a Load and the later ResolveOperationId, which writes the chosen id
 * back into the CSV settings.
 */
#include "csvcloud/CloudOperations.h"

#include "core/Services.h"
#include "csvcloud/CloudSignIn.h"
#include "platform/RaisedError.h"

namespace limsbridge {

namespace {

const QString kApi = QStringLiteral("api");

void messageBox(const Services& services, const QString& text) {
    services.ask(text, 0);
}

QString unquoted(QString text) {
    return text.remove(QLatin1Char('"'));
}

std::shared_ptr<HttpResponse> getWithToken(const CloudAccess& access, const QString& url,
                                           const QString& token) {
    HttpRequest request(access);
    request.Url = url;
    request.Verb = QStringLiteral("GET");
    request.SetRequestHeader(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token);
    request.SetRequestHeader(QStringLiteral("Accept"), QStringLiteral("application/json"));
    return request.GetResponse();
}

// The items of a locations answer, each split into its fields; the last
// field of an item is left out, as it is never examined.
QList<QStringList> locationItems(const QString& text) {
    // The items start after this marker and end before the closing "}]," that precedes the
    // searchOption member; when either marker is missing the result is empty.
    static const QString kItems = QStringLiteral("\"items\":[{");
    const qsizetype start = text.indexOf(kItems);
    if (start < 0)
        return {};
    QString list = text.mid(start + kItems.size());
    const qsizetype end = list.indexOf(QLatin1String("}],\"searchOption"));
    if (end < 0)
        return {};
    // Keeping end + 1 characters keeps the last item's closing brace.
    list = list.left(end + 1);
    QList<QStringList> items;
    // Splitting at these separators swallows the opening quote of each later item's first key and
    // of each later field's key; ParseFieldValCSV removes quotes anyway, so this does no harm.
    for (const QString& item : list.split(QLatin1String("},{\""))) {
        QStringList fields = item.split(QLatin1String(",\""));
        fields.removeLast();
        items.append(fields);
    }
    return items;
}

} // namespace

void ParseFieldValCSV(const QString& strIn, QString& strField, QString& strVal) {
    strField.clear();
    strVal.clear();
    const QStringList parts = strIn.split(QLatin1Char(':'));
    if (parts.size() < 2)
        return;
    strField = unquoted(parts[0].trimmed());
    if (strField == QLatin1String("twinData"))
        strVal = strIn.mid(10);
    else if (strField == QLatin1String("cellDatas"))
        strVal = parts.size() > 2 ? unquoted(parts[2]) : QString();
    else if (strField == QLatin1String("timeStamp"))
        strVal = parts.size() > 4
                     ? unquoted(parts[2] + QLatin1Char(':') + parts[3] + QLatin1Char(':') + parts[4])
                     : QString();
    else
        strVal = unquoted(parts[1].trimmed());
}

void UsersRequest::GetUsersCSV(const CloudAccess& access) {
    response = getWithToken(
        access, Url + QStringLiteral("/enterprise/core/v1/user") + QStringLiteral("?expand=tenant"),
        AccessToken);
    // False both when nothing arrived and when the status is not 200; answerOr tells these apart
    // by whether response is set.
    IsSuccessful = response && response->Status == 200;
}

void LocationsRequest::GetLocationsCSV(const CloudAccess& access) {
    response = getWithToken(access,
                            Url + QStringLiteral("/enterprise/twin/v1/digitaltwin/ref/") + TenantID +
                                QStringLiteral("/Descendants"),
                            AccessToken);
    IsSuccessful = response && response->Status == 200;
}

namespace {

// The answer's text, or errorText after a box naming the status. A request
// that got no answer has had the transport's own box already.
QString answerOr(const Services& services, const std::shared_ptr<HttpResponse>& response, bool successful,
                 const QString& name, const QString& errorText) {
    // Success implies a response, since IsSuccessful needs one.
    if (successful)
        return response->ResponseText;
    if (response)
        messageBox(services,
                   name + QStringLiteral(" response returned error ") + QString::number(response->Status));
    return errorText;
}

} // namespace

QString CloudOperationList::GetUsers(const QString& token) {
    UsersRequest request;
    request.Url = BuildServiceUrl(m_services.csv().CsvExpUrl, kApi);
    request.AccessToken = token;
    request.GetUsersCSV(access());
    return answerOr(m_services, request.response, request.IsSuccessful, QStringLiteral("GetUsers"),
                    QStringLiteral("Error in GetUsers"));
}

QString CloudOperationList::GetLocationsCSV(const QString& token) {
    LocationsRequest request;
    request.Url = BuildServiceUrl(m_services.csv().CsvExpUrl, kApi);
    request.AccessToken = token;
    request.TenantID = m_tenantId;
    request.GetLocationsCSV(access());
    return answerOr(m_services, request.response, request.IsSuccessful, QStringLiteral("GetLocations"),
                    QStringLiteral("Error in GetLocationsCSV"));
}

void CloudOperationList::ParseTenantId(const QString& usersText, const QString& userName) {
    static const QString kTenants = QStringLiteral("tenants\":[{");
    // With an empty name, or one not found, the search covers the whole answer; otherwise it
    // starts one character after the name's first occurrence.
    const qsizetype user = userName.isEmpty() ? -1 : usersText.indexOf(userName);
    const QString afterUser = user < 0 ? usersText : usersText.mid(user + 1);
    const qsizetype tenants = afterUser.indexOf(kTenants);
    if (tenants < 0)
        return;
    // Only the first field named "id" after the tenants marker is taken, so the first tenant
    // listed wins.
    for (const QString& piece : afterUser.mid(tenants + kTenants.size()).split(QLatin1Char(','))) {
        QString field;
        QString value;
        ParseFieldValCSV(piece, field, value);
        if (field == QLatin1String("id")) {
            m_tenantId = value.trimmed();
            return;
        }
    }
}

void CloudOperationList::CollectTopLocations(const QString& locationsText) {
    QStringList ids;
    QStringList names;
    QString currentId;
    for (const QStringList& item : locationItems(locationsText)) {
        for (const QString& piece : item) {
            QString field;
            QString value;
            ParseFieldValCSV(piece, field, value);
            // The filter only works when categoryId comes before name within an item; an item of
            // another category is skipped at that point.
            if (field == QLatin1String("categoryId") && value.trimmed() != QLatin1String("1"))
                break;
            // currentId is not reset between items, so an item whose name comes before its
            // twinReferenceId is paired with the previous item's id.
            if (field == QLatin1String("twinReferenceId"))
                currentId = value.trimmed();
            if (field == QLatin1String("name")) {
                ids << currentId;
                names << value.trimmed();
                break;
            }
        }
    }
    // An empty result, for example from the "Error in GetLocationsCSV" text, leaves the earlier
    // lists in place.
    if (!ids.isEmpty()) {
        m_topIds = ids;
        m_topNames = names;
    }
}

void CloudOperationList::CollectOperations(const QString& locationsText) {
    QStringList ids;
    QStringList names;
    QString currentId;
    QString currentName;
    for (const QStringList& item : locationItems(locationsText)) {
        for (const QString& piece : item) {
            QString field;
            QString value;
            ParseFieldValCSV(piece, field, value);
            // The reverse of CollectTopLocations' filter: top-level locations are skipped here.
            if (field == QLatin1String("categoryId") && value.trimmed() == QLatin1String("1"))
                break;
            if (field == QLatin1String("twinReferenceId"))
                currentId = value.trimmed();
            if (field == QLatin1String("name"))
                currentName = value.trimmed();
            if (field == QLatin1String("parentTwinReferenceId")) {
                // Depends on m_topIds from CollectTopLocations, which LoadAnswers runs first; the
                // name has to come before the parent field to be paired with it.
                if (m_topIds.contains(value.trimmed())) {
                    ids << currentId;
                    names << currentName;
                }
                break;
            }
        }
    }
    if (!ids.isEmpty()) {
        m_operationIds = ids;
        m_operationNames = names;
    }
}

CloudAccess CloudOperationList::access() const {
    return {m_services, m_services.csv()};
}

bool CloudOperationList::Load(const QString& userName, const std::function<void()>& listReady) {
    try {
        // A RaisedError thrown by any step, such as error 5 for an address without "-", ends the
        // load with a box giving its number and description.
        return LoadAnswers(userName, listReady);
    } catch (const RaisedError& error) {
        messageBox(m_services, QStringLiteral("Unable to load Operations!\r\nError ") +
                                   QString::number(error.number()) + QStringLiteral(" - ") +
                                   error.description());
        return false;
    }
}

bool CloudOperationList::LoadAnswers(const QString& userName, const std::function<void()>& listReady) {
    QString token;
    // No success box is requested here; a token that did not arrive stays empty, and the user
    // query is still sent with it.
    SignInToCloud(access(), token, false);
    const QString users = GetUsers(token);
    // Only a failed user query stops the load; a failed locations query still runs the collectors
    // and the callback.
    if (users.startsWith(QLatin1String("Error"))) {
        messageBox(m_services, QStringLiteral("Error occured in GetUsers. Unable to load Operations!"));
        return false;
    }
    ParseTenantId(users, userName);
    const QString locations = GetLocationsCSV(token);
    CollectTopLocations(locations);
    CollectOperations(locations);
    // Only a Load whose answers arrived may later clear the stored id.
    const bool answered = !locations.startsWith(QLatin1String("Error in GetLocationsCSV"));
    // The flag never goes back to false, so one answered Load permits later resolving even if a
    // later Load fails.
    m_loaded = m_loaded || answered;
    if (listReady)
        listReady();
    messageBox(m_services, QStringLiteral("Load Completed!"));
    return answered;
}

void CloudOperationList::ResolveOperationId(const QString& chosenName, QString& operationId) const {
    if (!m_loaded)
        return;
    // After an answered load with no operations found, both the caller's id and the setting are
    // cleared.
    if (m_operationNames.isEmpty()) {
        operationId.clear();
        m_services.csv().CsvExpPlantId.clear();
        return;
    }
    const qsizetype found = m_operationNames.indexOf(chosenName);
    if (found < 0)
        return;
    // The names and ids were appended in pairs, so equal indexes belong together; with duplicate
    // names the first wins.
    operationId = m_operationIds[found];
    m_services.csv().CsvExpPlantId = operationId;
}

} // namespace limsbridge
