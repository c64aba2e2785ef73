/*
 * Splits an error answer into code and description records using only removals and splits, with no
 * JSON parser, so a description holding a comma or colon is cut there.
 */
#include "csvcloud/CloudError.h"

#include <QStringList>

namespace limsbridge {

QList<CloudError> CloudError::ParseText(const QString& sResponseText) {
    QString text = sResponseText;
    text.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    QList<CloudError> errors;
    for (QString piece : text.split(QLatin1Char(','))) {
        piece.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
        // The chop removes the value's closing quote: "code":"E1" becomes "code":"E1 and splits
        // into "code" and "E1, giving code "code" and description "E1".
        piece.chop(1);
        const QStringList parts = piece.split(QLatin1Char(':'));
        // Reading stops at the first piece without this shape; records read before it are kept.
        if (piece.isEmpty() || parts.size() < 2 || parts[0].size() < 2) {
            errors.append({QString(), text});
            break;
        }
        errors.append({parts[0].mid(1, parts[0].size() - 2), parts[1].mid(1)});
    }
    return errors;
}

} // namespace limsbridge
