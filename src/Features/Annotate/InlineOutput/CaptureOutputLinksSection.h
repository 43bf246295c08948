#pragma once

#include "Platform/Appearance/ColorScheme.h"

#include <QList>
#include <QUrl>
#include <QWidget>

// The web links found in a recognized text: a heading, then one row per link with its text,
// "Copy link" and "Open".
class CaptureOutputLinksSection : public QWidget {
    Q_OBJECT
public:
    CaptureOutputLinksSection(const QList<QUrl>& links, ColorScheme scheme, QWidget* parent = nullptr);

    const QList<QUrl>& links() const { return m_links; }

private:
    QList<QUrl> m_links;
};
