#pragma once

#include "CloudUploadExpandedCardView.h"
#include "CloudUploadHistoryFilter.h"
#include "Platform/Database/DatabaseError.h"
#include "Services/Cloud/CloudError.h"

#include <QCoroTask>
#include <QWidget>
#include <functional>

class CloudUploadStatusPill;
class HistoryBackdropView;
class QAbstractButton;
class QComboBox;
class QFrame;
class QGraphicsDropShadowEffect;
class ActivitySpinner;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;

// The whole content of the upload-history window: status pills, search, the filter popover, the
// upload count, clear-all and close, the error banner and the grid of cards or the empty state.
// It keeps no cloud state: the records come from the store, deletions go to the cloud manager.
class CloudUploadHistoryView : public QWidget {
    Q_OBJECT
public:
    enum class ClearChoice { deleteFromCloud, clearHistoryOnly, cancel };

    struct Dependencies {
        std::function<QDateTime()> now;
        std::function<QString()> languageTag;
        std::function<QCoro::Task<CloudResult<void>>(CloudUploadRecord)> deleteFromCloud;
        std::function<QCoro::Task<CloudResult<void>>(QList<CloudUploadRecord>)> deleteAllFromCloud;
        std::function<std::expected<void, DatabaseError>()> clearHistory;
        // Both ask before anything leaves and answer through their callback; empty: a message box
        // over the window.
        std::function<void(QWidget* parent, const CloudUploadRecord&, std::function<void(bool)> confirmed)>
            confirmDelete;
        std::function<void(QWidget* parent, int total, int hidden, std::function<void(ClearChoice)> chosen)>
            confirmClearAll;
        std::function<void(const QString&)> copyText;
        std::function<void(const QUrl&)> openURL;
        CloudUploadPreview::RemoteLoader loadRemote;
        std::function<void()> close;
        std::function<HistoryBackgroundStyle()> backgroundStyle;
        std::function<bool()> isDark;
        std::function<bool()> translucent;
        // True: the pills and the cards' hovers change at once. Empty: they animate.
        std::function<bool()> reducesMotion;
    };

    explicit CloudUploadHistoryView(Dependencies deps, QWidget* parent = nullptr);

    void setRecords(QList<CloudUploadRecord> records);
    const QList<CloudUploadRecord>& records() const { return m_records; }
    CloudUploadHistoryFilter& filter() { return m_filter; }
    // Applies a changed filter to the controls and the grid.
    void refresh();
    QList<CloudUploadRecord> filteredRecords() const;
    QList<CloudUploadExpandedCardView*> cards() const { return m_cards; }
    QList<CloudUploadStatusPill*> pills() const { return m_pills; }

    void deleteRecord(const CloudUploadRecord& record);
    // Asks, then deletes from the cloud or clears the list, over every record whatever is shown.
    void requestClearAll();
    void deleteAllFromCloud();
    void clearHistoryOnly();
    bool isDeleting() const { return m_isDeleting; }
    std::optional<QString> deleteError() const { return m_deleteError; }
    void dismissError();

    void restyle();

    static void askDelete(QWidget* parent, const CloudUploadRecord& record,
                          const std::function<void(bool)>& confirmed);
    static void askClearAll(QWidget* parent, int total, int hidden,
                            const std::function<void(ClearChoice)>& chosen);

Q_SIGNALS:
    void deletionFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<void> runDelete(CloudUploadRecord record);
    QCoro::Task<void> runDeleteAll(QList<CloudUploadRecord> records);
    void setDeleting(bool deleting);
    void rebuildGrid(const QList<CloudUploadRecord>& shown);
    void layoutGrid();
    void updateControls();
    void updateControls(const QList<CloudUploadRecord>& shown);
    void showFilterPopover();
    void placeFilterBadge();
    bool isDark() const;
    bool reducesMotion() const;
    HistoryBackgroundStyle backgroundStyle() const;

    Dependencies m_deps;
    QList<CloudUploadRecord> m_records;
    CloudUploadHistoryFilter m_filter;
    bool m_isDeleting = false;
    std::optional<QString> m_deleteError;

    HistoryBackdropView* m_backdrop = nullptr;
    QWidget* m_border = nullptr;
    QGraphicsDropShadowEffect* m_searchShadow = nullptr;
    QList<CloudUploadStatusPill*> m_pills;
    QFrame* m_search = nullptr;
    QLineEdit* m_searchField = nullptr;
    QAbstractButton* m_clearSearch = nullptr;
    QPushButton* m_filterButton = nullptr;
    QLabel* m_filterBadge = nullptr;
    ActivitySpinner* m_spinner = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_clearAll = nullptr;
    QPushButton* m_close = nullptr;
    QFrame* m_banner = nullptr;
    QLabel* m_bannerText = nullptr;
    QStackedWidget* m_content = nullptr;
    QFrame* m_empty = nullptr;
    QLabel* m_emptyTitle = nullptr;
    QPushButton* m_emptyReset = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_grid = nullptr;
    QList<CloudUploadExpandedCardView*> m_cards;
};
