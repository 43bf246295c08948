#pragma once

#include <QWidget>

// A rounded card of the onboarding pages: a small symbol, a title over a caption, and an optional
// control at the trailing edge.
class OnboardingInfoCard : public QWidget {
public:
    OnboardingInfoCard(QString icon, const QString& title, const QString& caption,
                       QWidget* trailing = nullptr, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_icon;
};
