// Filling the picker's rows with each variable's fields from its facility
// schema: on a thread of its own, one connection per facility, two
// statements each, so that the window is shown and answers at once.
#include "ui/VariablePickerDialog.h"

#include "core/Globals.h"
#include "core/MessageBoxHandler.h"
#include "plantdb/ConnectionManager.h"
#include "plantdb/VariableDetails.h"
#include "platform/DbConnection.h"

#include <QLabel>
#include <QSet>

#include <exception>

namespace limsbridge {

namespace {

VariablePickerModel::FacilityDetails readFacility(DbConnection& connection, const QString& facility,
                                                  const QString& facilityName,
                                                  const QSet<qint32>& variables) {
    VariablePickerModel::FacilityDetails read;
    read.facility = facility;
    read.facilityName = facilityName;
    try {
        connection.Open();
    } catch (const std::exception&) {
        return read;
    }
    read.connected = true;
    try {
        read.details = ReadVariableDetails(connection, variables);
    } catch (const std::exception&) {
        // The rows keep their key cells and the facility name.
        read.details.clear();
    }
    for (auto detail = read.details.cbegin(); detail != read.details.cend(); ++detail)
        read.searchTexts.insert(detail.key(), VariablePickerModel::SearchText(facilityName, detail.value()));
    connection.Close();
    return read;
}

} // namespace

void VariablePickerDialog::startReadingDetails(std::vector<FacilityJob> jobs) {
    // The settings are the same for every facility: when they cannot
    // configure a manager, say so once and leave every row with its keys.
    ConnectionManager manager;
    bool configured = false;
    try {
        configured = ConfigureConnectionManager(manager);
        if (configured)
            for (FacilityJob& job : jobs) {
                job.connection = std::make_unique<DbConnection>();
                manager.ConfigCnn4FACILITY(*job.connection, job.facility);
            }
    } catch (const std::exception&) {
        configured = false;
    }
    if (!configured) {
        if (MsgBoxHandler)
            MsgBoxHandler->QorMsgBox("Unable to init Vell OXMO Connection Manager", 48);
        jobs.clear();
    }
    m_loading = true;
    m_loadStatus->setText(QStringLiteral("Reading the variables' details..."));
    if (jobs.empty()) {
        finishLoading();
        return;
    }
    m_stopReading = std::make_shared<std::atomic<bool>>(false);
    m_reader = std::thread([this, jobs = std::move(jobs), stop = m_stopReading]() mutable {
        const int total = int(jobs.size());
        for (int done = 0; done < total && !*stop; ++done) {
            FacilityJob& job = jobs[size_t(done)];
            auto read = std::make_shared<VariablePickerModel::FacilityDetails>(
                readFacility(*job.connection, job.facility, job.facilityName, job.variables));
            // A connection belongs to the thread that opened it.
            job.connection.reset();
            QMetaObject::invokeMethod(
                this, [this, read, done, total] { facilityRead(std::move(*read), done + 1, total); },
                Qt::QueuedConnection);
        }
    });
}

void VariablePickerDialog::facilityRead(VariablePickerModel::FacilityDetails details, int done, int total) {
    m_model->setFacilityDetails(std::move(details));
    m_loadStatus->setText(
        QStringLiteral("Reading the variables' details: %1 of %2 facilities").arg(done).arg(total));
    if (done == total) {
        stopReadingDetails();
        finishLoading();
    }
}

void VariablePickerDialog::stopReadingDetails() {
    if (m_stopReading)
        *m_stopReading = true;
    if (m_reader.joinable())
        m_reader.join();
    m_stopReading.reset();
}

} // namespace limsbridge
