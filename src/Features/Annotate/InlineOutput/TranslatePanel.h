#pragma once

#include "CaptureOutputRecognition.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <memory>

class CaptureOutputPanelPresenter;
class TranslatePanelModel;
class TranslationEngine;
class UserDefaults;

// The entry point of the translate panel.
namespace TranslatePanel {

inline const QSizeF panelSize{400, 400};

// Opens on "Extracting content…" and recognizes, then translates; returns at once.
std::shared_ptr<TranslatePanelModel> translate(const QImage& image, const QRectF& besideScreenRect);
std::shared_ptr<TranslatePanelModel> translate(const QImage& image, const QRectF& besideScreenRect,
                                               CaptureOutputPanelPresenter& presenter, UserDefaults& defaults,
                                               TranslationEngine& engine,
                                               CaptureOutputRecognition recognition);

} // namespace TranslatePanel
