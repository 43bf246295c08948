/*
 * Reads and sets the selection of the text view registered last. The view is held weakly, so once
 * it is destroyed there is no selection to read and selectAll() does nothing.
 */
#include "SelectableTextViewController.h"

#include <QPlainTextEdit>
#include <QTextCursor>

std::optional<QString> SelectableTextViewController::selectedText() const {
    if (!m_textView)
        return std::nullopt;
    const QTextCursor cursor = m_textView->textCursor();
    if (!cursor.hasSelection())
        return std::nullopt;
    // The document's paragraph separators back to line breaks.
    QString text = cursor.selectedText();
    // Qt joins selected blocks with U+2029, so the lines "one" and "two" arrive as a single run
    // and leave as "one\ntwo".
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

void SelectableTextViewController::selectAll() {
    if (!m_textView)
        return;
    m_textView->setFocus(Qt::OtherFocusReason);
    m_textView->selectAll();
}
