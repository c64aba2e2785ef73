/*
 * Makes random GUID text through QUuid for unique names.
 */
#include "service/UniqueId.h"

#include <QUuid>

namespace limsbridge {

QString UniqueId::GetNewGUID() const {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace limsbridge
