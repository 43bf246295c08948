#pragma once

#include "Shared/Styles/AppearanceMode.h"

#include <QAbstractButton>

class QPainter;

// One choice of the appearance picker: a miniature window in light or dark colours (System shows
// a light half beside a dark half) over its caption, outlined in the accent colour when selected.
class AppearanceThumbnailView : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int previewWidth = 72;
    static constexpr int previewHeight = 52;
    static constexpr double cornerRadius = 8;
    static constexpr double outlineWidth = 3;

    AppearanceThumbnailView(AppearanceMode mode, bool isSelected, QWidget* parent = nullptr);

    AppearanceMode mode() const { return m_mode; }
    bool isSelected() const { return m_isSelected; }
    void setSelected(bool selected);
    // Where the preview sits inside the view.
    QRectF previewRect() const;

    QSize sizeHint() const override;

    // The miniature window of one variant, drawn into `rect`.
    static void windowPreview(QPainter& painter, const QRectF& rect, bool isDark);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool isDarkPreview() const { return m_mode == AppearanceMode::dark; }
    void thumbnailPreview(QPainter& painter, const QRectF& rect) const;
    static void singleThumbnail(QPainter& painter, const QRectF& rect, bool isDark);
    static void splitThumbnail(QPainter& painter, const QRectF& rect);

    AppearanceMode m_mode;
    bool m_isSelected;
};
