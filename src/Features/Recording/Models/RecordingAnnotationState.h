#pragma once

#include "Services/Annotation/AnnotationItem.h"
#include "Services/Annotation/AnnotationToolType.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <QUuid>
#include <array>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

class AnnotateShortcutManager;
struct KeyEvent;

// How the annotations of one tool leave the screen: never, a time after they were drawn (fading
// in their last half second), or all but the newest few.
struct AnnotationClearMode {
    struct Persist {
        bool operator==(const Persist&) const = default;
    };
    struct TimeBased {
        double seconds = 3;
        bool operator==(const TimeBased&) const = default;
    };
    struct CountBased {
        int count = 3;
        bool operator==(const CountBased&) const = default;
    };
    std::variant<Persist, TimeBased, CountBased> value;

    static AnnotationClearMode persist() { return {Persist{}}; }
    static AnnotationClearMode timeBased(double seconds) { return {TimeBased{seconds}}; }
    static AnnotationClearMode countBased(int count) { return {CountBased{count}}; }
    bool operator==(const AnnotationClearMode&) const = default;
    QString displayName() const;
};

struct RecordingAnnotationEntry {
    QUuid id;
    AnnotationItem item;
    QDateTime createdAt;
    AnnotationToolType createdByTool = AnnotationToolType::selection;
    double opacity = 1;
    // Identity and fade only.
    bool operator==(const RecordingAnnotationEntry& o) const { return id == o.id && opacity == o.opacity; }
};

// What is drawn on the screen while recording: the live annotations with their tool and time, the
// current tool, colour and width, each tool's clear mode and the pen switch. Main thread.
class RecordingAnnotationState : public QObject {
    Q_OBJECT
public:
    static constexpr std::array availableTools{AnnotationToolType::selection,  AnnotationToolType::rectangle,
                                               AnnotationToolType::oval,       AnnotationToolType::arrow,
                                               AnnotationToolType::line,       AnnotationToolType::pencil,
                                               AnnotationToolType::highlighter};
    static const std::array<AnnotationClearMode, 7>& clearModePresets();

    // `now` and `shortcuts` are for tests; the defaults are the clock and the editor's shortcuts.
    explicit RecordingAnnotationState(QObject* parent = nullptr, std::function<QDateTime()> now = {},
                                      AnnotateShortcutManager* shortcuts = nullptr);

    // The tool shortcuts the letters of shortcut mode follow.
    AnnotateShortcutManager& shortcuts() const;
    const std::vector<RecordingAnnotationEntry>& annotations() const { return m_annotations; }
    AnnotationToolType selectedTool() const { return m_selectedTool; }
    void setSelectedTool(AnnotationToolType tool);
    std::optional<QUuid> selectedAnnotationId() const { return m_selectedAnnotationId; }
    void setSelectedAnnotationId(std::optional<QUuid> id);
    QColor strokeColor() const { return m_strokeColor; }
    void setStrokeColor(const QColor& color);
    double strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(double width);
    bool isAnnotationEnabled() const { return m_isAnnotationEnabled; }
    // Switching the pen off goes back to the selection tool.
    void setAnnotationEnabled(bool enabled);
    bool isShortcutModeActive() const { return m_isShortcutModeActive; }
    void setShortcutModeActive(bool active);
    void setClearMode(AnnotationToolType tool, const AnnotationClearMode& mode);
    AnnotationClearMode clearMode(AnnotationToolType tool) const;
    bool isCleanupTimerRunning() const { return m_cleanupTimer.isActive(); }

    void appendAnnotation(const AnnotationItem& item, AnnotationToolType tool);
    void deleteSelected();
    void clearAll();
    // In shortcut mode, a letter switches to the tool whose one-key shortcut it is.
    bool selectTool(const KeyEvent& event);
    void startCleanupTimer();
    void stopCleanupTimer();
    // One pass of the 0.5 s tick.
    void removeExpired();

Q_SIGNALS:
    void changed();

private:
    void enforceCountLimit(AnnotationToolType tool);

    std::function<QDateTime()> m_now;
    AnnotateShortcutManager* m_shortcuts;
    std::vector<RecordingAnnotationEntry> m_annotations;
    AnnotationToolType m_selectedTool = AnnotationToolType::selection;
    std::optional<QUuid> m_selectedAnnotationId;
    QColor m_strokeColor = QColor(255, 59, 48); // the system red
    double m_strokeWidth = 3.0;
    bool m_isAnnotationEnabled = false;
    QHash<AnnotationToolType, AnnotationClearMode> m_toolClearModes;
    bool m_isShortcutModeActive = false;
    QTimer m_cleanupTimer;
};

// One finished gesture as an annotation item; none for tools that draw nothing and for freehand
// strokes of fewer than two points.
namespace RecordingAnnotationFactory {
std::optional<AnnotationItem> createAnnotation(AnnotationToolType tool, QPointF from, QPointF to,
                                               const QList<QPointF>& path, const QColor& strokeColor,
                                               double strokeWidth);
} // namespace RecordingAnnotationFactory
