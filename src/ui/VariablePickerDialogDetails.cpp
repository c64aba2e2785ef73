// Filling the picker's rows with each variable's fields from its facility
// schema, one facility connection at a time.
#include "ui/VariablePickerDialog.h"

#include "core/Globals.h"
#include "core/LocationPath.h"
#include "core/MessageBoxHandler.h"
#include "core/TextConversions.h"
#include "plantdb/ConnectionManager.h"
#include "plantdb/VariableTypeCode.h"
#include "platform/DbConnection.h"
#include "platform/DbRecordset.h"
#include "platform/DbValue.h"

#include <QTableWidget>

#include <exception>

namespace limsbridge {

void VariablePickerDialog::FillVariableDetails() {
    m_managerFailed = false;
    m_failedFacilities.clear();
    std::unique_ptr<DbConnection> connection;
    QString current;
    for (int row = 0; row < m_list->rowCount(); ++row) {
        const QString facility = m_list->item(row, FacilID)->text();
        const qint32 id = m_list->item(row, VarId)->data(Qt::DisplayRole).toInt();
        // A facility whose connection failed is not tried again in this
        // fill: each attempt could wait out the whole connection time-out.
        if (facility != current && !m_failedFacilities.contains(facility)) {
            connection.reset();
            current.clear();
            connection = OpenFacilityConnection(facility);
            if (connection)
                current = facility;
            else
                m_failedFacilities.insert(facility);
        }
        if (facility != current)
            continue;
        m_list->item(row, Facility)->setText(m_facilityNames ? m_facilityNames->Item(facility) : QString());
        VariableDetail detail;
        if (ReadVariableDetails(id, *connection, detail))
            fillRow(row, detail);
    }
}

std::unique_ptr<DbConnection> VariablePickerDialog::OpenFacilityConnection(const QString& facility) {
    if (m_managerFailed)
        return nullptr;
    try {
        ConnectionManager manager;
        if (!ConfigureConnectionManager(manager)) {
            // Settings that cannot configure a manager fail for every
            // facility alike: say so once.
            m_managerFailed = true;
            if (MsgBoxHandler)
                MsgBoxHandler->QorMsgBox("Unable to init Vell OXMO Connection Manager", 48);
            return nullptr;
        }
        auto connection = std::make_unique<DbConnection>();
        manager.ConfigCnn4FACILITY(*connection, facility);
        connection->Open();
        return connection;
    } catch (const std::exception&) {
        return nullptr;
    }
}

void VariablePickerDialog::fillRow(int row, const VariableDetail& detail) {
    m_list->item(row, VarNum)->setData(Qt::DisplayRole, detail.varnum);
    const std::pair<Column, QString> cells[] = {
        {LocationPath, detail.locationPath},
        {VarName, detail.name},
        {Units, detail.units},
        {LimsLocation, detail.limsLocation},
        {LimsTest, detail.limsTest},
        {LimsUd1, detail.limsUd1},
        {LimsUd2, detail.limsUd2},
        {LimsUd3, detail.limsUd3},
        {TrackEvery, detail.frequencyName},
        {Type, detail.kindName},
        {DecPl, detail.decimalPlaces},
        {Description, detail.description},
    };
    for (const auto& [column, text] : cells)
        m_list->item(row, column)->setText(text);
}

bool VariablePickerDialog::ReadVariableDetails(qint32 variableId, DbConnection& connection,
                                               VariableDetail& detail) {
    try {
        DbRecordset row("select varnum,name,locid,vartype,units,decplaces,description,lims_loc,lims_test,"
                        "lims_ud1,lims_ud2,lims_ud3 from vardesc where varid=" +
                            QString::number(variableId),
                        connection);
        if (row.Eof())
            return false;
        auto text = [&row](const char* field) {
            return DbValue::textOf(row.Field(QString::fromLatin1(field)));
        };
        detail.varnum = qint32(TextConversions::Val(text("varnum")));
        const QString locid = text("locid");
        detail.locationPath = !locid.isEmpty() && TextConversions::IsNumeric(locid)
                                  ? GetLocationPath(locid, connection)
                                  : QString();
        const QString vartype = text("vartype");
        detail.frequencyName = VariableTypeCode::FrequencyName(vartype);
        detail.kindName = VariableTypeCode::TypeName(vartype);
        const QString decimalPlaces = text("decplaces");
        detail.decimalPlaces =
            TextConversions::IsNumeric(decimalPlaces) ? decimalPlaces : QStringLiteral("0");
        if (detail.decimalPlaces == "9999")
            detail.decimalPlaces = QStringLiteral("Not Fixed");
        detail.name = text("name");
        detail.units = text("units");
        detail.description = text("description");
        detail.limsLocation = text("lims_loc");
        detail.limsTest = text("lims_test");
        detail.limsUd1 = text("lims_ud1");
        detail.limsUd2 = text("lims_ud2");
        detail.limsUd3 = text("lims_ud3");
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace limsbridge
