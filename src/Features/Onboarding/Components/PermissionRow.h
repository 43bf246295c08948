#pragma once

#include "PermissionRowStatus.h"

#include <QWidget>
#include <functional>

class OnboardingLocalizationController;
class QBoxLayout;
class QLabel;
class QVBoxLayout;
class TolvButton;
class ToneLabel;

// The card of one permission: symbol tile, title with its Required or Optional tag, description, and
// a Granted badge or one action button. The page computes the status; the row only shows it.
class PermissionRow : public QWidget {
public:
    PermissionRow(QString icon, const QString& title, const QString& description, PermissionRowStatus status,
                  bool isRequired, std::function<void()> onGrant,
                  const OnboardingLocalizationController& localization, QWidget* parent = nullptr);

    void setDescription(const QString& description);
    void setStatus(const PermissionRowStatus& status);
    PermissionRowStatus status() const { return m_status; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildTrailing();
    void placeBlockedBadge();

    const OnboardingLocalizationController& m_localization;
    PermissionRowStatus m_status;
    std::function<void()> m_onGrant;
    QWidget* m_tile = nullptr;
    QBoxLayout* m_titleLine = nullptr;
    ToneLabel* m_title = nullptr;
    QWidget* m_tag = nullptr;
    ToneLabel* m_description = nullptr;
    QVBoxLayout* m_trailing = nullptr;
    QWidget* m_badge = nullptr;
    TolvButton* m_button = nullptr;
    QWidget* m_blockedBadge = nullptr;
};
