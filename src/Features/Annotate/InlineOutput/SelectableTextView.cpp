/*
 * Shows text in a transparent, read-only editor and registers that editor with a controller,
 * through which the selection can be read from outside. Both the constructor and updateText()
 * register the view, so the controller follows the view that was set up or updated last.
 */
#include "SelectableTextView.h"

#include "CaptureOutputTextFrame.h"
#include "SelectableTextViewController.h"
#include "Shared/Styles/DesignTokens.h"
#include "Shared/Styles/QuorScreenshotTheme.h"

#include <QPointer>
#include <QTimer>

SelectableTextView::SelectableTextView(const QString& text, SelectableTextViewController& controller,
                                       ColorScheme scheme, QWidget* parent)
    : QPlainTextEdit(parent) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Read-only: the keyboard selects, but no insertion point blinks in the text.
    setCursorWidth(0);
    setFrameShape(QFrame::NoFrame);
    setFont(Typography::systemFont(13));
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setViewportMargins(0, 0, 0, 0);
    document()->setDocumentMargin(0);
    setContentsMargins(6, 8, 6, 8);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; padding: 8px 6px; }"));
    QPalette pal = palette();
    pal.setColor(QPalette::Text, QuorScreenshotTheme::icon(scheme));
    setPalette(pal);
    CaptureOutputTextFrame::matchScrollBars(this, scheme);
    setPlainText(text);
    controller.setTextView(this);
}

void SelectableTextView::updateText(const QString& text, SelectableTextViewController& controller) {
    if (toPlainText() != text)
        setPlainText(text);
    // Registered even when the text is unchanged, since the caller may pass a different controller
    // or another view may have registered in the meantime.
    controller.setTextView(this);
}

void SelectableTextView::showEvent(QShowEvent* event) {
    QPlainTextEdit::showEvent(event);
    QPointer<SelectableTextView> self(this);
    // Focus is requested one event-loop turn later, after the show event has been handled. With
    // the view as the timer's context, destroying it first cancels the call.
    QTimer::singleShot(0, this, [self] {
        if (self && self->window())
            self->setFocus(Qt::OtherFocusReason);
    });
}
