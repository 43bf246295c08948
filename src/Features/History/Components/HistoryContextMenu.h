#pragma once

#include "Services/History/CaptureHistoryRecord.h"

#include <QMenu>

class HistoryFloatingManager;
class HistoryWindowController;

// The menu of a history card: show in the file manager, copy, edit, upload (only with cloud
// storage set up; disabled while a badge shows) and delete, which asks first like the selection's
// delete does.
class HistoryContextMenu : public QMenu {
    Q_OBJECT
public:
    HistoryContextMenu(const CaptureHistoryRecord& record, HistoryFloatingManager* manager,
                       HistoryWindowController* controller, bool cloudConfigured, QWidget* parent = nullptr);

    QAction* uploadAction() const { return m_upload; }

private:
    QAction* m_upload = nullptr;
};
