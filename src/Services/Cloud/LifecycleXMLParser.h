#pragma once

#include <QByteArray>
#include <QList>
#include <optional>

// The rules of a bucket's lifecycle configuration, each kept as the exact bytes the service sent,
// and the documents written back.
namespace LifecycleXMLParser {

inline constexpr char ownRuleID[] = "zurivedizoduvu-auto-expire";
inline constexpr char ownPrefix[] = "zurivedizoduvu/";

struct Rule {
    QByteArray text; // from "<Rule" to the end of its closing tag, byte for byte
    QString id;      // text of its ID element, empty when it has none
    bool isOwn() const;
};

// Every Rule element under the LifecycleConfiguration root, in document order. No value when the
// bytes are not a lifecycle document that can be read whole (bad UTF-8, XML that is not well-formed
// or cut off, another root): then nothing may be written on the strength of it. An empty body holds
// no rules.
std::optional<QList<Rule>> parseRules(const QByteArray& body);

QByteArray ownRule(int days);
QByteArray document(const QList<QByteArray>& rules);

} // namespace LifecycleXMLParser
