#include "core/ConfigFileBounds.h"

#include <QXmlStreamReader>

namespace limsbridge::ConfigFileBounds {

bool Check(QIODevice& file, QString& why) {
    const qint64 size = file.size();
    if (size > kMaxBytes) {
        why = QStringLiteral("The configuration file is ") + QString::number(size) +
              QStringLiteral(" bytes long, more than the ") + QString::number(kMaxBytes) +
              QStringLiteral(" bytes a configuration may have");
        return false;
    }
    QXmlStreamReader reader(&file);
    int depth = 0;
    qint64 elements = 0;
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

} // namespace limsbridge::ConfigFileBounds
