#pragma once

#include <QDateTime>
#include <QWidget>
#include <functional>
#include <optional>

class CloudUsageService;
class QLabel;
class QPushButton;

// The line under the usage figures: when they arrived, and Refresh, which is disabled while a
// fetch runs.
class CloudUsageFooter : public QWidget {
    Q_OBJECT
public:
    CloudUsageFooter(std::optional<QDateTime> fetchedAt, bool isLoading, std::function<void()> onRefresh,
                     QWidget* parent = nullptr);

    // "Updated" and the local time, with the date when it was not today; empty without a time.
    static QString updatedText(const std::optional<QDateTime>& fetchedAt, const QDateTime& now);

    QLabel* updatedLabel() const { return m_updated; }
    QPushButton* refreshButton() const { return m_refresh; }

private:
    QLabel* m_updated = nullptr;
    QPushButton* m_refresh = nullptr;
};

// Starts a forced usage fetch that runs to its end on its own.
void startUsageRefresh(CloudUsageService& usage);
