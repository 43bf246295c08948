#include "InlineAreaAnnotatePanel.h"

#include "InlineAreaAnnotateRootView.h"
#include "InlineAreaAnnotateSession.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/WindowSystem/WindowSystem.h"

#include <QCloseEvent>
#include <QWindow>

InlineAreaAnnotatePanel::InlineAreaAnnotatePanel(quint32 displayID, const QRect& rootGeometry,
                                                 const QRect& rootPixels)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                           Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint),
      m_displayID(displayID), m_rootGeometry(rootGeometry), m_rootPixels(rootPixels) {
    setObjectName(QStringLiteral("InlineAreaAnnotatePanel"));
    setWindowTitle(QStringLiteral("Area annotation"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(rootGeometry);
    setFixedSize(rootGeometry.size());
    placeOnItsPixels();
    // A click back on the overlay after a result panel above it had the keyboard gives it back.
    WindowSystem::takeFocusWhenClicked(this);
}

// Qt lays the window on its points times the scale: on a scaled display whose pixels are no whole
// number of points, that misses the last row or column of the display or reaches past it.
void InlineAreaAnnotatePanel::placeOnItsPixels() {
    if (!m_rootPixels.isEmpty())
        WindowSystem::placeOnRootPixels(this, m_rootPixels);
}

// Qt lays a pooled panel out again from its points each time it is shown.
void InlineAreaAnnotatePanel::showOnItsPixels() {
    show();
    placeOnItsPixels();
}

InlineAreaAnnotatePanel::~InlineAreaAnnotatePanel() {
    // The view goes while its session is still alive: its children hold the session's state.
    delete m_rootView.data();
}

void InlineAreaAnnotatePanel::begin(const InlineAreaAnnotateDisplay& display,
                                    std::shared_ptr<InlineAreaAnnotateSession> session, ColorScheme scheme) {
    retireRootView();
    m_session = std::move(session);
    m_rootView = new InlineAreaAnnotateRootView(*m_session, display, scheme, this);
    // The frozen image is in points; the panel may be larger in root pixels on a scaled display.
    m_rootView->setGeometry(rect());
    m_rootView->show();
}

void InlineAreaAnnotatePanel::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (!m_session)
        return;
    // The result panels above the overlay step down to the floating level.
    NotificationCenter::defaultCenter().post(QStringLiteral("WindowWillClose"), this);
    // Hidden, an X grab would lapse anyway; Qt has to know it is gone for the next session's.
    if (windowHandle())
        windowHandle()->setKeyboardGrabEnabled(false);
    const auto session = m_session;
    session->windowDidClose();
    // A capture started from the completion has the panel now.
    if (m_session != session)
        return;
    if (onClose)
        onClose();
    if (m_session == session)
        retireRootView();
}

void InlineAreaAnnotatePanel::retireRootView() {
    auto session = std::exchange(m_session, nullptr);
    InlineAreaAnnotateRootView* view = std::exchange(m_rootView, nullptr).data();
    if (!view)
        return;
    view->hide();
    // Deleted later: the close may come from inside the view's own event. The session stays alive
    // until the view and its children are gone.
    QObject::connect(view, &QObject::destroyed, [session] {});
    view->deleteLater();
}
