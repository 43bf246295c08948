#include "InlineAreaAnnotatePanel.h"

#include "InlineAreaAnnotateRootView.h"
#include "InlineAreaAnnotateSession.h"

#include <QCloseEvent>

InlineAreaAnnotatePanel::InlineAreaAnnotatePanel(const InlineAreaAnnotateDisplay& display,
                                                 std::shared_ptr<InlineAreaAnnotateSession> session,
                                                 const QRect& rootGeometry, ColorScheme scheme)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                           Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint),
      m_displayID(display.displayID), m_session(std::move(session)),
      m_rootView(new InlineAreaAnnotateRootView(*m_session, display, scheme, this)) {
    setObjectName(QStringLiteral("InlineAreaAnnotatePanel"));
    setWindowTitle(QStringLiteral("Area annotation"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(rootGeometry);
    setFixedSize(rootGeometry.size());
    // The frozen image is in points; the panel may be larger in root pixels on a scaled display.
    m_rootView->setGeometry(rect());
}

InlineAreaAnnotatePanel::~InlineAreaAnnotatePanel() = default;

void InlineAreaAnnotatePanel::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (m_didNotifyClose)
        return;
    m_didNotifyClose = true;
    m_session->windowDidClose();
    if (onClose)
        onClose();
}
