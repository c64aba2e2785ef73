// The two pickers of the additional-info grid: a source field identifier from
// the source field catalogue (or typed), and a facility additional-info column
// of the plant database. Each ends with boolCancel and ReturnValue for its
// opener; a frame close is a cancel.
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QTreeView;

namespace limsbridge {

class Services;

class TextRowsModel;
class VariableGatherer;

class SourceFieldPicker : public QDialog {
    Q_OBJECT
public:
    explicit SourceFieldPicker(const Services& services, QWidget* parent = nullptr);

    void FillSourceList();

    QString ReturnValue;
    bool boolCancel = false;

    void done(int result) override;

private:
    const Services& m_services;
    TextRowsModel* m_rows = nullptr;
    QTreeView* m_list = nullptr;
    QLineEdit* m_fieldId = nullptr;
};

class PlantColumnPicker : public QDialog {
    Q_OBJECT
public:
    explicit PlantColumnPicker(const Services& services, QWidget* parent = nullptr);

    //! Fills the list from varGatherer (nothing without one).
    void FillTargetList();

    VariableGatherer* varGatherer = nullptr;
    QString ReturnValue;
    bool boolCancel = false;

    void done(int result) override;

private:
    const Services& m_services;
    TextRowsModel* m_rows = nullptr;
    QTreeView* m_list = nullptr;
};

} // namespace limsbridge
