#pragma once

#include <QDateTime>
#include <QWidget>
#include <functional>
#include <optional>

class CloudUsageService;
class QLabel;
class QPushButton;
class QTimer;

// The line under the usage figures: how long ago they arrived, counted on while shown, and
// Refresh, which is disabled and turns a spinner in place of its symbol while a fetch runs.
class CloudUsageFooter : public QWidget {
    Q_OBJECT
public:
    CloudUsageFooter(std::optional<QDateTime> fetchedAt, bool isLoading, std::function<void()> onRefresh,
                     QWidget* parent = nullptr);

    // "Updated 2 minutes ago": the prefix and suffix of the string tables around the time since
    // `fetchedAt` in the language `languageTag` (the application's by default); empty without a time.
    static QString updatedText(const std::optional<QDateTime>& fetchedAt, const QDateTime& now,
                               const QString& languageTag = {});
    // The time between two moments in its largest whole unit, "35 seconds" up to "2 years";
    // a moment ahead of `now` counts as none.
    static QString elapsedText(const QDateTime& from, const QDateTime& now, const QString& languageTag);

    QLabel* updatedLabel() const { return m_updated; }
    QPushButton* refreshButton() const { return m_refresh; }
    bool showsSpinner() const { return m_spinner != nullptr; }

private:
    void showElapsed();

    std::optional<QDateTime> m_fetchedAt;
    QTimer* m_clock = nullptr;
    QLabel* m_updated = nullptr;
    QPushButton* m_refresh = nullptr;
    QTimer* m_spinner = nullptr;
    int m_spinnerAngle = 0;
};

// Starts a forced usage fetch that runs to its end on its own.
void startUsageRefresh(CloudUsageService& usage);
