#pragma once

#include "Services/History/CaptureHistoryRecord.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QWidget>
#include <expected>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QSlider;
class SettingRow;
class UserDefaults;

// One thumbnail of the backdrop picker: a miniature of the history panel on its backdrop, with an
// accent border and label while chosen.
class HistoryBackgroundStyleTile : public QAbstractButton {
    Q_OBJECT
public:
    HistoryBackgroundStyleTile(QString style, const QString& title, QWidget* parent = nullptr);
    const QString& style() const { return m_style; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_style;
    bool m_selected = false;
};

// The History pane: the floating panel's options, the backdrop of the history surfaces, how long
// and how many captures the history keeps, the capture storage's size and Clear History. Every
// control writes its key at once; the panel and the retention sweep read them.
class HistorySettingsView : public QWidget {
    Q_OBJECT
public:
    struct Dependencies {
        UserDefaults* defaults = nullptr;
        // Bytes in the captures folder, measured away from the main thread.
        std::function<QCoro::Task<qint64>()> measureCaptureStorage;
        // The captures folder, made when missing; none when it cannot be.
        std::function<std::optional<QString>()> ensureCapturesFolder;
        std::function<void(const QString& folder)> revealFolder;
        // Asks over `parent`; `answered` gets true to clear, unless the pane has gone by then.
        std::function<void(QWidget* parent, std::function<void(bool)> answered)> confirmClear;
        std::function<QList<CaptureHistoryRecord>()> records;
        std::function<std::expected<void, QString>(const QString& path)> moveToTrash;
        std::function<void(const QList<QUuid>& ids)> removeRecords;
        // Drops the annotation session kept beside a screenshot.
        std::function<void(const QString& path)> deleteSession;
        std::function<void(const QString& message, bool success)> toast;
    };
    static Dependencies standard();

    explicit HistorySettingsView(Dependencies deps, QWidget* parent = nullptr);

    // What Clear History did: the records removed, and the files that stayed where they were.
    struct ClearOutcome {
        QList<QUuid> removed;
        QStringList keptFiles;
        QString trashError; // the trash's own words for the first refusal
    };
    // Every file still there goes to the trash first; a record whose file could not be moved
    // keeps its row, so nothing vanishes from the history unseen.
    ClearOutcome clearRecords(const QList<CaptureHistoryRecord>& records);
    void clearHistoryWithConfirmation();
    void clearHistory();
    void updateCaptureStorageSize();
    void revealCaptureStorage();

    QSlider* slider(const QString& key) const;
    QLabel* valueLabel(const QString& key) const;
    SettingRow* row(const QString& key) const;
    HistoryBackgroundStyleTile* styleTile(const QString& style) const;
    SettingRow* captureStorageRow() const { return m_storageRow; }
    QPushButton* clearButton() const { return m_clear; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void addSliderRow(QWidget* section, const QString& key, const QString& icon, const QString& title,
                      const std::function<std::optional<QString>(double)>& describe, QWidget* control,
                      QSlider* slider, QLabel* value, const std::function<double()>& stored,
                      const std::function<QString(double)>& shown);
    void showBackgroundStyle();
    QCoro::Task<void> measure();

    Dependencies m_deps;
    QHash<QString, QSlider*> m_sliders;
    QHash<QString, QLabel*> m_values;
    QHash<QString, SettingRow*> m_rows;
    QList<HistoryBackgroundStyleTile*> m_styleTiles;
    SettingRow* m_storageRow = nullptr;
    QPushButton* m_clear = nullptr;
};
