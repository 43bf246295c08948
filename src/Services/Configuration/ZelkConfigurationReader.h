#pragma once

#include "SimpleTOMLDocument.h"
#include "ZelkConfigurationIssue.h"

#include <QList>
#include <QStringList>
#include <optional>

// Typed reading of a parsed configuration file. A missing key yields nothing and records
// nothing; a key of the wrong kind yields nothing and records an error issue. Range checks and
// allowed words are the caller's, who adds them through error() and warning().
class ZelkConfigurationReader {
public:
    // The longest text a setting takes from the file, and the longest the panes let a user type.
    // The writer spends at most six characters on one (an escape), so the settings' whole text
    // stays well within the file limit the reader applies: what is read can be written back.
    static constexpr qsizetype maximumTextLength = 4096;

    explicit ZelkConfigurationReader(SimpleTOMLDocument document) : m_document(std::move(document)) {}

    const SimpleTOMLDocument& document() const { return m_document; }
    const QList<ZelkConfigurationIssue>& issues() const { return m_issues; }

    std::optional<bool> bool_(const QStringList& path);
    // Texts (and each text of an array) up to maximumTextLength; a longer one is an error.
    std::optional<QString> string(const QStringList& path);
    std::optional<QStringList> stringArray(const QStringList& path);
    // A text with a bound of its own, for a value that holds a document of its own.
    std::optional<QString> text(const QStringList& path, qsizetype maximumLength);
    // An integer, or a double that is finite, whole and within 64 bits.
    std::optional<qint64> int_(const QStringList& path);
    // A double, or an integer converted.
    std::optional<double> double_(const QStringList& path);

    template <typename... Keys> std::optional<bool> bool_(const QString& first, const Keys&... rest) {
        return bool_(QStringList{first, QString(rest)...});
    }
    template <typename... Keys> std::optional<QString> string(const QString& first, const Keys&... rest) {
        return string(QStringList{first, QString(rest)...});
    }
    template <typename... Keys>
    std::optional<QStringList> stringArray(const QString& first, const Keys&... rest) {
        return stringArray(QStringList{first, QString(rest)...});
    }
    template <typename... Keys> std::optional<qint64> int_(const QString& first, const Keys&... rest) {
        return int_(QStringList{first, QString(rest)...});
    }
    template <typename... Keys> std::optional<double> double_(const QString& first, const Keys&... rest) {
        return double_(QStringList{first, QString(rest)...});
    }

    void error(const QString& message);
    void warning(const QString& message);

private:
    template <typename T, typename Read>
    std::optional<T> read(const QStringList& path, Read readValue, const char* requirement);

    SimpleTOMLDocument m_document;
    QList<ZelkConfigurationIssue> m_issues;
};
