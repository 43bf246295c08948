/*
 * Stacks an optional spinner over a wrapped message and centres the pair vertically between two
 * equal stretches. Everything is fixed at construction, so a new message takes a new view.
 */
#include "CaptureOutputStatusView.h"

#include "Shared/Components/ActivitySpinner.h"
#include "Shared/Styles/DesignTokens.h"
#include "Shared/Styles/QuorScreenshotTheme.h"

#include <QLabel>
#include <QVBoxLayout>

CaptureOutputStatusView::CaptureOutputStatusView(const QString& message, bool showsSpinner,
                                                 ColorScheme scheme, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addStretch(1);
    const QColor secondary = QuorScreenshotTheme::secondaryText(scheme);
    if (showsSpinner) {
        // Stays null when no spinner is wanted, which is what showsSpinner() reports.
        m_spinner = new ActivitySpinner(secondary, 16, this);
        layout->addWidget(m_spinner, 0, Qt::AlignHCenter);
    }
    m_label = new QLabel(message, this);
    m_label->setFont(Typography::systemFont(13));
    m_label->setAlignment(Qt::AlignHCenter);
    m_label->setWordWrap(true);
    QPalette pal = m_label->palette();
    pal.setColor(QPalette::WindowText, secondary);
    m_label->setPalette(pal);
    layout->addWidget(m_label);
    layout->addStretch(1);
    // Claims all the space it is offered, without which the stretches would have little to centre
    // in.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QString CaptureOutputStatusView::message() const {
    return m_label->text();
}
