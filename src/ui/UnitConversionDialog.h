// The unit conversion table: the switch and the 100 conversion entries, each
// a source unit, a kind (a factor or one of the two temperature conversions)
// and a target unit. An apply writes every key or none.
#pragma once

#include <QDialog>
#include <QStringList>

class QTableWidget;

namespace limsbridge {

class Services;

class UnitConversionDialog : public QDialog {
    Q_OBJECT
public:
    explicit UnitConversionDialog(const Services& services, QWidget* parent = nullptr);

    void loadControls();
    bool LoadSettings();
    //! False, with nothing stored, when a factor of a multiplying row is not
    //! a number; a message names every such row and its problem.
    bool ApplySettings();

    static constexpr int kRows = 100;
    //! The grid's columns.
    enum Column { Enabled = 0, FromUnit = 1, Kind = 2, Factor = 3, ToUnit = 4 };

private:
    const Services& m_services;
    void setKind(int row, const QString& kind);
    QString kind(int row) const;
    void reportProblems(const QStringList& problems) const;

    QTableWidget* m_grid = nullptr;
};

} // namespace limsbridge
