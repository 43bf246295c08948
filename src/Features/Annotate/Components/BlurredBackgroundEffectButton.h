#pragma once

#include "Services/Annotation/BlurredBackgroundEffect.h"
#include "Shared/Models/BackgroundStyle.h"

#include <QAbstractButton>
#include <QImage>

// One look of the blurred background, previewed on the editor's current background: a colour
// shifted in brightness, a small blurred copy of the wallpaper, or a soft placeholder. Only a tile-
// sized thumbnail is ever filtered, never the full image.
class BlurredBackgroundEffectButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int thumbnailSide = 28;

    BlurredBackgroundEffectButton(BlurredBackgroundEffect effect, QWidget* parent = nullptr);
    BlurredBackgroundEffect effect() const { return m_effect; }
    bool isSelected() const { return m_isSelected; }
    void set(const BackgroundStyle& backgroundStyle, const QImage& previewImage, bool isSelected);

    // The preview layer under the tint, `side` pixels square.
    static QImage previewLayer(BlurredBackgroundEffect effect, const BackgroundStyle& style,
                               const QImage& previewImage, int side);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    BlurredBackgroundEffect m_effect;
    BackgroundStyle m_style;
    qint64 m_imageKey = 0;
    bool m_isSelected = false;
    QImage m_layer;
};
