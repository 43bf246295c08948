#pragma once

#include "Platform/Appearance/ColorScheme.h"

#include <QWidget>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

// The card every result panel is drawn in: a title row with a close button above the content,
// 14 points inside a rounded, bordered background that fills the panel.
class CaptureOutputPanelChrome : public QWidget {
    Q_OBJECT
public:
    CaptureOutputPanelChrome(const QString& title, ColorScheme scheme, QWidget* parent = nullptr);

    // Replaces the content under the title row; the chrome owns it.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }
    QString title() const;
    QAbstractButton* closeButton() const { return m_close; }
    ColorScheme colorScheme() const { return m_scheme; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ColorScheme m_scheme;
    QVBoxLayout* m_layout = nullptr;
    QLabel* m_title = nullptr;
    QAbstractButton* m_close = nullptr;
    QWidget* m_content = nullptr;
};
