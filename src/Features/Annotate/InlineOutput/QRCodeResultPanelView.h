#pragma once

#include "CaptureOutputPanelChrome.h"
#include "Services/Media/QR/QRCodeDetection.h"

#include <QUrl>
#include <memory>
#include <optional>

class QRCodeResultPanelModel;

// The QR code card: a status while reading or when nothing was read, else one row per payload
// with its copy button and, for a web link, "Open".
class QRCodeResultPanelView : public CaptureOutputPanelChrome {
    Q_OBJECT
public:
    QRCodeResultPanelView(std::shared_ptr<QRCodeResultPanelModel> model, ColorScheme scheme,
                          QWidget* parent = nullptr);
    QRCodeResultPanelModel& model() const { return *m_model; }

    // What a row opens: a web-link payload trimmed, when it forms an http or https URL.
    static std::optional<QUrl> openURL(const QRCodeDetection& detection);
    static bool isLink(const QRCodeDetection& detection);

private:
    void rebuild();

    std::shared_ptr<QRCodeResultPanelModel> m_model;
};
