/*
 * Fills a file-name template with parts of a moment. Each of the five groups puts a long or short
 * token against its Qt date pattern; only the first occurrence of one token per group is replaced,
 * and the search ignores case.
 */
#include "csvcloud/CsvDateTokens.h"

#include <array>

namespace limsbridge {

namespace {

struct TokenGroup {
    const char* firstToken;
    const char* firstPattern;
    const char* secondToken;
    const char* secondPattern;
};

// Qt's patterns for the parts; "{n}" is the minute, as in the file names users write.
constexpr std::array<TokenGroup, 5> kGroups{{
    {"{m}", "M", "{mm}", "MM"},
    {"{yyyy}", "yyyy", "{yy}", "yy"},
    {"{d}", "d", "{dd}", "dd"},
    {"{h}", "H", "{hh}", "HH"},
    {"{n}", "m", "{nn}", "mm"},
}};

} // namespace

QString ReplaceDateTokens(const QString& fileNameTemplate, const QDateTime& moment) {
    // An invalid moment gives an empty string, not the template unchanged.
    if (!moment.isValid())
        return QString();
    QString result = fileNameTemplate;
    for (const TokenGroup& group : kGroups) {
        // Lowered again in each round because the earlier replacements have changed the text and
        // its positions.
        const QString lower = result.toLower();
        QString token = QString::fromLatin1(group.firstToken);
        QString pattern = QString::fromLatin1(group.firstPattern);
        qsizetype at = lower.indexOf(token);
        // The group's second token is tried only when the first is missing, so a template holding
        // both {yyyy} and {yy} gets only {yyyy} replaced; for day five {d} gives "5" and {dd}
        // gives "05".
        if (at < 0) {
            token = QString::fromLatin1(group.secondToken);
            pattern = QString::fromLatin1(group.secondPattern);
            at = lower.indexOf(token);
        }
        if (at >= 0)
            result = result.left(at) + moment.toString(pattern) + result.mid(at + token.size());
    }
    return result;
}

} // namespace limsbridge
