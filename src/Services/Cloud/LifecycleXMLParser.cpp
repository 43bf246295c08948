/*
 * Splits a lifecycle document into its rules and builds the documents that are sent back.
 * parseRules walks the XML with a depth counter and cuts each rule out of the original text
 * instead of writing it anew, so elements unknown to this code survive. ownRule and document then
 * join such pieces by plain concatenation.
 */
#include "LifecycleXMLParser.h"

#include "S3ResponseText.h"

#include <QXmlStreamReader>

namespace LifecycleXMLParser {

bool Rule::isOwn() const {
    return id == QLatin1String(ownRuleID);
}

std::optional<QList<Rule>> parseRules(const QByteArray& body) {
    if (!S3ResponseText::isValidUtf8(body))
        return std::nullopt;
    const QString text = QString::fromUtf8(body);
    if (text.trimmed().isEmpty())
        return QList<Rule>{};

    QXmlStreamReader reader(text);
    QList<Rule> rules;
    int depth = 0;
    bool sawRoot = false;
    // Where the open Rule begins in text; -1 outside a Rule, so that other children of the root
    // are passed over.
    qsizetype ruleStart = -1;
    Rule current;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 1) {
                if (reader.name() != QLatin1String("LifecycleConfiguration"))
                    return std::nullopt;
                sawRoot = true;
            } else if (depth == 2 && reader.name() == QLatin1String("Rule")) {
                // The offset stands after the start tag; the tag itself begins at the last "<" before it
                // ("<" cannot occur inside a tag).
                ruleStart = text.lastIndexOf(QLatin1Char('<'), reader.characterOffset() - 1);
                current = Rule{};
            } else if (depth == 3 && ruleStart >= 0 && reader.name() == QLatin1String("ID")) {
                current.id = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
                --depth; // readElementText consumed the end tag
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == 2 && ruleStart >= 0) {
                // Both offsets count characters of text, not bytes of body, so the slice is taken
                // from the string and then encoded again.
                current.text = text.mid(ruleStart, reader.characterOffset() - ruleStart).toUtf8();
                rules.append(current);
                ruleStart = -1;
            }
            --depth;
        }
    }
    // atEnd() is also true after a parse error, so rules gathered up to that point are thrown away
    // here.
    if (reader.hasError() || !sawRoot)
        return std::nullopt;
    return rules;
}

QByteArray ownRule(int days) {
    return QByteArray("<Rule><ID>") + ownRuleID + "</ID><Filter><Prefix>" + ownPrefix +
           "</Prefix></Filter><Status>Enabled</Status><Expiration><Days>" + QByteArray::number(days) +
           "</Days></Expiration></Rule>";
}

// The rules go in unchecked and unescaped, so each must be a complete element.
QByteArray document(const QList<QByteArray>& rules) {
    QByteArray out("<LifecycleConfiguration>");
    for (const QByteArray& rule : rules)
        out += rule;
    out += "</LifecycleConfiguration>";
    return out;
}

} // namespace LifecycleXMLParser
