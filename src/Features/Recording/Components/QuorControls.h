#pragma once

#include "Platform/Appearance/ColorScheme.h"

#include <QAbstractButton>
#include <QToolButton>

// The painted controls the record panel and the recording bar share.

// A filled rounded button with a white title, drawn at 0.8 opacity while pressed and 0.6 while
// disabled: the record and stop buttons.
class QuorFilledButton : public QAbstractButton {
    Q_OBJECT
public:
    QuorFilledButton(const QString& title, QColor fill, int height, int fontSize, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // The stop button's saving state: the title keeps its place under a spinner.
    void setBusy(bool busy);

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QColor m_fill;
    int m_height;
    int m_fontSize;
    bool m_busy = false;
    int m_spinTimer = 0;
    int m_spinStep = 0;
};

// One choice of the format row: a circle and its title.
class QuorRadioButton : public QAbstractButton {
    Q_OBJECT
public:
    QuorRadioButton(const QString& title, ColorScheme scheme, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ColorScheme m_scheme;
};

// A tile of the device row: the symbol (and a chevron for menus) over its caption.
class QuorDeviceTile : public QToolButton {
    Q_OBJECT
public:
    QuorDeviceTile(const QString& caption, bool showsChevron, ColorScheme scheme, QWidget* parent = nullptr);
    void setSymbol(const QString& symbol, bool isOn);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_caption;
    QString m_symbol;
    bool m_isOn = false;
    bool m_showsChevron;
    bool m_hovered = false;
    ColorScheme m_scheme;
};

// A square icon button of the recording bar (pause and pen).
class QuorBarIconButton : public QAbstractButton {
    Q_OBJECT
public:
    QuorBarIconButton(ColorScheme scheme, QWidget* parent = nullptr);
    void setSymbol(const QString& symbol, bool isSelected, const QString& label);
    QString symbol() const { return m_symbol; }
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override { return {32, 32}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_symbol;
    bool m_selected = false;
    bool m_hovered = false;
    ColorScheme m_scheme;
};
