#pragma once

#include "Platform/Appearance/ColorScheme.h"

#include <QPlainTextEdit>

class SelectableTextViewController;

// Read-only, selectable plain text in the system font at 13 points, 6 by 8 points inside its
// edge, scrolling vertically. It takes the keyboard focus once it is in a window, so the panel's
// copy and select-all keys reach it.
class SelectableTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    SelectableTextView(const QString& text, SelectableTextViewController& controller, ColorScheme scheme,
                       QWidget* parent = nullptr);

    // Replaces the text only when it differs, so the selection survives unchanged updates.
    void updateText(const QString& text, SelectableTextViewController& controller);

protected:
    void showEvent(QShowEvent* event) override;
};
