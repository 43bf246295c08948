/*
 * Shows a row of tab buttons and, above it, one card holding the content of the open tab. A click
 * reaches toggleTab(), which changes m_expanded, passes the open state to the buttons, fills the
 * card and then shows or hides it. Summaries are callables, read again by refreshTabs() whenever a
 * tab is added or toggled or a subclass asks. The tab list, the button list and the stacked pages
 * share one index, so they must grow together, as addTab() makes them do.
 */
#include "VideoInspectorTabPanel.h"

#include "Features/VideoEditor/Components/Inspector/VideoInspectorChip.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Styles/DesignTokens.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

using VideoInspectorChip::faint;

// Insets the outline by half a pixel so the 1-wide border stays within the rectangle. Sets the
// antialiasing hint and the pen on the painter and leaves them set for whatever the caller draws
// next.
void paintRounded(QPainter& p, const QRectF& r, double radius, const QColor& fill, const QColor& border) {
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.fillPath(path, fill);
    p.setPen(QPen(border, 1));
    p.drawPath(path);
}

// The open tab's card: a faint rounded fill under its header and content.
class TabCard final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintRounded(p, rect(), 12, faint(0.03), faint(0.06));
    }
};

constexpr int tabIconWidth = 20;
constexpr int tabSpacing = 10;
constexpr int chevronSide = 9;

} // namespace

VideoInspectorTabButton::VideoInspectorTabButton(const QString& title, QString icon, int verticalInset,
                                                 QWidget* parent)
    : QAbstractButton(parent), m_icon(std::move(icon)), m_verticalInset(verticalInset) {
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// An unchanged summary returns early, so frequent refreshes cost no layout pass or repaint. A new
// one can change the width, hence updateGeometry() as well as update().
void VideoInspectorTabButton::setSummary(const QString& summary) {
    if (summary == m_summary)
        return;
    m_summary = summary;
    setAccessibleDescription(summary);
    updateGeometry();
    update();
}

void VideoInspectorTabButton::setOpen(bool open) {
    m_open = open;
    update();
}

QString VideoInspectorTabButton::chevronSymbol() const {
    return m_open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.up");
}

// Mirrors the positions used in paintEvent(). With a title 50 wide and a summary 70 wide, the
// width is 12 + 20 + 10 + 70 + 10 + 9 + 12 = 143.
QSize VideoInspectorTabButton::sizeHint() const {
    const QFontMetrics title(Typography::systemFont(11, QFont::DemiBold));
    const QFontMetrics summary(Typography::systemFont(10));
    const int widest = std::max(title.horizontalAdvance(text()), summary.horizontalAdvance(m_summary));
    return {12 + tabIconWidth + tabSpacing + widest + tabSpacing + chevronSide + 12,
            2 * m_verticalInset + title.height() + 2 + summary.height()};
}

void VideoInspectorTabButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor accent = PlatformColors::accent();
    paintRounded(p, rect(), 10, m_open ? withOpacity(accent, 0.14) : faint(0.05),
                 m_open ? withOpacity(accent, 0.32) : faint(0.08));
    const double dpr = devicePixelRatioF();
    const QRectF content = QRectF(rect()).adjusted(12, m_verticalInset, -12, -m_verticalInset);
    const double iconSide = 12;
    p.drawImage(QRectF(content.left() + (tabIconWidth - iconSide) / 2, content.center().y() - iconSide / 2,
                       iconSide, iconSide),
                SymbolImage::image(m_icon, iconSide, m_open ? accent : PlatformColors::secondary(), dpr));
    const QFont titleFont = Typography::systemFont(11, QFont::DemiBold);
    const QFont summaryFont = Typography::systemFont(10);
    const double textLeft = content.left() + tabIconWidth + tabSpacing;
    // What remains between the icon column and the chevron; longer text is elided to it, so it
    // never runs under the chevron.
    const double textWidth = content.right() - chevronSide - tabSpacing - textLeft;
    const int titleHeight = QFontMetrics(titleFont).height();
    p.setFont(titleFont);
    p.setPen(PlatformColors::primary());
    p.drawText(QRectF(textLeft, content.top(), textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(titleFont).elidedText(text(), Qt::ElideRight, int(textWidth) + 1));
    p.setFont(summaryFont);
    p.setPen(PlatformColors::secondary());
    p.drawText(
        QRectF(textLeft, content.top() + titleHeight + 2, textWidth, QFontMetrics(summaryFont).height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(summaryFont).elidedText(m_summary, Qt::ElideRight, int(textWidth) + 1));
    p.drawImage(
        QRectF(content.right() - chevronSide, content.center().y() - chevronSide / 2.0, chevronSide,
               chevronSide),
        SymbolImage::image(chevronSymbol(), chevronSide, withOpacity(PlatformColors::secondary(), 0.8), dpr));
}

VideoInspectorTabPanel::VideoInspectorTabPanel(Metrics metrics, QWidget* parent)
    : QWidget(parent), m_metrics(metrics) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(metrics.inset, metrics.inset, metrics.inset, metrics.inset);
    column->setSpacing(metrics.spacing);

    m_card = new TabCard(this);
    auto* cardColumn = new QVBoxLayout(m_card);
    cardColumn->setContentsMargins(metrics.cardInset, metrics.cardInset, metrics.cardInset,
                                   metrics.cardInset);
    cardColumn->setSpacing(metrics.cardSpacing);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    m_cardIcon = new QLabel(m_card);
    m_cardTitle = new QLabel(m_card);
    m_cardTitle->setFont(Typography::systemFont(12, QFont::DemiBold));
    m_cardSummary = new QLabel(m_card);
    m_cardSummary->setFont(Typography::systemFont(11, QFont::Medium));
    QPalette secondary = m_cardSummary->palette();
    secondary.setColor(QPalette::WindowText, PlatformColors::secondary());
    m_cardSummary->setPalette(secondary);
    header->addWidget(m_cardIcon);
    header->addWidget(m_cardTitle);
    header->addStretch(1);
    header->addWidget(m_cardSummary);
    cardColumn->addLayout(header);
    m_contents = new QStackedWidget(m_card);
    cardColumn->addWidget(m_contents);
    // Hidden to match m_expanded, which starts empty.
    m_card->hide();
    column->addWidget(m_card);

    m_row = new QHBoxLayout;
    m_row->setSpacing(metrics.spacing);
    // Occupies index 0 of the row; addTab() counts on it when it works out where to insert.
    m_row->addSpacing(0);
    column->addLayout(m_row);
}

// Calls the summaries of all tabs added so far, the new one included, so whatever they read must
// be set up before this call.
void VideoInspectorTabPanel::addTab(Tab tab) {
    auto* button = new VideoInspectorTabButton(tab.title, tab.icon, m_metrics.tabVerticalInset, this);
    // Taken before the tab is stored, so it is the index the new tab will have; the click handler
    // keeps it by value.
    const int index = int(m_tabs.size());
    connect(button, &QAbstractButton::clicked, this, [this, index] { toggleTab(index); });
    // The 1 skips the leading spacer: the first tab goes in at 1, the second at 2. Tabs therefore
    // stay left of the size column even if that was added earlier.
    m_row->insertWidget(int(m_buttons.size()) + 1, button, 0, Qt::AlignVCenter);
    m_buttons << button;
    // Each content sized by itself, not by the tallest of them.
    tab.content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_contents->addWidget(tab.content);
    // Moved last, since the lines above still read the tab. refreshTabs() then finds a button for
    // every stored tab.
    m_tabs.push_back(std::move(tab));
    refreshTabs();
}

// The gap is the least distance to the tabs; the stretch takes the remaining width and pushes the
// column to the right edge.
void VideoInspectorTabPanel::setFileSizeColumn(QWidget* column) {
    m_row->addSpacing(m_metrics.minimumGap);
    m_row->addStretch(1);
    m_row->addWidget(column, 0, Qt::AlignVCenter);
}

QList<QAbstractButton*> VideoInspectorTabPanel::tabButtons() const {
    return m_buttons;
}

// The index must be that of an added tab, since it is used unchecked. With tab 1 open, toggling 1
// leaves none open, while toggling 0 switches straight to tab 0.
void VideoInspectorTabPanel::toggleTab(int index) {
    m_expanded = m_expanded == index ? std::nullopt : std::optional(index);
    // An empty m_expanded equals no index, so closing the card marks every button closed.
    for (int i = 0; i < int(m_buttons.size()); ++i)
        static_cast<VideoInspectorTabButton*>(m_buttons[i])->setOpen(m_expanded == i);
    if (m_expanded) {
        const Tab& tab = m_tabs[size_t(*m_expanded)];
        m_cardIcon->setPixmap(QPixmap::fromImage(
            SymbolImage::image(tab.icon, 12, PlatformColors::primary(), devicePixelRatioF())));
        m_cardTitle->setText(tab.title);
        m_contents->setCurrentWidget(tab.content);
        // Page i belongs to tab i because addTab() fills both in the same order.
        for (int i = 0; i < m_contents->count(); ++i)
            m_contents->widget(i)->setVisible(i == *m_expanded);
        // A stacked widget asks for the height of its tallest page; fixing it to the open page
        // lets the card shrink to that one.
        m_contents->setFixedHeight(tab.content->sizeHint().height());
    }
    // Runs after m_expanded has changed, so the header gets the new tab's summary before the card
    // appears.
    refreshTabs();
    m_card->setVisible(m_expanded.has_value());
}

// Also measures the open content again, so a page that has grown or shrunk since it was opened
// gets its new height.
void VideoInspectorTabPanel::refreshTabs() {
    for (size_t i = 0; i < m_tabs.size(); ++i)
        static_cast<VideoInspectorTabButton*>(m_buttons[qsizetype(i)])->setSummary(m_tabs[i].summary());
    if (m_expanded) {
        m_cardSummary->setText(m_tabs[size_t(*m_expanded)].summary());
        m_contents->setFixedHeight(m_tabs[size_t(*m_expanded)].content->sizeHint().height());
    }
}

void VideoInspectorTabPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintRounded(p, rect(), 14, faint(0.04), faint(0.08));
}
