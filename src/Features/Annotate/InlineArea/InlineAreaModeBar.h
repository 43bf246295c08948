#pragma once

#include "Platform/Appearance/ColorScheme.h"

#include <QAbstractButton>
#include <QWidget>
#include <array>

class InlineAreaAnnotateSession;

// Four tabs that switch the capture to another mode: this one, scrolling capture, recording and
// text recognition.
class InlineAreaModeBar : public QWidget {
    Q_OBJECT
public:
    enum class Mode { screenshot, scrollshot, record, imageToText };
    static constexpr std::array allModes{Mode::screenshot, Mode::scrollshot, Mode::record, Mode::imageToText};
    static QString title(Mode mode);
    static QString icon(Mode mode);
    static QSize size();

    InlineAreaModeBar(InlineAreaAnnotateSession& session, ColorScheme scheme, QWidget* parent = nullptr);
    QAbstractButton* tab(Mode mode) const { return m_tabs[int(mode)]; }
    void select(Mode mode);

protected:
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override {} // a drag on the bar does nothing

private:
    InlineAreaAnnotateSession& m_session;
    std::array<QAbstractButton*, 4> m_tabs{};
};
