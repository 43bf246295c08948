#pragma once

#include "PermissionRowStatus.h"

#include "Platform/Appearance/ColorScheme.h"

#include <QWidget>

class OnboardingLocalizationController;
class QLabel;
class QPushButton;

// One permission card: a symbol tile, the title with a Required or Optional tag, a description,
// and either a green Granted badge or one action button. A blocked row also carries a warning badge
// on the tile whose tooltip and accessible name say why. It holds no state of its own.
class PermissionRow : public QWidget {
    Q_OBJECT
public:
    PermissionRow(QString icon, const QString& title, const QString& description, PermissionRowStatus status,
                  bool isRequired, OnboardingLocalizationController& localization, ColorScheme scheme,
                  QWidget* parent = nullptr);

    void setDescription(const QString& description);
    void setStatus(const PermissionRowStatus& status);
    PermissionRowStatus status() const { return m_status; }
    // The row's own labels again, in the localization controller's language now.
    void retranslate();

    QLabel* titleLabel() const { return m_title; }
    QLabel* tagLabel() const { return m_tag; }
    QLabel* descriptionLabel() const { return m_description; }
    QLabel* grantedBadge() const { return m_granted; }
    QPushButton* actionButton() const { return m_action; }
    QWidget* blockedBadge() const { return m_blockedBadge; }

Q_SIGNALS:
    void grantRequested();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    OnboardingLocalizationController& m_localization;
    ColorScheme m_scheme;
    PermissionRowStatus m_status;
    bool m_isRequired;
    QLabel* m_title = nullptr;
    QLabel* m_tag = nullptr;
    QLabel* m_description = nullptr;
    QLabel* m_granted = nullptr;
    QPushButton* m_action = nullptr;
    QWidget* m_tile = nullptr;
    QWidget* m_blockedBadge = nullptr;
};
