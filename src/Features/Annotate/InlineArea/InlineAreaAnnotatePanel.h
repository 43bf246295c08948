#pragma once

#include "Features/Annotate/InlineArea/InlineAreaAnnotateRootView.h"
#include "InlineAreaAnnotateDisplay.h"

#include "Platform/Appearance/ColorScheme.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class InlineAreaAnnotateRootView;
class InlineAreaAnnotateSession;

// The borderless overlay over one display: override-redirect, above full-screen windows and on
// every desktop. It outlives its sessions: a first paint into a fresh window costs far more than
// into one that has been on screen, so the coordinator keeps it hidden between captures. Each
// session gets a root view of its own over its frozen image; its first close tells the session
// once and retires that view, so nothing of one capture reaches the next.
class InlineAreaAnnotatePanel : public QWidget {
    Q_OBJECT
public:
    // `rootPixels`: the display's pixels on the root, where they are no whole number of its
    // points (a scaled display), else empty.
    InlineAreaAnnotatePanel(quint32 displayID, const QRect& rootGeometry, const QRect& rootPixels = {});
    ~InlineAreaAnnotatePanel() override;

    void begin(const InlineAreaAnnotateDisplay& display, std::shared_ptr<InlineAreaAnnotateSession> session,
               ColorScheme scheme);
    bool hasSession() const { return m_session != nullptr; }
    quint32 displayID() const { return m_displayID; }
    QRect rootGeometry() const { return m_rootGeometry; }
    QRect rootPixels() const { return m_rootPixels; }
    // Shown lying on its root pixels where it has them.
    void showOnItsPixels();
    InlineAreaAnnotateSession& session() const { return *m_session; }
    InlineAreaAnnotateRootView* rootView() const { return m_rootView; }
    std::function<void()> onClose;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void retireRootView();
    void placeOnItsPixels();

    quint32 m_displayID;
    QRect m_rootGeometry;
    QRect m_rootPixels;
    std::shared_ptr<InlineAreaAnnotateSession> m_session;
    QPointer<InlineAreaAnnotateRootView> m_rootView;
};
