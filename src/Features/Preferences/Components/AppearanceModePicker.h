#pragma once

#include "Shared/Styles/AppearanceMode.h"

#include <QList>
#include <QWidget>

class AppearanceThumbnailView;

// The row of three appearance thumbnails (System, Light, Dark). The highlight follows the bound
// value; a click reports its mode, even the one already selected.
class AppearanceModePicker : public QWidget {
    Q_OBJECT
public:
    explicit AppearanceModePicker(AppearanceMode selection, QWidget* parent = nullptr);

    AppearanceMode selection() const { return m_selection; }
    // Moves the highlight without reporting anything.
    void setSelection(AppearanceMode mode);
    const QList<AppearanceThumbnailView*>& thumbnails() const { return m_thumbnails; }

Q_SIGNALS:
    void selected(AppearanceMode mode);

private:
    AppearanceMode m_selection;
    QList<AppearanceThumbnailView*> m_thumbnails;
};
