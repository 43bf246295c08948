#include "ScrollingCaptureChromeViews.h"

#include "ScrollingCaptureHoverButton.h"
#include "ScrollingCaptureSessionModel.h"

#include "Shared/Localization/L10n.h"
#include "Shared/Styles/DesignTokens.h"
#include "Shared/Styles/QuorPanelChrome.h"
#include "Shared/Styles/QuorScreenshotTheme.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

namespace Theme = QuorScreenshotTheme;
using Typography::systemFont;

namespace {
// A chrome view that is one button on the panel look.
ScrollingCaptureHoverButton* panelButton(QWidget* view, ColorScheme scheme, const QString& name) {
    auto* button = new ScrollingCaptureHoverButton(Theme::panelCornerRadius, scheme, view);
    button->setAccessibleName(name);
    auto* layout = new QHBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(button);
    quorPanelChrome(view, Theme::panelCornerRadius, scheme);
    return button;
}

QString colorCss(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}
} // namespace

ScrollingCaptureStartButton::ScrollingCaptureStartButton(std::function<void()> action, ColorScheme scheme) {
    m_button = panelButton(this, scheme, L10n::Zizadirevo::startScrollshot());
    m_button->setText(L10n::Zizadirevo::startScrollshot());
    m_button->textFont = systemFont(14, QFont::Medium);
    m_button->textColor = Theme::icon(scheme);
    m_button->horizontalPadding = 16;
    m_button->fixedHeight = Theme::toolbarHeight;
    connect(m_button, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

ScrollingCaptureHelpButton::ScrollingCaptureHelpButton(ScrollingCaptureSessionModel* model,
                                                       ColorScheme scheme)
    : m_model(model), m_scheme(scheme) {
    m_button = panelButton(this, scheme, L10n::Zizadirevo::needHelp());
    m_button->setText(L10n::Zizadirevo::needHelp());
    m_button->symbol = QStringLiteral("questionmark.circle");
    m_button->symbolSize = 15;
    m_button->textFont = systemFont(14);
    m_button->horizontalPadding = 14;
    m_button->fixedHeight = Theme::toolbarHeight;
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->setHelpVisible(!m_model->isHelpVisible());
    });
    if (model)
        connect(model, &ScrollingCaptureSessionModel::changed, this, &ScrollingCaptureHelpButton::refresh);
    refresh();
}

void ScrollingCaptureHelpButton::refresh() {
    const bool on = m_model && m_model->isHelpVisible();
    const QColor color = on ? Theme::selectedIcon(m_scheme) : Theme::icon(m_scheme);
    m_button->symbolColor = color;
    m_button->textColor = color;
    m_button->update();
}

QStringList ScrollingCaptureHelpCard::tips() {
    return {L10n::Zizadirevo::helpSelectArea(), L10n::Zizadirevo::helpScrollSteadily(),
            L10n::Zizadirevo::helpAfterDone()};
}

ScrollingCaptureHelpCard::ScrollingCaptureHelpCard(ColorScheme scheme) {
    setAccessibleName(L10n::Zizadirevo::helpTitle());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    auto* title = new QLabel(L10n::Zizadirevo::helpTitle(), this);
    title->setFont(systemFont(14, QFont::DemiBold));
    title->setStyleSheet(QStringLiteral("color:%1").arg(colorCss(Theme::icon(scheme))));
    column->addWidget(title);
    const QStringList texts = tips();
    for (int i = 0; i < texts.size(); ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* number = new QLabel(QStringLiteral("%1.").arg(i + 1), this);
        number->setFont(systemFont(12, QFont::Medium));
        number->setStyleSheet(QStringLiteral("color:%1").arg(colorCss(Theme::brandBlue)));
        number->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        auto* tip = new QLabel(texts[i], this);
        tip->setFont(systemFont(12));
        tip->setWordWrap(true);
        tip->setStyleSheet(QStringLiteral("color:%1").arg(colorCss(Theme::secondaryText(scheme))));
        row->addWidget(number, 0, Qt::AlignTop);
        row->addWidget(tip, 1);
        column->addLayout(row);
    }
    setFixedWidth(320);
    quorPanelChrome(this, Theme::panelCornerRadius, scheme);
}

ScrollingCaptureAutoscrollPill::ScrollingCaptureAutoscrollPill(ScrollingCaptureSessionModel* model,
                                                               std::function<void()> onToggle,
                                                               ColorScheme scheme)
    : m_model(model), m_scheme(scheme) {
    m_button = panelButton(this, scheme, L10n::Zizadirevo::autoscroll());
    m_button->symbolSize = 15;
    m_button->textFont = systemFont(14);
    m_button->horizontalPadding = 12;
    m_button->fixedHeight = 34;
    connect(m_button, &QAbstractButton::clicked, this, [onToggle = std::move(onToggle)] {
        if (onToggle)
            onToggle();
    });
    if (model)
        connect(model, &ScrollingCaptureSessionModel::changed, this,
                &ScrollingCaptureAutoscrollPill::refresh);
    refresh();
}

void ScrollingCaptureAutoscrollPill::refresh() {
    const bool running = m_model && m_model->isAutoScrolling();
    const bool can = m_model && m_model->canToggleAutoScroll();
    m_button->symbol =
        running ? QStringLiteral("stop.circle.fill") : QStringLiteral("arrow.down.circle.fill");
    m_button->symbolColor = running ? Theme::danger : Theme::icon(m_scheme);
    m_button->textColor = Theme::icon(m_scheme);
    m_button->setText(running ? L10n::Zizadirevo::stopScrolling() : L10n::Zizadirevo::autoscroll());
    m_button->setAccessibleName(m_button->text());
    m_button->setEnabled(can);
    m_button->opacity = can ? 1 : 0.55;
    m_button->updateGeometry();
    m_button->update();
}

QString ScrollingCaptureResultBar::title(Item item) {
    switch (item) {
    case Item::edit:
        return L10n::Zizadirevo::edit();
    case Item::download:
        return L10n::Zizadirevo::download();
    case Item::close:
        return L10n::Zizadirevo::close();
    case Item::complete:
        return L10n::Zizadirevo::copyToClipboard();
    }
    return {};
}

QString ScrollingCaptureResultBar::symbol(Item item) {
    switch (item) {
    case Item::edit:
        return QStringLiteral("pencil.line");
    case Item::download:
        return QStringLiteral("arrow.down.to.line");
    case Item::close:
        return QStringLiteral("xmark");
    case Item::complete:
        return QStringLiteral("checkmark");
    }
    return {};
}

ScrollingCaptureResultBar::ScrollingCaptureResultBar(ScrollingCaptureSessionModel* model, Callbacks callbacks,
                                                     ColorScheme scheme)
    : m_model(model), m_scheme(scheme) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, int(tooltipBandHeight) + 6, 0, 0);
    column->setSpacing(0);
    m_bar = new QWidget(this);
    auto* row = new QHBoxLayout(m_bar);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(4);
    const std::function<void()> actions[] = {callbacks.onEdit, callbacks.onDownload, callbacks.onClose,
                                             callbacks.onComplete};
    for (int i = 0; i < 4; ++i) {
        const Item item = Item(i);
        auto* button = new ScrollingCaptureHoverButton(Theme::buttonCornerRadius, scheme, m_bar);
        button->symbol = symbol(item);
        button->symbolSize = Theme::iconSize;
        button->fixedWidth = Theme::buttonSize;
        button->fixedHeight = Theme::buttonSize;
        button->setAccessibleName(title(item));
        button->onHoverChange = [this, item](bool inside) {
            if (inside)
                m_hovered = item;
            else if (m_hovered == item)
                m_hovered.reset();
            update();
        };
        connect(button, &QAbstractButton::clicked, this, [this, action = actions[i]] {
            m_hovered.reset();
            update();
            if (action)
                action();
        });
        row->addWidget(button);
        m_buttons.push_back(button);
    }
    m_bar->setFixedHeight(int(Theme::toolbarHeight));
    quorPanelChrome(m_bar, Theme::panelCornerRadius, scheme);
    column->addWidget(m_bar, 0, Qt::AlignHCenter);
    if (model)
        connect(model, &ScrollingCaptureSessionModel::changed, this, &ScrollingCaptureResultBar::refresh);
    refresh();
}

QSize ScrollingCaptureResultBar::sizeHint() const {
    const int width = int(4 * Theme::buttonSize + 3 * 4 + 8);
    return {width, int(tooltipBandHeight + 6 + Theme::toolbarHeight)};
}

ScrollingCaptureHoverButton* ScrollingCaptureResultBar::button(Item item) const {
    return m_buttons[std::size_t(item)];
}

void ScrollingCaptureResultBar::refresh() {
    const bool canFinish = m_model && m_model->canFinishCapture();
    const bool locked = m_model && m_model->isInteractionLocked();
    for (int i = 0; i < 4; ++i) {
        auto* b = m_buttons[std::size_t(i)];
        b->symbolColor = canFinish ? Theme::icon(m_scheme) : Theme::iconDisabled(m_scheme);
        b->setEnabled(Item(i) == Item::close ? !locked : canFinish);
        b->update();
    }
}

void ScrollingCaptureResultBar::paintEvent(QPaintEvent*) {
    if (!m_hovered)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont font = systemFont(12);
    const QString text = title(*m_hovered);
    const QFontMetricsF metrics(font);
    const double w = std::ceil(metrics.horizontalAdvance(text)) + 16;
    const double h = std::ceil(metrics.height()) + 10;
    const auto* b = button(*m_hovered);
    const double centre = m_bar->x() + b->x() + b->width() / 2.0;
    const QRectF tip(centre - w / 2, tooltipBandHeight - h, w, h);
    QPainterPath path;
    path.addRoundedRect(tip, 4, 4);
    p.fillPath(path, Theme::tooltipBackground);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(tip, Qt::AlignCenter, text);
}

ScrollingCaptureMessageBubble::ScrollingCaptureMessageBubble(ScrollingCaptureSessionModel* model)
    : m_model(model) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 7, 12, 7);
    m_label = new QLabel(this);
    m_label->setFont(systemFont(fontSize));
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_label->setStyleSheet(QStringLiteral("color:white"));
    layout->addWidget(m_label);
    if (model)
        connect(model, &ScrollingCaptureSessionModel::changed, this, &ScrollingCaptureMessageBubble::refresh);
    refresh();
}

QString ScrollingCaptureMessageBubble::text() const {
    return m_model && m_model->message() ? ::text(*m_model->message()) : QString();
}

double ScrollingCaptureMessageBubble::textWidth() const {
    const double measured = std::ceil(QFontMetricsF(systemFont(fontSize)).horizontalAdvance(text())) + 2;
    return std::min(measured, maxTextWidth);
}

void ScrollingCaptureMessageBubble::refresh() {
    m_label->setText(text());
    m_label->setAccessibleName(text());
    setAccessibleName(text());
    m_label->setFixedWidth(int(textWidth()));
    m_label->setFixedHeight(m_label->heightForWidth(int(textWidth())));
    updateGeometry();
}

void ScrollingCaptureMessageBubble::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), Theme::buttonCornerRadius, Theme::buttonCornerRadius);
    p.fillPath(path, Theme::tooltipBackground);
}
