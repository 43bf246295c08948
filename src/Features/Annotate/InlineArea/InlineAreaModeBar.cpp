/*
 * Builds the row of mode tabs and turns a click on one into a call on the annotate session. The
 * constructor makes one tab per entry of allModes, and each click goes through select(), which
 * either hands over to the session or, for the screenshot mode, does nothing. Titles serve twice,
 * as the tabs' labels and as the input for measuring the bar, so both follow the localized text.
 * The bar also tells the session when the pointer enters or leaves it.
 */
#include "InlineAreaModeBar.h"

#include "InlineAreaAnnotateSession.h"
#include "InlineAreaChromeLayout.h"
#include "InlineAreaHoverButton.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Localization/Texts/CaptureModeBar.h"
#include "Shared/Styles/QuorPanelChrome.h"
#include "Shared/Styles/QuorScreenshotTheme.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

using namespace InlineAreaChromeLayout;

// Paints its own background, icon and label; the text set on the button feeds both the label and
// the accessible name.
class Tab : public InlineAreaHoverButton {
public:
    Tab(InlineAreaModeBar::Mode mode, bool selected, ColorScheme scheme, QWidget* parent)
        : InlineAreaHoverButton(scheme, parent), m_mode(mode) {
        setSelected(selected);
        const QString text = InlineAreaModeBar::title(mode);
        setText(text);
        setAccessibleName(text);
        setFixedSize(int(modeBarTabWidth(text)), int(modeBarTabHeight));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor background = backgroundColor();
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), QuorScreenshotTheme::buttonCornerRadius,
                            QuorScreenshotTheme::buttonCornerRadius);
        p.fillPath(path, background);
        const QColor fg = isSelected() ? QuorScreenshotTheme::selectedIcon(colorScheme())
                                       : QuorScreenshotTheme::icon(colorScheme());
        // The 13-point icon is centered in a slot modeBarIconSize wide, so the label starts at the
        // same x whatever the symbol's shape.
        const double x = modeBarTabHorizontalPadding;
        const QImage icon = SymbolImage::image(InlineAreaModeBar::icon(m_mode), 13, fg, devicePixelRatioF());
        p.drawImage(QRectF(x + (modeBarIconSize - 13) / 2, (height() - 13) / 2.0, 13, 13), icon);
        p.setPen(fg);
        p.setFont(modeBarLabelFont());
        p.drawText(QRectF(x + modeBarIconSize + modeBarIconLabelSpacing, 0, width(), height()),
                   Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    InlineAreaModeBar::Mode m_mode;
};

} // namespace

QString InlineAreaModeBar::title(Mode mode) {
    switch (mode) {
    case Mode::screenshot:
        return L10n::CaptureModeBar::screenshot();
    case Mode::scrollshot:
        return L10n::CaptureModeBar::scrollshot();
    case Mode::record:
        return L10n::CaptureModeBar::recordScreen();
    case Mode::imageToText:
        return L10n::CaptureModeBar::imageToText();
    }
    // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
    // when a new mode is not handled.
    return {};
}

QString InlineAreaModeBar::icon(Mode mode) {
    switch (mode) {
    case Mode::screenshot:
        return QStringLiteral("scissors");
    case Mode::scrollshot:
        return QStringLiteral("arrow.up.and.down.text.horizontal");
    case Mode::record:
        return QStringLiteral("record.circle");
    case Mode::imageToText:
        return QStringLiteral("text.viewfinder");
    }
    return {};
}

QSize InlineAreaModeBar::size() {
    // Measured on the first call and kept for the life of the process; it needs no instance, so a
    // layout can ask for the size before a bar exists.
    static const QSize measured = [] {
        QStringList labels;
        for (auto m : allModes)
            labels << title(m);
        return modeBarSize(labels).toSize();
    }();
    return measured;
}

InlineAreaModeBar::InlineAreaModeBar(InlineAreaAnnotateSession& session, ColorScheme scheme, QWidget* parent)
    : QWidget(parent), m_session(session) {
    setObjectName(QStringLiteral("InlineAreaModeBar"));
    auto* row = new QHBoxLayout(this);
    const int pad = int(modeBarPadding);
    row->setContentsMargins(pad, pad, pad, pad);
    row->setSpacing(int(modeBarTabSpacing));
    for (auto m : allModes) {
        // The screenshot tab is marked here once; select() leaves the marks as they are.
        auto* t = new Tab(m, m == Mode::screenshot, scheme, this);
        connect(t, &QAbstractButton::clicked, this, [this, m] { select(m); });
        // The enum value is the index, which tab() relies on too: a new mode needs a larger m_tabs
        // as well as an entry in allModes.
        m_tabs[int(m)] = t;
        row->addWidget(t);
    }
    setFixedSize(size());
    setCursor(Qt::ArrowCursor);
    quorPanelChrome(this, QuorScreenshotTheme::panelCornerRadius, scheme);
}

void InlineAreaModeBar::select(Mode mode) {
    switch (mode) {
    case Mode::screenshot:
        break; // the running mode
    case Mode::scrollshot:
        m_session.switchToScrollshot();
        break;
    case Mode::record:
        m_session.switchToRecord();
        break;
    case Mode::imageToText:
        m_session.showImageToText();
        break;
    }
}

// Qt sends the bar no leave event when the pointer moves onto one of its child tabs, so the flag
// holds across the whole bar.
void InlineAreaModeBar::enterEvent(QEnterEvent*) {
    m_session.setPointerOverChrome(true);
}

void InlineAreaModeBar::leaveEvent(QEvent*) {
    m_session.setPointerOverChrome(false);
}
