// Catches what the process writes on standard error while it exists, so that
// a test reads the lines the program gives the journal. Standard error is
// sent to a temporary file and put back by the destructor.
#pragma once

#include <QString>
#include <QTemporaryFile>

namespace limsbridge::testing {

class StandardErrorCapture {
public:
    StandardErrorCapture();
    ~StandardErrorCapture();
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    //! Everything written on standard error since the capture began.
    QString text() const;
    //! Forgets what was written so far.
    void clear();

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};

} // namespace limsbridge::testing
