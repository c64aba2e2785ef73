// How a running import tells the window where it is: which facility of how
// many, and how far through that facility's records. The main window
// implements it; service mode and the tests give none, and then the run
// neither reports nor lets events run beyond its own points.
#pragma once

#include <QElapsedTimer>
#include <QString>

namespace limsbridge {

class ImportProgress {
public:
    virtual ~ImportProgress() = default;

    //! Facility index (1-based) of count, with its file name and display name.
    virtual void facilityStarted(int index, int count, const QString& facility, const QString& name) = 0;
    //! Record (1-based) of count within the current facility.
    virtual void recordReached(int record, int count) = 0;
    //! The run is over, whatever its outcome.
    virtual void runEnded() = 0;
};

//! A run's reports to its display, if it has one.
class ImportProgressReporter {
public:
    //! The display is not owned; null: nothing is reported.
    explicit ImportProgressReporter(ImportProgress* display) : m_display(display) {}

    //! Tells the display that a facility begins, and lets pending events run once.
    void facility(int index, int count, const QString& facility, const QString& name);
    //! Tells the display the record reached; at most a few times a second it
    //! is passed on and pending events run, so the window repaints and can
    //! take a close request between two writes.
    void record(int record, int count);
    //! Tells the display that the run ended.
    void ended();

private:
    ImportProgress* m_display;
    QElapsedTimer m_sinceLastReport;
};

} // namespace limsbridge
