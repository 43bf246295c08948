/*
 * Keeps a request's headers as an ordered list searched without regard to case, with the lookup
 * shared by requests and responses.
 */
#include "URLRequest.h"

void URLRequest::setValue(const QByteArray& value, const QByteArray& field) {
    bool replaced = false;
    for (auto it = m_headers.begin(); it != m_headers.end();) {
        if (it->first.compare(field, Qt::CaseInsensitive) == 0) {
            if (!replaced) {
                it->second = value;
                replaced = true;
                ++it;
            } else {
                // Later duplicates go, so one entry remains: A:1, B:2, a:3 set to 9 becomes A:9,
                // B:2. The first spelling of the name stays.
                it = m_headers.erase(it);
            }
        } else {
            ++it;
        }
    }
    if (!replaced)
        m_headers.append({field, value});
}

std::optional<QByteArray> URLRequest::value(const QByteArray& field) const {
    return headerValue(m_headers, field);
}

void URLRequest::removeValue(const QByteArray& field) {
    m_headers.removeIf(
        [&](const auto& header) { return header.first.compare(field, Qt::CaseInsensitive) == 0; });
}

// The first match wins; a field present with an empty value is still returned, unlike an absent
// one.
std::optional<QByteArray> headerValue(const HTTPHeaderList& headers, const QByteArray& field) {
    for (const auto& [name, value] : headers)
        if (name.compare(field, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}
