#include "ZelkConfigurationReader.h"

#include <algorithm>

template <typename T, typename Read>
std::optional<T> ZelkConfigurationReader::read(const QStringList& path, Read readValue,
                                               const char* requirement) {
    const auto value = m_document.value(path);
    if (!value)
        return std::nullopt;
    if (auto typed = readValue(*value))
        return typed;
    error(path.join(QLatin1Char('.')) + QLatin1String(requirement));
    return std::nullopt;
}

std::optional<bool> ZelkConfigurationReader::bool_(const QStringList& path) {
    return read<bool>(
        path, [](const SimpleTOMLValue& v) { return v.boolValue(); }, " must be a boolean");
}

std::optional<QString> ZelkConfigurationReader::string(const QStringList& path) {
    return text(path, maximumTextLength);
}

std::optional<QString> ZelkConfigurationReader::text(const QStringList& path, qsizetype maximumLength) {
    auto text = read<QString>(
        path, [](const SimpleTOMLValue& v) { return v.stringValue(); }, " must be a string");
    if (text && text->size() > maximumLength) {
        error(path.join(QLatin1Char('.')) +
              QStringLiteral(" must be at most %1 characters long").arg(maximumLength));
        return std::nullopt;
    }
    return text;
}

std::optional<QStringList> ZelkConfigurationReader::stringArray(const QStringList& path) {
    auto texts = read<QStringList>(
        path, [](const SimpleTOMLValue& v) { return v.stringArrayValue(); }, " must be an array of strings");
    if (texts && std::ranges::any_of(*texts, [](const QString& t) { return t.size() > maximumTextLength; })) {
        error(path.join(QLatin1Char('.')) +
              QStringLiteral(" must hold texts of at most %1 characters").arg(maximumTextLength));
        return std::nullopt;
    }
    return texts;
}

std::optional<qint64> ZelkConfigurationReader::int_(const QStringList& path) {
    return read<qint64>(
        path, [](const SimpleTOMLValue& v) { return v.intValue(); }, " must be an integer");
}

std::optional<double> ZelkConfigurationReader::double_(const QStringList& path) {
    return read<double>(
        path, [](const SimpleTOMLValue& v) { return v.doubleValue(); }, " must be a number");
}

void ZelkConfigurationReader::error(const QString& message) {
    m_issues.append(ZelkConfigurationIssue::make(ZelkConfigurationIssueSeverity::error, message));
}

void ZelkConfigurationReader::warning(const QString& message) {
    m_issues.append(ZelkConfigurationIssue::make(ZelkConfigurationIssueSeverity::warning, message));
}
