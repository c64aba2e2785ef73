/*
 * Checks that a definition's three identity values can serve as folder names, and takes the first
 * field of each value's small text file.
 */
#include "plantdb/DefinitionIdentity.h"

#include <QRegularExpression>

namespace limsbridge {

bool DefinitionIdentity::usableAsFolders() const {
    return IsPlainFolderName(collector) && IsPlainFolderName(locale) && IsPlainFolderName(version);
}

// The line "a,b",c gives a,b and the line " abc , d" gives abc. A quote without its closing quote
// keeps the rest of the line, and blanks inside quotes stay.
QString DefinitionFirstField(const QByteArray& content) {
    QString text = QString::fromUtf8(content);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const qsizetype lineEnd = text.indexOf(QRegularExpression("[\r\n]"));
    const QString line = lineEnd < 0 ? text : text.left(lineEnd);
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith('"')) {
        const qsizetype closing = trimmed.indexOf('"', 1);
        return closing < 0 ? trimmed.mid(1) : trimmed.mid(1, closing - 1);
    }
    const qsizetype comma = line.indexOf(',');
    return (comma < 0 ? line : line.left(comma)).trimmed();
}

// Because ".." is refused anywhere in the value, a name like "v1..2" is refused too.
bool IsPlainFolderName(const QString& value) {
    return !value.isEmpty() && value != "." && !value.contains('/') && !value.contains('\\') &&
           !value.contains("..") && !value.contains(QChar(0));
}

} // namespace limsbridge
