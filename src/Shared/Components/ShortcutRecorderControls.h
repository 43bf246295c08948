#pragma once

#include <QAbstractButton>
#include <QStringList>
#include <QToolButton>
#include <functional>
#include <optional>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QVariantAnimation;

// The clickable key-cap area of the recorder controls: quiet while idle, an accent-tinted pill
// while recording, shrinking slightly while pressed. It draws its label itself: a prompt, key
// caps, or the empty call to action.
class ShortcutKeycapButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Label {
        enum class Kind { prompt, keycaps, placeholder };
        Kind kind = Kind::placeholder;
        QString text;      // prompt text or placeholder title
        QStringList parts; // key caps
        double minWidth = 0;
        bool operator==(const Label&) const = default;
    };

    // The global recorder row uses the defaults; the single-key recorder's fixed paddings are the same.
    explicit ShortcutKeycapButton(QWidget* parent = nullptr, double horizontalPadding = 6,
                                  double verticalPadding = 4);

    void setRecording(bool recording);
    bool isRecording() const { return m_recording; }
    void setLabel(const Label& label);
    const Label& label() const { return m_label; }
    // The validation tint: fill and border in this colour, faded in and out.
    void setTint(std::optional<QColor> color);
    // What a screen reader hears after the name: the issue while there is one, else the keys held
    // (or the prompt or placeholder shown in their place).
    void setIssueText(const QString& issue);
    double pressScale() const { return m_scale; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QSizeF labelSize() const;
    void describe();
    double m_hPadding, m_vPadding;
    QString m_issue;
    bool m_recording = false;
    Label m_label;
    QColor m_tint;
    double m_tintOpacity = 0;
    double m_scale = 1;
    QVariantAnimation* m_scaleAnimation;
    QVariantAnimation* m_tintAnimation;
};

// The call to action of a control without a shortcut: a return symbol and the title, in the accent colour.
class EmptyShortcutCTAView : public QWidget {
    Q_OBJECT
public:
    explicit EmptyShortcutCTAView(QString title, double minWidth = 104, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    static QSizeF contentSize(const QString& title, double minWidth);
    static void paint(QPainter& painter, const QRectF& rect, const QString& title, const QPalette& palette);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_title;
    double m_minWidth;
};

// The small borderless button that puts the default shortcut back.
class ShortcutResetButton : public QToolButton {
    Q_OBJECT
public:
    explicit ShortcutResetButton(QWidget* parent = nullptr);
};

// The On/Off switch that ends a recorder row: a secondary caption and the check box, named for
// the row. Flipping it calls `onToggled`.
struct RecorderSwitch {
    QLabel* caption;
    QCheckBox* toggle;
};
RecorderSwitch addRecorderSwitch(QHBoxLayout* row, QWidget* owner, bool on, const QString& accessibleName,
                                 std::function<void(bool)> onToggled);

// Names a recorder row's button by the row's title and its reset button after it, so that screen
// readers tell the rows apart.
void nameRecorderControls(QAbstractButton* keycaps, QAbstractButton* reset, const QString& title);

// A row that cannot be edited is shown faded.
void setRecorderRowOpacity(QWidget* row, double opacity);
