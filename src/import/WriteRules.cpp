/*
 * Turns one laboratory result into the number, text and comment stored for a plant variable.
 * ChooseValue is the entry point: a blank result chooses nothing, a text-list variable takes the
 * result's position in its list, and a numeric result is converted to the variable's units and
 * rounded. Any other result goes through ApplySymbolRules. ValueText and NumberText give every
 * value a single text form, which SymbolPrefix, DecimalsToShow and FormatValueText then inspect.
 * AssembleComment joins the chosen comment part with the source's comment.
 */
#include "import/WriteRules.h"

#include "core/RoundToDigits.h"
#include "core/TextConversions.h"
#include "plantdb/VariableTypeCode.h"
#include "platform/DbValue.h"
#include "source/UnitConverter.h"
#include "source/VariableRecord.h"

#include <optional>

namespace limsbridge::WriteRules {

namespace {

bool isDigitOrPoint(QChar c) {
    return c.isDigit() || c == QLatin1Char('.');
}

// Where the first number of the text starts; -1 when it holds none.
qsizetype numberStart(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (isDigitOrPoint(c))
            return i;
        // A minus counts as the start only when a digit or point follows it, so "-5" starts at the
        // minus while "a-b" holds no number.
        if (c == QLatin1Char('-') && i + 1 < text.size() && isDigitOrPoint(text.at(i + 1)))
            return i;
    }
    return -1;
}

// The rounding every stored number gets: none for "keep the decimals".
double roundForVariable(double value, const VariableRecord& V) {
    if (V.gDecPlaces() == VariableRecord::kKeepDecimals)
        return value;
    return RoundToDigits(value, V.gDecPlaces());
}

} // namespace

QString NumberText(double value) {
    // Zero short-circuits to "0". Other values use 'g' with 15 significant digits, and the replace
    // turns a lower-case exponent such as "1e-05" into "1E-05".
    if (value == 0)
        return QStringLiteral("0");
    QString text = QString::number(value, 'g', 15);
    text.replace(QLatin1Char('e'), QLatin1Char('E'));
    return text;
}

QString ValueText(const QVariant& value) {
    const int type = value.typeId();
    // A null double gives the empty text rather than "0".
    if (type == QMetaType::Double || type == QMetaType::Float)
        return value.isNull() ? QString() : NumberText(value.toDouble());
    return DbValue::textOf(value);
}

QString SymbolPrefix(const QString& text) {
    const qsizetype start = numberStart(text);
    // Because a text without a number is returned whole and trimmed, callers can compare a trimmed
    // text with its prefix to tell that it holds no number.
    if (start < 0)
        return text.trimmed();
    // The prefix is left untrimmed: "< 0.5" gives "< ", so its length splits off the rest exactly.
    return text.left(start);
}

qint32 DecimalsToShow(const QVariant& result, qint32 decimalPlaces) {
    if (decimalPlaces != VariableRecord::kKeepDecimals)
        return decimalPlaces;
    // Blanks around a number are no digits: "10 " asks for two decimals, as "10" does.
    const QString text = ValueText(result).trimmed();
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    // Without a point the whole length counts, so "10" asks for 2 decimals. "3.25" gives 4 - 1 - 1
    // = 2.
    if (point < 0)
        return qint32(text.size());
    return qint32(text.size() - point - 1);
}

QString FormatValueText(const QVariant& value, qint32 decimals) {
    const QString text = ValueText(value);
    const QString trimmed = text.trimmed();
    // A text without any number, such as "ND", comes back trimmed and unpadded.
    if (trimmed == SymbolPrefix(trimmed))
        return trimmed;
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const qint32 present = point < 0 ? 0 : qint32(text.size() - point - 1);
    // Padding happens only when a point already exists: "5.1" with 3 decimals has 1 present and
    // becomes "5.100", while "5" has 0 present and stays "5".
    if (present > 0 && present < decimals)
        return text + QString(decimals - present, QLatin1Char('0'));
    return text;
}

bool ApplySymbolRules(const QVariant& result, const VariableRecord& V, const QString& sourceUnits,
                      const UnitConverter& converter, double& number, QString& text, QVariant& comment) {
    number = 0;
    const QString resultText = ValueText(result);
    // For a variable that allows no symbols, the whole result becomes the comment and nothing is
    // written.
    if (!V.gAllowSymbol()) {
        comment = resultText.trimmed();
        return false;
    }

    // A symbol that stands alone ("ND") and takes no number.
    for (int k = 0; k < V.SymbolCount(); ++k) {
        QString symbol;
        bool allowNumeric = false;
        qint16 rule = 0;
        double factor = 0;
        V.GetSymbolByIndex(k, symbol, allowNumeric, rule, factor);
        // Only symbols that take no number are compared with the whole, untrimmed result. Rule 4
        // stores the symbol's factor; every other rule stores zero.
        if (!allowNumeric && resultText == symbol) {
            text = resultText;
            number = rule == 4 ? factor : 0;
            comment = QVariant();
            return true;
        }
    }

    // A symbol in front of a number ("<5").
    QString prefix = SymbolPrefix(resultText);
    if (!prefix.isEmpty()) {
        // The rest is split off before the prefix is trimmed, so the rest begins exactly where the
        // number starts.
        const QString rest = resultText.mid(prefix.size());
        prefix = prefix.trimmed();
        for (int k = 0; k < V.SymbolCount(); ++k) {
            QString symbol;
            bool allowNumeric = false;
            qint16 rule = 0;
            double factor = 0;
            V.GetSymbolByIndex(k, symbol, allowNumeric, rule, factor);
            if (symbol != prefix)
                continue;
            // A matching symbol that allows numbers but is followed by something non-numeric ends
            // the search, and the result then becomes the comment.
            if (!TextConversions::IsNumeric(rest) && allowNumeric)
                break;
            // The symbol applies; a rest that is no number is an error that
            // leaves neither value nor comment.
            const std::optional<double> parsed = TextConversions::ToDouble(rest);
            if (!parsed) {
                comment = QVariant();
                return false;
            }
            // The rule applies to the converted, rounded number: if the conversion leaves "<5" at
            // 5, rule 2 stores 2.5 and rule 6 stores 10.
            double n = converter.GetConvertedResult(*parsed, sourceUnits, V.gUnits());
            n = roundForVariable(n, V);
            switch (rule) {
            case 0:
                number = n;
                break;
            case 2:
                number = n / 2;
                break;
            case 3:
                number = n * factor;
                break;
            case 4:
                number = factor;
                break;
            case 6:
                number = n * 2;
                break;
            // Any other rule code stores zero but still reports the symbol as applied.
            default:
                number = 0;
                break;
            }
            // The text uses the trimmed prefix, so "< 0.5" is stored as "<0.5" when the conversion
            // leaves 0.5 unchanged.
            text = prefix + NumberText(n);
            comment = QVariant();
            return true;
        }
    }

    comment = resultText.trimmed();
    return false;
}

ValueChoice ChooseValue(const QVariant& result, const VariableRecord& V, const QString& sourceUnits,
                        const UnitConverter& converter) {
    ValueChoice choice;
    const QString resultText = ValueText(result);
    // A blank result returns the default choice: no value, no text and a null comment part.
    if (resultText.trimmed().isEmpty())
        return choice;

    if (VariableTypeCode::IsTypeTextParameter(V.gVarType())) {
        const qint16 position = V.GetTextListHashIndex(resultText);
        // The list is only loaded for limited variables, so an unlimited
        // variable always stores 1 with its text.
        const double number = V.gLimitToLIST() ? position : (position == 0 ? 1 : position);
        // A non-positive position, meaning a text missing from a limited list, is kept only as the
        // comment.
        if (number > 0) {
            choice.writeValue = true;
            choice.number = number;
            choice.text = resultText;
        } else {
            choice.commentPart = resultText;
        }
        return choice;
    }

    // Decimals are taken from the raw result before conversion, so a kept-decimals variable shows
    // as many decimals as the laboratory sent.
    const qint32 decimals = DecimalsToShow(result, V.gDecPlaces());
    if (const std::optional<double> parsed =
            TextConversions::IsNumeric(resultText) ? TextConversions::ToDouble(resultText) : std::nullopt) {
        double number = converter.GetConvertedResult(*parsed, sourceUnits, V.gUnits());
        number = roundForVariable(number, V);
        choice.writeValue = true;
        choice.number = number;
        choice.text = FormatValueText(number, decimals);
        return choice;
    }

    double number = 0;
    QString text;
    QVariant comment;
    choice.writeValue = ApplySymbolRules(result, V, sourceUnits, converter, number, text, comment);
    choice.number = number;
    // Symbol texts are padded as well: "<5.1" with 2 decimals becomes "<5.10".
    choice.text = FormatValueText(text, decimals);
    choice.commentPart = comment;
    return choice;
}

QVariant AssembleComment(const QVariant& commentPart, const QString& sourceComment) {
    const QString comment = sourceComment.trimmed();
    // With no source comment the part passes through unchanged, including a null part.
    if (comment.isEmpty())
        return commentPart;
    if (commentPart.isNull())
        return comment;
    // When both are present, a part of "ND" and a source comment of " late " give "ND; late".
    return commentPart.toString().trimmed() + QStringLiteral("; ") + comment;
}

bool IsDefaultStatus(const QVariant& status) {
    // A null status reads as the empty text.
    const QString text = DbValue::textOf(status);
    if (text.isEmpty())
        return true;
    const std::optional<double> number =
        TextConversions::IsNumeric(text) ? TextConversions::ToDouble(text) : std::nullopt;
    // Only a numeric text equal to 1 counts as the default status: "1" is the default, while "2"
    // or "A" is not.
    return number && *number == 1;
}

} // namespace limsbridge::WriteRules
