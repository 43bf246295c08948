#pragma once

#include "ScreenshotPinController.h"

#include <QHash>
#include <QObject>
#include <memory>

// Keeps every open pinned screenshot alive until its window closes.
class ScreenshotPinManager : public QObject {
    Q_OBJECT
public:
    explicit ScreenshotPinManager(ScreenshotPinServices services, QObject* parent = nullptr);
    ~ScreenshotPinManager() override;
    static ScreenshotPinManager& shared();
    // The application's services, installed once at start-up.
    static void setSharedServices(ScreenshotPinServices services);

    // `frame` in global y-up points: the selection's top-left corner, the image's size in points.
    ScreenshotPinController* pin(const QImage& image, double scaleFactor, const QRectF& frame);
    qsizetype count() const { return m_controllers.size(); }

private:
    ScreenshotPinServices m_services;
    QHash<ScreenshotPinController*, std::shared_ptr<ScreenshotPinController>> m_controllers;
};
