#pragma once

#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <optional>

// Lets a panel model read the selection of, and select all in, the text view it shows.
class SelectableTextViewController {
public:
    // None without a view, and for an empty selection.
    std::optional<QString> selectedText() const;
    void selectAll();

    QPlainTextEdit* textView() const { return m_textView; }
    void setTextView(QPlainTextEdit* view) { m_textView = view; }

private:
    QPointer<QPlainTextEdit> m_textView;
};
