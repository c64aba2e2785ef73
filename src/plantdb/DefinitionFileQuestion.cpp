#include "plantdb/DefinitionFileQuestion.h"

namespace limsbridge {

bool IsDefinitionFileName(const QString& path) {
    // The pattern without its "*".
    return path.endsWith(QString::fromLatin1(kDefinitionFilterPattern).mid(1), Qt::CaseInsensitive);
}

} // namespace limsbridge
