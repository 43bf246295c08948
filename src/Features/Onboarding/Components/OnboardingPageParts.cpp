/*
 * Free functions that create one page element each and append it to the given layout, so the order
 * of calls is the order on screen. A page calls stepColumn first and passes the returned column to
 * the others. Width-limited parts go through addCentred, and gaps are left to the caller.
 */
#include "OnboardingPageParts.h"

#include "OnboardingStepContainer.h"
#include "Platform/Symbols/SymbolImage.h"
#include "TolvButton.h"

#include <QBoxLayout>
#include <QShortcut>

namespace TD = TolvDesignSystem;

namespace OnboardingPageParts {

// The page must not have a layout yet, since a widget accepts only one. The returned column
// belongs to the frame.
QVBoxLayout* stepColumn(QWidget* page, const std::function<void()>& onBack) {
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new OnboardingStepContainer(onBack, page);
    outer->addWidget(frame);
    return frame->content();
}

void addSymbol(QVBoxLayout* column, QStringView symbol, const QColor& tint, QWidget* owner) {
    auto* label = new QLabel(owner);
    label->setAlignment(Qt::AlignCenter);
    // The fixed height keeps whatever follows at the same offset, whichever symbol is shown.
    label->setFixedHeight(52);
    label->setPixmap(QPixmap::fromImage(SymbolImage::image(symbol, 44, tint, owner->devicePixelRatioF())));
    column->addWidget(label);
}

// Resolves the tone once, for the scheme in force at this call; the label then holds a finished
// pixmap.
void addSymbol(QVBoxLayout* column, QStringView symbol, ToneLabel::Tone tone, QWidget* owner) {
    addSymbol(column, symbol, tone(TD::currentScheme()), owner);
}

void addHeading(QVBoxLayout* column, const QString& text, QWidget* owner) {
    auto* title = new ToneLabel(text, TD::Typography::heading(), TD::Colors::primary, owner);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    column->addWidget(title);
}

void addCentred(QVBoxLayout* column, QWidget* widget, int maximumWidth) {
    // A row lays its items out at their real widths before it asks their heights; a column item
    // that is narrower than the column, by a cap or an alignment, would be asked at the column's
    // width and come out too short once the page scrolls.
    widget->setMaximumWidth(maximumWidth);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The large stretch gives the widget nearly all the width until it reaches its cap. In a
    // 480-wide column a widget capped at 340 leaves 140, or 70 on each side.
    row->addStretch(1);
    row->addWidget(widget, 1000);
    row->addStretch(1);
    column->addLayout(row);
}

void addBody(QVBoxLayout* column, const QString& text, int maximumWidth, QWidget* owner) {
    auto* body = new ToneLabel(text, TD::Typography::body(), TD::Typography::bodyColor, owner);
    body->setAlignment(Qt::AlignCenter);
    body->setWordWrap(true);
    addCentred(column, body, maximumWidth);
}

void addFootnote(QVBoxLayout* column, const QString& text, QWidget* owner) {
    auto* note = new ToneLabel(text, TD::Typography::systemFont(11), TD::Colors::quaternary, owner);
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    addCentred(column, note, 340);
}

TolvButton* addPrimaryButton(QBoxLayout* layout, const QString& title, TD::ButtonStyle style,
                             const std::function<void()>& action, QWidget* owner) {
    auto* button = new TolvButton(title, style, owner);
    button->setAccessibleName(title);
    QObject::connect(button, &QAbstractButton::clicked, owner, [action] {
        // Calling an empty std::function would throw, so a button without an action does nothing.
        if (action)
            action();
    });
    // Qt treats Return and the keypad's Enter as different keys, so each needs its own shortcut.
    // Two active shortcuts for one key in a window are ambiguous and trigger neither action, so a
    // page should have one primary button.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), owner);
        shortcut->setContext(Qt::WindowShortcut);
        // Going through click() means that a disabled button ignores the keys as well.
        QObject::connect(shortcut, &QShortcut::activated, button, &QAbstractButton::click);
    }
    layout->addWidget(button, 0, Qt::AlignHCenter);
    return button;
}

} // namespace OnboardingPageParts
