/*
 * Creates one thumbnail per appearance mode and keeps the highlight on the one matching the
 * selection.
 */
#include "AppearanceModePicker.h"

#include "AppearanceThumbnailView.h"

#include <QHBoxLayout>

AppearanceModePicker::AppearanceModePicker(AppearanceMode selection, QWidget* parent)
    : QWidget(parent), m_selection(selection) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(14);
    for (const AppearanceMode mode : EnumCases<AppearanceMode>::all) {
        auto* thumbnail = new AppearanceThumbnailView(mode, mode == selection, this);
        connect(thumbnail, &QAbstractButton::clicked, this, [this, mode] {
            // The highlight moves before the signal goes out, so a receiver already reads the new
            // mode from selection().
            setSelection(mode);
            Q_EMIT selected(mode);
        });
        layout->addWidget(thumbnail, 0, Qt::AlignVCenter);
        m_thumbnails.append(thumbnail);
    }
}

void AppearanceModePicker::setSelection(AppearanceMode mode) {
    m_selection = mode;
    // Updates all thumbnails, which clears the old highlight in the same pass.
    for (AppearanceThumbnailView* thumbnail : m_thumbnails)
        thumbnail->setSelected(thumbnail->mode() == mode);
}
