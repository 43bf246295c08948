#include "PreferencesGuideStep.h"

#include "Shared/Components/ShortcutControlStyle.h"

#include <QHBoxLayout>
#include <QLabel>

namespace S = ShortcutControlStyle;

PreferencesGuideStep::PreferencesGuideStep(const QString& step, const QString& text, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* number = new QLabel(step, this);
    number->setFixedSize(18, 18);
    number->setAlignment(Qt::AlignCenter);
    number->setFont(S::font(10, QFont::Bold, true));
    const QColor orange = S::orange();
    number->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 9px; }")
                              .arg(orange.name(), S::withAlpha(orange, 0.15).name(QColor::HexArgb)));
    row->addWidget(number);
    auto* label = new QLabel(text, this);
    label->setFont(S::font(12));
    label->setWordWrap(true);
    label->setTextFormat(Qt::MarkdownText);
    row->addWidget(label, 1);
}
