#pragma once

#include "InlineAreaAnnotateDisplay.h"

#include "Platform/Appearance/ColorScheme.h"

#include <QWidget>
#include <functional>
#include <memory>

class InlineAreaAnnotateRootView;
class InlineAreaAnnotateSession;

// The borderless overlay over one display: override-redirect, above full-screen windows and on
// every desktop, filled by the display's frozen image and the root view. It holds the session;
// its first close tells the session once.
class InlineAreaAnnotatePanel : public QWidget {
    Q_OBJECT
public:
    InlineAreaAnnotatePanel(const InlineAreaAnnotateDisplay& display,
                            std::shared_ptr<InlineAreaAnnotateSession> session, const QRect& rootGeometry,
                            ColorScheme scheme);
    ~InlineAreaAnnotatePanel() override;

    quint32 displayID() const { return m_displayID; }
    InlineAreaAnnotateSession& session() const { return *m_session; }
    InlineAreaAnnotateRootView* rootView() const { return m_rootView; }
    std::function<void()> onClose;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    quint32 m_displayID;
    std::shared_ptr<InlineAreaAnnotateSession> m_session;
    InlineAreaAnnotateRootView* m_rootView;
    bool m_didNotifyClose = false;
};
