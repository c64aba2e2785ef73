// What the definition-upload tests share: the program's process objects over a
// substitute plant database in interactive mode, a file dialog answered with a
// path, message boxes and activity lines recorded, and the three tables an
// upload writes read back as text so that "unchanged" can be compared.
#pragma once

#include "core/ActivityLog.h"
#include "core/MessageBoxPresenter.h"
#include "plantdb/DefinitionFileQuestion.h"
#include "support/DefinitionArchive.h"
#include "support/plantdb/PlantDbEnvironment.h"

#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace limsbridge::testing {

class PathAnswer : public DefinitionFileQuestion {
public:
    QString AskDefinitionFile(const QString& title, const QString& filterName, const QString& pattern,
                              const QString& initialFolder) override;
    void setBusy(bool busy) override { busyCalls << busy; }

    QString path;
    QStringList asked; //!< title, filter name, pattern and folder of the last question
    QList<bool> busyCalls;
};

class RecordedBoxes : public MessageBoxPresenter {
public:
    int show(const QString& prompt, int buttons, const QString& title, const QString&, int) override;
    QStringList prompts;
    QStringList titles;
    QList<int> buttons;
};

class RecordedActivity : public ActivitySink {
public:
    int lineCount() const override { return int(lines.size()); }
    void appendLine(const QString& text) override;
    void clear() override {}
    QStringList lines;
    //! Called with each line as it is appended.
    std::function<void(const QString&)> onLine;
};

class DefUploadFixture {
public:
    //! dbType 1 Oracle dialect, 2 SQL Server dialect; call LB_REQUIRE_PG() first.
    explicit DefUploadFixture(int dbType);
    ~DefUploadFixture();

    PlantDbEnvironment& env() { return m_env; }
    PlantDb& plant() { return m_env.plant(); }
    //! Writes the archive into a folder outside the application home.
    QString writeArchive(const DefinitionArchive& archive, const QString& name = "new.g2_Server_lu");
    //! Runs one upload with the dialog answering path (empty: cancelled).
    bool upload(const QString& path);
    //! The rows of FILES (bytes as their MD5), g2_server_lu and g2_lu_f_lu.
    QString tables();
    //! A definition registered before the test, with a file and a feature.
    void addEarlierDefinition(const QString& collector, const QString& locale, const QString& version);
    //! The folder the binaries of an identity are extracted to.
    QString versionFolder(const DefinitionArchive& archive) const;

    PathAnswer answer;
    RecordedBoxes boxes;
    RecordedActivity activity;

private:
    PlantDbEnvironment m_env;
    QTemporaryDir m_archives;
};

} // namespace limsbridge::testing
