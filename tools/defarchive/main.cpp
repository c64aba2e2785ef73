// lb-defarchive: writes a definition archive (a zip file with the entries
// collector, locale, version, definition.xml, help.chm and Browser.exe) for
// trying the definition upload by hand.
//
//   lb-defarchive [--collector ID] [--locale L] [--version V]
//                 [--field NAME=TEXT]... [--drop-field NAME]...
//                 [--feature KEY=VALUE=DESCRIPTION]... [--no-features]
//                 [--help-file PATH] [--browser-file PATH] [--omit ENTRY]...
//                 OUTPUT.g2_Server_lu
//
// Without options the archive is a complete sample definition "LBTEST",
// locale 1033, version 1.0, with two features. --field changes one of the 28
// fields of g2_server_lu (or adds one, to make a faulty archive), --feature
// replaces the sample features by the ones given, --omit leaves an entry out.

#include "support/DefinitionArchive.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

using limsbridge::testing::DefinitionArchive;

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: lb-defarchive [--collector ID] [--locale L] [--version V] "
                 "[--field NAME=TEXT]... [--drop-field NAME]... [--feature KEY=VALUE=DESCRIPTION]... "
                 "[--no-features] [--help-file PATH] [--browser-file PATH] [--omit ENTRY]... OUTPUT\n");
    return 2;
}

bool readFile(const QString& path, QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "lb-defarchive: cannot read %s\n", qPrintable(path));
        return false;
    }
    bytes = file.readAll();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    DefinitionArchive archive;
    bool featuresGiven = false;
    QString output;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        const bool hasValue = !args.isEmpty();
        if (arg == "--no-features") {
            archive.features.clear();
            featuresGiven = true;
        } else if (!arg.startsWith("--")) {
            if (!output.isEmpty())
                return usage();
            output = arg;
        } else if (!hasValue) {
            return usage();
        } else {
            const QString value = args.takeFirst();
            if (arg == "--collector") {
                archive.collector = value;
            } else if (arg == "--locale") {
                archive.locale = value;
            } else if (arg == "--version") {
                archive.version = value;
            } else if (arg == "--field") {
                const qsizetype equals = value.indexOf('=');
                if (equals <= 0)
                    return usage();
                archive.setField(value.left(equals), value.mid(equals + 1));
            } else if (arg == "--drop-field") {
                archive.removeField(value);
            } else if (arg == "--feature") {
                const QStringList parts = value.split('=');
                if (parts.size() != 3)
                    return usage();
                if (!featuresGiven)
                    archive.features.clear();
                featuresGiven = true;
                archive.features.append(DefinitionArchive::feature(parts[0], parts[1], parts[2]));
            } else if (arg == "--help-file") {
                if (!readFile(value, archive.help))
                    return 1;
            } else if (arg == "--browser-file") {
                if (!readFile(value, archive.browser))
                    return 1;
            } else if (arg == "--omit") {
                archive.omitted.append(value);
            } else {
                return usage();
            }
        }
    }
    if (output.isEmpty())
        return usage();
    QString error;
    if (!archive.write(output, &error)) {
        std::fprintf(stderr, "lb-defarchive: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
