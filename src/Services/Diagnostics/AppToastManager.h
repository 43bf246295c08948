#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <QWidget>
#include <optional>

enum class AppToastStyle { info, success, warning, error };
enum class AppToastPosition { topCenter, bottomCenter };
enum class AppToastVariant { regular, compact };
enum class AppToastIconMode { symbol, spinner };

struct AppToastStyleInfo {
    QString iconName;
    QColor gradientStart, gradientEnd;
};
AppToastStyleInfo styleInfo(AppToastStyle style);

// Every size of the capsule, in points.
struct AppToastMetrics {
    double textFontSize, iconFontSize, symbolFontSize, spinnerDiameter, contentSpacing, horizontalPadding,
        verticalPadding, cornerRadius, minWidth, minHeight;
    int lineLimit;
    static AppToastMetrics of(AppToastVariant variant);
    double chromeWidth() const { return 2 * horizontalPadding + iconFontSize + contentSpacing; }
};

struct AppToastHandle {
    QUuid id;
    bool operator==(const AppToastHandle&) const = default;
};

struct AppToastPresentation {
    QString message;
    AppToastStyle style = AppToastStyle::info;
    AppToastVariant variant = AppToastVariant::regular;
    AppToastIconMode iconMode = AppToastIconMode::symbol;
    bool operator==(const AppToastPresentation&) const = default;
};

// The capsule itself: icon and message over a rounded background.
class AppToastView : public QWidget {
    Q_OBJECT
public:
    explicit AppToastView(QWidget* parent = nullptr);
    void setPresentation(const AppToastPresentation& p, bool animated);
    const AppToastPresentation& presentation() const { return m_presentation; }
    // Without a compositing manager the background is drawn opaque.
    void setOpaqueBackground(bool opaque) { m_opaque = opaque; }
    bool isOpaque() const { return m_opaque; }
    double cornerRadius() const { return AppToastMetrics::of(m_presentation.variant).cornerRadius; }
    // The message's lines as a view `viewWidth` wide draws them: wrapped to its text column, at
    // most the variant's line limit, the last one elided when text is left over.
    static QStringList messageLines(const QString& message, double viewWidth, AppToastVariant variant);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    AppToastPresentation m_presentation;
    bool m_opaque = false;
    QTimer m_spin;
    double m_angle = 0;
};

// Shows one transient message at a time near an edge of the screen under the pointer, over every
// window, without taking focus or catching clicks.
class AppToastManager : public QObject {
    Q_OBJECT
public:
    AppToastManager();
    ~AppToastManager() override;
    static AppToastManager& shared();

    // An error toast says what failed and often where the file went instead: long enough to read.
    static constexpr double errorSeconds = 6.0;

    std::optional<AppToastHandle> show(const QString& message, AppToastStyle style, AppToastPosition position,
                                       std::optional<double> duration, AppToastVariant variant,
                                       AppToastIconMode iconMode);
    void update(const AppToastHandle& handle, const QString& message, AppToastStyle style,
                std::optional<AppToastPosition> position, std::optional<double> duration,
                std::optional<AppToastVariant> variant, AppToastIconMode iconMode);
    void dismiss(const AppToastHandle& handle);

    // For tests and for the views that need the same numbers.
    static QSizeF measuredToastSize(const QString& message, double maxWidth, AppToastVariant variant);
    static std::optional<QRectF> frameForToast(const QString& message, AppToastPosition position,
                                               AppToastVariant variant, const QRect& visibleFrame);
    QWidget* panel() const { return m_panel; }
    bool isShowing() const;
    QUuid activePresentationId() const { return m_activePresentationId; }

private:
    bool present(const QString& message, AppToastStyle style, AppToastPosition position,
                 std::optional<double> duration, AppToastVariant variant, AppToastIconMode iconMode,
                 const QUuid& id);
    void dismissIfNeeded(const QUuid& id);

    QPointer<QWidget> m_panel;
    AppToastView* m_view = nullptr;
    QTimer m_dismissTimer;
    QUuid m_activePresentationId = QUuid::createUuid();
    AppToastPosition m_activePosition = AppToastPosition::bottomCenter;
    quint64 m_presentationCounter = 0;
};
