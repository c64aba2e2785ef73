// Help pages: the application's help location and the routine that shows one
// numbered topic from it.
#pragma once

#include <QString>
#include <QStringList>

namespace limsbridge {

class Services;

//! The help folder for a home and the program's folder: the home's "help"
//! folder when it exists, otherwise the pages installed beside the program
//! (the "help" folder next to the program's "bin" folder, then one inside it),
//! and the home's folder again when neither exists.
QString HelpFolder(const QString& home, const QString& programFolder);
//! HelpFolder of the home and the running program's folder: where the
//! program's help pages are.
QString ProgramHelpFolder();
//! The page of a topic: the services' help folder + "/" + topic + ".html".
QString HelpTopicPage(const Services& services, const QString& topic);
//! Opens the page of a topic (callers pass numeric ids as text). False when
//! nothing was shown: the topic has no page, no window may be shown (the
//! service), the process has no display or the desktop has no handler for
//! the page.
bool ShowHelpTopic(const Services& services, const QString& topic);
//! Every topic id the program's windows and message boxes open; each has a page.
const QStringList& HelpTopicIds();

} // namespace limsbridge
