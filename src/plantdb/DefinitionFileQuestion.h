// How the definition upload asks the user for the archive to register. The
// user interface answers with its open-file dialog; tests answer with a path.
#pragma once

#include <QString>

namespace limsbridge {

//! The dialog's title.
inline constexpr const char* kDefinitionFileTitle = "Please Locate your new Definition File.";
//! The dialog's filter: its description and its pattern, whose extension is
//! matched in any letter case (see IsDefinitionFileName).
inline constexpr const char* kDefinitionFilterName = "G2_Server_LU Files ";
inline constexpr const char* kDefinitionFilterPattern = "*.g2_Server_lu";

//! True when the path ends in the archives' extension ".g2_Server_lu", in any letter case.
bool IsDefinitionFileName(const QString& path);

class DefinitionFileQuestion {
public:
    virtual ~DefinitionFileQuestion() = default;

    //! Shows the open-file dialog with the title, the filter (description and
    //! pattern) and the initial folder given; returns the chosen file's path,
    //! or an empty text when the user cancelled.
    virtual QString AskDefinitionFile(const QString& title, const QString& filterName, const QString& pattern,
                                      const QString& initialFolder) = 0;

    //! Shows the busy pointer (true) while the upload works, and the normal
    //! one again (false) when it ends. Nothing to do without a display.
    virtual void setBusy(bool /*busy*/) {}
};

} // namespace limsbridge
