/*
 * Shows a validation issue on a key-cap button as a lasting tint and a short-lived popover.
 * setIssue drives both: it updates the tint, registers with the coordinator, which dismisses
 * another highlight's popover, then opens its own and starts the timer. The timer, a click
 * outside, a cleared issue or another highlight's popover all end in hidePopover, which also gives
 * up the coordinator entry. The coordinator's state is global and keyed by each highlight's
 * instance ID.
 */
#include "ShortcutValidationHighlight.h"

#include "ShortcutControlStyle.h"
#include "ShortcutRecorderControls.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QUuid>

namespace S = ShortcutControlStyle;

namespace ShortcutValidationPopoverCoordinator {
namespace {
std::optional<QString> g_activeID;
std::function<void()> g_activeDismiss;
} // namespace

// The old callback is moved out and the global emptied before the call, because the callback leads
// back into clear, which would otherwise destroy the function while it runs. The new ID is stored
// afterwards, so that clear cannot erase it. Showing the same ID again replaces the callback
// without calling it.
void show(const QString& id, std::function<void()> dismiss) {
    if (g_activeID != id && g_activeDismiss) {
        auto previous = std::move(g_activeDismiss);
        g_activeDismiss = nullptr;
        previous();
    }
    g_activeID = id;
    g_activeDismiss = std::move(dismiss);
}

// A highlight that was already replaced passes an ID that no longer matches, so it cannot remove
// its successor's entry.
void clear(const QString& id) {
    if (g_activeID == id) {
        g_activeID.reset();
        g_activeDismiss = nullptr;
    }
}

std::optional<QString> activeID() {
    return g_activeID;
}
} // namespace ShortcutValidationPopoverCoordinator

namespace {

// The popover: symbol and message, at most two lines, 160 to 260 wide.
class PopoverWidget : public QWidget {
public:
    explicit PopoverWidget(const ShortcutValidationIssue& issue, QWidget* anchor)
        : QWidget(anchor->window(), Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
        // Together with WindowDoesNotAcceptFocus this leaves the keyboard focus where it was when
        // the popover appears.
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(10, 6 + 6, 10, 6); // 6 above for the arrow
        layout->setSpacing(6);
        const QColor accent = ShortcutValidationHighlight::severityColor(issue.severity);
        auto* icon = new QLabel(this);
        icon->setPixmap(S::symbolPixmap(ShortcutValidationHighlight::iconName(issue.severity), 14, accent));
        icon->setAlignment(Qt::AlignTop);
        layout->addWidget(icon);
        auto* message = new QLabel(issue.message, this);
        message->setObjectName(QStringLiteral("message"));
        message->setFont(S::font(12, QFont::Medium));
        message->setWordWrap(true);
        const QFontMetrics metrics(message->font());
        // Two lines of text plus 2 pixels of slack; a longer message is cut off by this height.
        message->setMaximumHeight(metrics.lineSpacing() * 2 + 2);
        layout->addWidget(message, 1);
        setMinimumWidth(160);
        setMaximumWidth(260);
        adjustSize();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The body starts 6 below the arrow's tip, in the space the layout's top margin leaves
        // free. The half-pixel offsets keep the 1-wide outline inside the widget.
        const QRectF body = QRectF(rect()).adjusted(0.5, 6.5, -0.5, -0.5);
        path.addRoundedRect(body, 8, 8);
        QPainterPath arrow;
        const double cx = width() / 2.0;
        arrow.moveTo(cx - 6, 6.5);
        arrow.lineTo(cx, 0.5);
        arrow.lineTo(cx + 6, 6.5);
        path = path.united(arrow);
        p.fillPath(path, S::windowBackground(palette()));
        p.setPen(QPen(S::withAlpha(S::primary(palette()), 0.15), 1));
        p.drawPath(path);
    }
};

} // namespace

ShortcutValidationHighlight::ShortcutValidationHighlight(ShortcutKeycapButton* button,
                                                         std::optional<ShortcutValidationIssue> issue)
    : QObject(button), m_button(button), m_issue(std::move(issue)),
      m_instanceID(QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    m_dismissTimer.setSingleShot(true);
    m_dismissTimer.setInterval(dismissAfterMs);
    connect(&m_dismissTimer, &QTimer::timeout, this, [this] { hidePopover(); });
    applyTint();
}

// The coordinator's callback captures this, so the entry has to go with the object. The popover's
// parent is the window, not this highlight, so it is deleted explicitly.
ShortcutValidationHighlight::~ShortcutValidationHighlight() {
    ShortcutValidationPopoverCoordinator::clear(m_instanceID);
    delete m_popover;
}

QColor ShortcutValidationHighlight::severityColor(ShortcutValidationSeverity severity) {
    return severity == ShortcutValidationSeverity::error ? S::red() : S::orange();
}

QString ShortcutValidationHighlight::iconName(ShortcutValidationSeverity severity) {
    return severity == ShortcutValidationSeverity::error ? QStringLiteral("xmark.octagon.fill")
                                                         : QStringLiteral("exclamationmark.triangle.fill");
}

void ShortcutValidationHighlight::applyTint() {
    if (!m_button)
        return;
    m_button->setTint(m_issue ? std::optional(severityColor(m_issue->severity)) : std::nullopt);
    // Screen readers hear the issue after the button's name, while the popover is gone too.
    m_button->setIssueText(m_issue ? m_issue->message : QString());
}

// Reporting an equal issue again neither reopens a closed popover nor restarts its time. A changed
// message or severity does both.
void ShortcutValidationHighlight::setIssue(const std::optional<ShortcutValidationIssue>& issue) {
    if (issue == m_issue)
        return;
    m_issue = issue;
    applyTint();
    m_dismissTimer.stop();
    if (m_issue) {
        ShortcutValidationPopoverCoordinator::show(m_instanceID, [this] {
            m_dismissTimer.stop();
            hidePopover();
        });
        showPopover();
        m_dismissTimer.start();
    } else {
        hidePopover();
    }
}

bool ShortcutValidationHighlight::isPopoverShown() const {
    return m_popover && m_popover->isVisible();
}
QWidget* ShortcutValidationHighlight::popover() const {
    return m_popover;
}

// A popover is built for one issue and never updated, so the old one is deleted first.
void ShortcutValidationHighlight::showPopover() {
    delete m_popover;
    m_popover = nullptr;
    if (!m_button || !m_issue)
        return;
    m_popover = new PopoverWidget(*m_issue, m_button);
    const QPoint bottomCentre = m_button->mapToGlobal(QPoint(m_button->width() / 2, m_button->height()));
    m_popover->move(bottomCentre.x() - m_popover->width() / 2, bottomCentre.y());
    // Under a hidden button the popover is created and placed but not shown; isPopoverShown then
    // returns false.
    if (m_button->isVisible())
        m_popover->show();
    // Qt moves an already installed filter instead of adding it twice, so one removeEventFilter in
    // hidePopover is enough.
    qApp->installEventFilter(this);
}

void ShortcutValidationHighlight::hidePopover() {
    qApp->removeEventFilter(this);
    if (m_popover)
        m_popover->hide();
    ShortcutValidationPopoverCoordinator::clear(m_instanceID);
}

bool ShortcutValidationHighlight::eventFilter(QObject* watched, QEvent* event) {
    // A click outside the popover closes it early.
    if (event->type() == QEvent::MouseButtonPress && m_popover && m_popover->isVisible()) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The popover is a top-level window, so its geometry is in global coordinates like the
        // mouse position. The press is passed on and still reaches what was clicked.
        if (!m_popover->geometry().contains(mouse->globalPosition().toPoint())) {
            m_dismissTimer.stop();
            hidePopover();
        }
    }
    return QObject::eventFilter(watched, event);
}
