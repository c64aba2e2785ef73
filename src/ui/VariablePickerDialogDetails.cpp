// Filling the picker's rows with each variable's fields from its facility
// schema: on two threads of their own, one connection per facility, two
// statements each, so that the window is shown and answers at once. Two
// facilities are read at a time, so that one's rows are turned into records
// while the server answers the other's statements.
#include "ui/VariablePickerDialog.h"

#include "core/Services.h"
#include "plantdb/ConnectionManager.h"
#include "plantdb/VariableDetails.h"
#include "platform/DbConnection.h"

#include <QLabel>
#include <QSet>

#include <algorithm>
#include <exception>

namespace limsbridge {

namespace {

constexpr int kReadingThreads = 2;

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
    ConnectionManager manager(m_services.logger());
    bool configured = false;
    try {
        configured = ConfigureConnectionManager(manager, m_services.config());
        if (configured)
            for (FacilityJob& job : jobs) {
                job.connection = std::make_unique<DbConnection>();
                manager.ConfigCnn4FACILITY(*job.connection, job.facility);
            }
    } catch (const std::exception&) {
        configured = false;
    }
    if (!configured) {
        m_services.ask("Unable to init Vell OXMO Connection Manager", 48);
        jobs.clear();
    }
    m_loading = true;
    m_loadStatus->setText(QStringLiteral("Reading the variables' details..."));
    if (jobs.empty()) {
        finishLoading();
        return;
    }
    m_stopReading = std::make_shared<std::atomic<bool>>(false);
    m_facilitiesRead = 0;
    m_facilitiesToRead = int(jobs.size());
    // The threads share the jobs; each takes the next facility not yet taken.
    auto shared = std::make_shared<std::vector<FacilityJob>>(std::move(jobs));
    auto next = std::make_shared<std::atomic<size_t>>(0);
    const int threads = std::min(kReadingThreads, m_facilitiesToRead);
    for (int t = 0; t < threads; ++t)
        m_readers.emplace_back([this, shared, next, stop = m_stopReading] {
            for (size_t taken = (*next)++; taken < shared->size() && !*stop; taken = (*next)++) {
                FacilityJob& job = (*shared)[taken];
                auto read = std::make_shared<VariablePickerModel::FacilityDetails>(
                    readFacility(*job.connection, job.facility, job.facilityName, job.variables));
                // A connection belongs to the thread that opened it.
                job.connection.reset();
                QMetaObject::invokeMethod(
                    this, [this, read] { facilityRead(std::move(*read)); }, Qt::QueuedConnection);
            }
        });
}

void VariablePickerDialog::facilityRead(VariablePickerModel::FacilityDetails details) {
    m_model->setFacilityDetails(std::move(details));
    ++m_facilitiesRead;
    m_loadStatus->setText(QStringLiteral("Reading the variables' details: %1 of %2 facilities")
                              .arg(m_facilitiesRead)
                              .arg(m_facilitiesToRead));
    if (m_facilitiesRead == m_facilitiesToRead) {
        stopReadingDetails();
        finishLoading();
    }
}

void VariablePickerDialog::stopReadingDetails() {
    if (m_stopReading)
        *m_stopReading = true;
    for (std::thread& reader : m_readers)
        if (reader.joinable())
            reader.join();
    m_readers.clear();
    m_stopReading.reset();
}

} // namespace limsbridge
