#include "core/ConfigFileBounds.h"

#include <QXmlStreamReader>

namespace limsbridge::ConfigFileBounds {

namespace {

// Reads the XML through once, counting on from the depth and the number of
// elements already met around it.
bool checkStructure(QXmlStreamReader& reader, int depth, qint64 elements, QString& why) {
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            if (!reader.entityDeclarations().isEmpty()) {
                why = QStringLiteral("The configuration file declares entities, which a configuration "
                                     "never holds");
                return false;
            }
            break;
        case QXmlStreamReader::StartElement:
            if (++depth > kMaxDepth) {
                why = QStringLiteral("The configuration file nests elements more than ") +
                      QString::number(kMaxDepth) + QStringLiteral(" deep");
                return false;
            }
            if (++elements > kMaxElements) {
                why = QStringLiteral("The configuration file holds more than ") +
                      QString::number(kMaxElements) + QStringLiteral(" elements");
                return false;
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    // A malformed file is the parser's to report, with its line and column.
    return true;
}

} // namespace

bool Check(QIODevice& file, QString& why) {
    const qint64 size = file.size();
    if (size > kMaxBytes) {
        why = QStringLiteral("The configuration file is ") + QString::number(size) +
              QStringLiteral(" bytes long, more than the ") + QString::number(kMaxBytes) +
              QStringLiteral(" bytes a configuration may have");
        return false;
    }
    QXmlStreamReader reader(&file);
    return checkStructure(reader, 0, 0, why);
}

bool CheckContent(const QString& content, int depth, qint64 elements, QString& why) {
    // One element around the content makes a document of it; it stands for
    // the element the content fills, so it is counted as already met.
    QXmlStreamReader reader(QStringLiteral("<content>") + content + QStringLiteral("</content>"));
    return checkStructure(reader, depth - 1, elements - 1, why);
}

} // namespace limsbridge::ConfigFileBounds
