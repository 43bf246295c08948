#include "ZelkConfigurationReader.h"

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
    return read<QString>(
        path, [](const SimpleTOMLValue& v) { return v.stringValue(); }, " must be a string");
}

std::optional<QStringList> ZelkConfigurationReader::stringArray(const QStringList& path) {
    return read<QStringList>(
        path, [](const SimpleTOMLValue& v) { return v.stringArrayValue(); }, " must be an array of strings");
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
