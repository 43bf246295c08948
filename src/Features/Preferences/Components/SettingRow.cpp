#include "SettingRow.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Components/TooltipView.h"
#include "Shared/Styles/DesignTokens.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr double iconPointSize = 17; // the title-2 text style
constexpr double captionPointSize = 10;

void setTextColor(QLabel* label, const QColor& color) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

// A description wraps between words and, where one word is longer than the row (a path, a
// refusal's own words), inside it: the row never grows wider than the pane.
class DescriptionLabel : public QLabel {
public:
    using QLabel::QLabel;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const QMargins m = contentsMargins();
        return laidOut(width - m.left() - m.right()).second + m.top() + m.bottom();
    }
    QSize minimumSizeHint() const override {
        const QMargins m = contentsMargins();
        return {fontMetrics().averageCharWidth() * 8 + m.left() + m.right(),
                fontMetrics().height() + m.top() + m.bottom()};
    }
    QSize sizeHint() const override {
        const QMargins m = contentsMargins();
        int natural = 0;
        for (const QString& line : text().split(u'\n'))
            natural = std::max(natural, fontMetrics().horizontalAdvance(line));
        const int width = std::min(natural, fontMetrics().averageCharWidth() * 60) + m.left() + m.right();
        return {width, heightForWidth(width)};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        const QRect r = contentsRect();
        laidOut(r.width()).first->draw(&painter, r.topLeft());
    }

private:
    std::pair<std::unique_ptr<QTextLayout>, int> laidOut(int width) const {
        // A text layout breaks lines at the line separator, not at a "\n", which it would drop.
        QString shown = text();
        shown.replace(u'\n', QChar::LineSeparator);
        auto layout = std::make_unique<QTextLayout>(shown, font());
        QTextOption option(Qt::AlignLeft);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);
        double y = 0;
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(std::max(1, width));
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout->endLayout();
        return {std::move(layout), int(std::ceil(y))};
    }
};

} // namespace

SettingRow::SettingRow(const QString& icon, const QString& title, const std::optional<QString>& description,
                       std::optional<QString> tooltip, QWidget* control, QWidget* parent)
    : QWidget(parent), m_iconName(icon), m_control(control) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);

    m_icon = new QLabel(this);
    m_icon->setFixedWidth(iconColumnWidth);
    m_icon->setAlignment(Qt::AlignCenter);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(title, this);
    m_title->setFont(Typography::systemFont(13, QFont::Medium));
    // Long translations wrap rather than push the control out of the pane.
    m_title->setWordWrap(true);
    texts->addWidget(tooltip ? hint(m_title, *tooltip, HintVariant::icon) : m_title);
    m_description = new DescriptionLabel(this);
    m_description->setTextFormat(Qt::PlainText);
    m_description->setFont(Typography::systemFont(captionPointSize));
    m_description->setWordWrap(true);
    texts->addWidget(m_description);
    row->addLayout(texts, 1);
    setDescription(description);
    applyPalette();

    if (control) {
        // Screen readers (and the tests) find the control by the setting it edits.
        if (control->accessibleName().isEmpty())
            control->setAccessibleName(title);
        control->setParent(this);
        row->addWidget(control, 0, Qt::AlignVCenter | Qt::AlignRight);
    }
}

void SettingRow::setDescription(const std::optional<QString>& description) {
    m_description->setText(description.value_or(QString()));
    m_description->setVisible(description.has_value());
}

void SettingRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A row made before it joined its window, or a window that changed appearance.
    if (event->type() == QEvent::PaletteChange)
        applyPalette();
}

void SettingRow::applyPalette() {
    const QColor secondary = PlatformColors::secondary(palette());
    m_icon->setPixmap(
        QPixmap::fromImage(SymbolImage::image(m_iconName, iconPointSize, secondary, devicePixelRatioF())));
    setTextColor(m_description, secondary);
}
