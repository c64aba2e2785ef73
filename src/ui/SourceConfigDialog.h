// The source configuration dialog: the laboratory connection (with templates,
// a connection test and a view of the stored connection string), the source
// query with its test over a chosen date range, and the matching and approval
// switches. An apply writes every key or none.
#pragma once

#include <QDialog>

#include <memory>

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTableWidget;
class QLineEdit;

namespace limsbridge {

class Services;

class DbConnection;

class SourceConfigDialog : public QDialog {
    Q_OBJECT
public:
    explicit SourceConfigDialog(const Services& services, QWidget* parent = nullptr);
    ~SourceConfigDialog() override;

    //! Loads the controls; "Failed to refresh UI from CONFIG" when that fails.
    void loadControls();
    bool LoadSettings();
    //! Fills the connection fields from the keys "K52907\" + prefix + name.
    bool LoadConnectionFields(const QString& prefix);
    bool ApplySettings();
    QString BuildTestConnectionString() const;
    //! Connects with the unsaved settings; the outcome shows in the status bar.
    bool TestSourceConnection();
    //! Runs the query, as it would be saved, over a date range the user picks.
    void TestQuery();
    void HideTestResults();

    //! The query as it is saved and tested: line breaks become blanks, then trimmed.
    static QString QueryAsSaved(const QString& text);

private:
    const Services& m_services;
    QWidget* buildConnectionPage();
    QWidget* buildMatchingPage();
    QWidget* buildQueryPage();
    void dbTypeChosen(int index);
    void openTestConnection();

    QComboBox* m_templates = nullptr;
    QComboBox* m_dbType = nullptr;
    QPlainTextEdit* m_query = nullptr;
    QLineEdit* m_verdict = nullptr;
    QTableWidget* m_results = nullptr;
    QPushButton* m_hideResults = nullptr;
    QStatusBar* m_statusBar = nullptr;
    // The connection of the last test, kept until the next test or the dialog's end.
    std::unique_ptr<DbConnection> m_testConnection;
};

//! Shows the stored source connection string, asking first whether its password may be shown.
void ShowConnectionString(const Services& services, QWidget* owner);

} // namespace limsbridge
