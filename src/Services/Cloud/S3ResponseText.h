#pragma once

#include <QByteArray>
#include <QString>

// The text of an S3 error answer as error messages and log lines carry it. Signature errors echo the
// request back (access key id, string to sign, canonical request); those parts are taken out and
// the text is cut short, so a toast or a log line never holds them or a whole page of XML.
namespace S3ResponseText {

inline constexpr qsizetype maximumLength = 500;

// `fallback` stands for a body that is not valid UTF-8.
QString fromBody(const QByteArray& body, const QString& accessKey, const QString& fallback);
// Whether the bytes are valid UTF-8 (an empty buffer is).
bool isValidUtf8(const QByteArray& body);

} // namespace S3ResponseText
