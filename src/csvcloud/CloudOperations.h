// The operations of the cloud service a CSV file can be sent to: the requests
// for the signed-in user's tenant and for the tenant's locations, the text
// searches that read their answers, and the list the advanced configuration
// dialog offers and turns back into an operation id when it saves.
#pragma once

#include "csvcloud/HttpRequest.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace limsbridge {

//! Splits "field":value at ":"; the field without quotes and the value by
//! the field's rule (the second part, trimmed and unquoted, for most).
void ParseFieldValCSV(const QString& strIn, QString& strField, QString& strVal);

//! GET with the bearer token; IsSuccessful when the status is 200.
class UsersRequest {
public:
    QString Url;
    QString AccessToken;
    std::shared_ptr<HttpResponse> response;
    bool IsSuccessful = false;
    //! Url + "/enterprise/core/v1/user?expand=tenant".
    void GetUsersCSV(const CloudAccess& access);
};

class LocationsRequest {
public:
    QString Url;
    QString AccessToken;
    QString TenantID;
    std::shared_ptr<HttpResponse> response;
    bool IsSuccessful = false;
    //! Url + "/enterprise/twin/v1/digitaltwin/ref/" + TenantID + "/Descendants".
    void GetLocationsCSV(const CloudAccess& access);
};

class CloudOperationList {
public:
    //! Signs in with the services' CSV settings, whose operation id it sets.
    explicit CloudOperationList(const Services& services) : m_services(services) {}

    //! The user query's answer, or "Error in GetUsers" (after a message box
    //! naming the status) when it failed.
    QString GetUsers(const QString& token);
    //! The locations of the tenant, or "Error in GetLocationsCSV".
    QString GetLocationsCSV(const QString& token);

    //! The id of the first tenant after the user's name; unchanged when the
    //! answer does not have that shape.
    void ParseTenantId(const QString& usersText, const QString& userName);
    //! Locations of category 1.
    void CollectTopLocations(const QString& locationsText);
    //! Locations whose parent is a top-level location.
    void CollectOperations(const QString& locationsText);

    //! The dialog's Load: sign in, read the tenant and its locations. True
    //! when both answers arrived; message boxes as the dialog shows them, and
    //! one naming the error when the configured address cannot be used.
    //! listReady runs once the user's answer arrived, whether the locations
    //! did or not, just before "Load Completed!": the dialog refills its list
    //! there.
    bool Load(const QString& userName, const std::function<void()>& listReady = {});
    //! Turns the chosen name into the operation id (and CsvExpPlantId). Before
    //! a Load that got its answers nothing changes; an empty list clears the
    //! id; a name not in the list keeps it.
    void ResolveOperationId(const QString& chosenName, QString& operationId) const;

    QString tenantId() const { return m_tenantId; }
    QStringList topLocationIds() const { return m_topIds; }
    QStringList topLocationNames() const { return m_topNames; }
    QStringList operationIds() const { return m_operationIds; }
    QStringList operationNames() const { return m_operationNames; }

private:
    bool LoadAnswers(const QString& userName, const std::function<void()>& listReady);

    CloudAccess access() const;

    const Services& m_services;
    QString m_tenantId;
    QStringList m_topIds;
    QStringList m_topNames;
    QStringList m_operationIds;
    QStringList m_operationNames;
    bool m_loaded = false;
};

} // namespace limsbridge
