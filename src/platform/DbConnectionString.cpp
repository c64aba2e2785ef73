/*
 * Splits a connection string into key=value pairs once, at construction, keeping them in order,
 * and answers lookups by key compared case-insensitively with runs of whitespace collapsed. A key
 * given twice keeps its first spelling and place but takes the last value. quotedValue writes a
 * value so that this parser reads it back unchanged.
 */
#include "platform/DbConnectionString.h"

namespace limsbridge {

DbConnectionString::DbConnectionString(const QString& text) : m_raw(text) {
    parse();
}

// For example, " Data   Source " becomes "data source", so both spellings find the same pair.
QString DbConnectionString::normalizedKey(const QString& key) {
    return key.simplified().toLower();
}

QString DbConnectionString::quotedValue(const QString& value) {
    // A value that is trimmed, holds no ';' and starts with no quote or '{' already parses back as
    // itself; any other value is double-quoted with its inner quotes doubled.
    const bool plain = value == value.trimmed() && !value.contains(QLatin1Char(';')) &&
                       !value.startsWith(QLatin1Char('"')) && !value.startsWith(QLatin1Char('\'')) &&
                       !value.startsWith(QLatin1Char('{'));
    if (plain)
        return value;
    QString doubled = value;
    doubled.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

bool DbConnectionString::contains(const QString& key) const {
    const QString wanted = normalizedKey(key);
    for (const auto& pair : m_pairs)
        if (normalizedKey(pair.first) == wanted)
            return true;
    return false;
}

QString DbConnectionString::value(const QString& key) const {
    const QString wanted = normalizedKey(key);
    for (const auto& pair : m_pairs)
        if (normalizedKey(pair.first) == wanted)
            return pair.second;
    return {};
}

// Values may be quoted with '…' or "…" (the quote doubled inside) or, as ODBC
// driver names are, wrapped in {…}; such a value may hold ';'. Pieces without
// '=' and empty pieces are ignored.
void DbConnectionString::parse() {
    const QString& text = m_raw;
    const qsizetype length = text.size();
    qsizetype pos = 0;
    while (pos < length) {
        const qsizetype equals = text.indexOf('=', pos);
        const qsizetype semicolon = text.indexOf(';', pos);
        // A piece with no '=' before its ';' is skipped; once no ';' remains, the rest of the text
        // is dropped.
        if (equals < 0 || (semicolon >= 0 && semicolon < equals)) {
            if (semicolon < 0)
                break;
            pos = semicolon + 1;
            continue;
        }
        const QString key = text.mid(pos, equals - pos).trimmed();
        pos = equals + 1;
        while (pos < length && text.at(pos).isSpace())
            ++pos;
        QString value;
        const QChar first = pos < length ? text.at(pos) : QChar();
        // For example, Password='a''b' x; gives a'b: a doubled quote stands for one, and text
        // after the closing quote up to ';' is dropped.
        if (first == '"' || first == '\'') {
            ++pos;
            while (pos < length) {
                if (text.at(pos) == first) {
                    if (pos + 1 < length && text.at(pos + 1) == first) {
                        value += first;
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                value += text.at(pos++);
            }
            const qsizetype end = text.indexOf(';', pos);
            pos = end < 0 ? length : end + 1;
        } else if (first == '{') {
            // The braces stay in the value: Driver={SQL Server};x=1 gives "{SQL Server}". A ';'
            // counts only after the first '}'.
            const qsizetype close = text.indexOf('}', pos);
            const qsizetype end = text.indexOf(';', close < 0 ? pos : close);
            value = text.mid(pos, (end < 0 ? length : end) - pos).trimmed();
            pos = end < 0 ? length : end + 1;
        } else {
            const qsizetype end = text.indexOf(';', pos);
            value = text.mid(pos, (end < 0 ? length : end) - pos).trimmed();
            pos = end < 0 ? length : end + 1;
        }
        // A piece with an empty key still consumes its value, so the next pair starts after it.
        if (key.isEmpty())
            continue;
        const QString normalized = normalizedKey(key);
        bool replaced = false;
        for (auto& pair : m_pairs) {
            if (normalizedKey(pair.first) == normalized) {
                pair.second = value;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            m_pairs.append({key, value});
    }
}

} // namespace limsbridge
