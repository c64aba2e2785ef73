/*
 * Turns a DOM document into indented UTF-8 text and reads and writes the text value of
 * configuration elements. documentText and childrenText both walk nodes through writeNode, which
 * escapes text and attribute values and sorts attributes through attributesText, so the same tree
 * gives the same text on every save. setElementValue stores a value as plain text, or as base64
 * with an "encoding" attribute when needsEncoding finds that plain XML text would lose or reject
 * it. elementValue reverses this by checking that attribute, and isElementName tells whether a
 * name may serve as a tag.
 */
#include "core/ConfigXml.h"

#include <QDomNamedNodeMap>
#include <QStringList>

#include <algorithm>
#include <array>

namespace limsbridge::ConfigXml {

namespace {

// elementValue decodes only when this attribute holds exactly "base64"; setElementValue removes it
// before each write.
const QString kEncodingAttribute = QStringLiteral("encoding");
const QString kBase64 = QStringLiteral("base64");

// The DOM keeps attributes in a hash, so their order would change from one
// save to the next; these come first, in this order, and any others follow
// sorted by name.
constexpr std::array<const char*, 2> kAttributeOrder = {"version", "encrypted"};

// "version" ranks 0, "encrypted" 1 and every other name 2, so attributes c, encrypted, a, version
// are written as version, encrypted, a, c.
int attributeRank(const QString& name) {
    for (std::size_t i = 0; i < kAttributeOrder.size(); ++i) {
        if (name == QLatin1String(kAttributeOrder[i]))
            return int(i);
    }
    return int(kAttributeOrder.size());
}

// &, <, > and carriage returns are escaped everywhere; quotes, line feeds and tabs only in
// attributes, where a parser would turn a raw tab or line feed into a blank. For example, a"b
// becomes a&quot;b in an attribute and stays a"b in text.
QString escaped(const QString& text, bool inAttribute) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        // A raw carriage return would come back as a line feed.
        case '\r':
            out += QLatin1String("&#xd;");
            break;
        case '"':
            out += inAttribute ? QLatin1String("&quot;") : QLatin1String("\"");
            break;
        case '\n':
            out += inAttribute ? QLatin1String("&#xa;") : QLatin1String("\n");
            break;
        case '\t':
            out += inAttribute ? QLatin1String("&#x9;") : QLatin1String("\t");
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

QString attributesText(const QDomElement& element) {
    const QDomNamedNodeMap attributes = element.attributes();
    QStringList names;
    for (int i = 0; i < attributes.count(); ++i)
        names.append(attributes.item(i).nodeName());
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int rankA = attributeRank(a);
        const int rankB = attributeRank(b);
        return rankA != rankB ? rankA < rankB : a < b;
    });
    QString out;
    for (const QString& name : names)
        out += QLatin1Char(' ') + name + QLatin1String("=\"") + escaped(element.attribute(name), true) +
               QLatin1Char('"');
    return out;
}

// Any text or CDATA child counts, including text made only of blanks; comments do not.
bool holdsText(const QDomElement& element) {
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isCharacterData() && !child.isComment())
            return true;
    }
    return false;
}

// indent < 0 writes compactly; otherwise the node starts a line indented by
// 2 * indent blanks and ends it.
void writeNode(const QDomNode& node, QString& out, int indent) {
    // With indent 2 the pad is four blanks; a negative indent gives no pad and no line end.
    const QString pad = indent >= 0 ? QString(indent * 2, QLatin1Char(' ')) : QString();
    const QLatin1String lineEnd(indent >= 0 ? "\n" : "");
    if (node.isElement()) {
        const QDomElement element = node.toElement();
        out += pad + QLatin1Char('<') + element.tagName() + attributesText(element);
        if (!element.hasChildNodes()) {
            out += QLatin1String("/>") + lineEnd;
            return;
        }
        // Indenting inside an element with text would add blanks to its value.
        const int childIndent = (indent < 0 || holdsText(element)) ? -1 : indent + 1;
        out += QLatin1Char('>');
        if (childIndent >= 0)
            out += QLatin1Char('\n');
        for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling())
            writeNode(child, out, childIndent);
        out += (childIndent >= 0 ? pad : QString()) + QLatin1String("</") + element.tagName() +
               QLatin1Char('>') + lineEnd;
    } else if (node.isCDATASection()) {
        // "]]>" would end the section early, so it is split across two sections: x]]>y is written
        // as <![CDATA[x]]]]><![CDATA[>y]]>.
        QString data = node.toCDATASection().data();
        data.replace(QLatin1String("]]>"), QLatin1String("]]]]><![CDATA[>"));
        out += QLatin1String("<![CDATA[") + data + QLatin1String("]]>");
    } else if (node.isText()) {
        // Quotes, line feeds and tabs stay raw in element text.
        out += escaped(node.toText().data(), false);
    } else if (node.isComment()) {
        // Comment data is written as it is, without escaping.
        out += pad + QLatin1String("<!--") + node.toComment().data() + QLatin1String("-->") + lineEnd;
    }
    // Processing instructions (the XML declaration of a loaded file) and
    // other node kinds are not part of the configuration and are not written.
}

bool isXmlWhitespace(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r');
}

// Plain XML text cannot hold most control characters, and the parser drops
// text that consists of blanks only.
bool needsEncoding(const QString& value) {
    // A value of blanks only, such as "  ", is encoded; an empty value also passes this test, but
    // setElementValue returns before calling it.
    if (std::all_of(value.begin(), value.end(), isXmlWhitespace))
        return true;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t c = value[i].unicode();
        // Tab, line feed and carriage return are the only control characters plain text may hold.
        if (c < 0x20 && !isXmlWhitespace(QChar(c)))
            return true;
        if (c == 0xFFFE || c == 0xFFFF)
            return true;
        // A high surrogate followed by a low one is a valid pair and is skipped as one; an
        // unpaired surrogate of either kind forces encoding.
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= value.size() || !value[i + 1].isLowSurrogate())
                return true;
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return true;
        }
    }
    return false;
}

} // namespace

QByteArray documentText(const QDomDocument& document) {
    // The declaration names UTF-8 because the text is converted with toUtf8 below.
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    // Top-level nodes start at indent 0, so each begins its own line.
    for (QDomNode node = document.firstChild(); !node.isNull(); node = node.nextSibling())
        writeNode(node, out, 0);
    return out.toUtf8();
}

// Written compactly (indent -1), so no blanks or line breaks are added between the children.
QString childrenText(const QDomElement& element) {
    QString out;
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling())
        writeNode(child, out, -1);
    return out;
}

// All text and CDATA children are joined and comments are skipped; base64 text is trimmed before
// decoding, so line breaks around it do no harm.
QString elementValue(const QDomElement& element) {
    QString text;
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isCharacterData() && !child.isComment())
            text += child.toCharacterData().data();
    }
    if (element.attribute(kEncodingAttribute) == kBase64)
        return QString::fromUtf8(QByteArray::fromBase64(text.trimmed().toLatin1()));
    return text;
}

void setElementValue(QDomDocument& document, QDomElement& element, const QString& value) {
    // The next sibling is taken before the removal, because a removed node no longer leads to its
    // old siblings.
    for (QDomNode child = element.firstChild(); !child.isNull();) {
        const QDomNode next = child.nextSibling();
        if (child.isCharacterData() && !child.isComment())
            element.removeChild(child);
        child = next;
    }
    // Removed first so that a plain value written now is not read back as base64.
    element.removeAttribute(kEncodingAttribute);
    // An empty value leaves the element without text or attribute, so it is written as a
    // self-closing tag when it has no other children.
    if (value.isEmpty())
        return;
    if (needsEncoding(value)) {
        element.setAttribute(kEncodingAttribute, kBase64);
        element.appendChild(document.createTextNode(QString::fromLatin1(value.toUtf8().toBase64())));
    } else {
        element.appendChild(document.createTextNode(value));
    }
}

// A letter or underscore must come first, then letters, digits, underscores, hyphens or dots:
// "A.B-1" passes, while "2A" and names with a colon do not.
bool isElementName(const QString& name) {
    if (name.isEmpty())
        return false;
    auto isStart = [](QChar c) { return c.isLetter() || c == QLatin1Char('_'); };
    if (!isStart(name.front()))
        return false;
    return std::all_of(name.begin() + 1, name.end(), [&](QChar c) {
        return isStart(c) || c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('.');
    });
}

} // namespace limsbridge::ConfigXml
