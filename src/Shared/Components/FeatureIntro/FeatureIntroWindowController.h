#pragma once

#include "FeatureIntroCampaign.h"

#include "Platform/Appearance/ColorScheme.h"

#include <QObject>
#include <QPointer>

#include <vector>

class FeatureIntroView;
class QWidget;

// The small floating window of one campaign: 320 × 420, frameless, above other windows, moved by
// dragging its background. Built centred and hidden; show() brings it forward.
class FeatureIntroWindowController : public QObject {
    Q_OBJECT
public:
    explicit FeatureIntroWindowController(std::vector<FeatureIntroScreen> screens,
                                          ColorScheme scheme = ColorScheme::light, QObject* parent = nullptr);
    ~FeatureIntroWindowController() override;

    void show();
    void close();
    QWidget* window() const { return m_window; }
    FeatureIntroView* view() const { return m_view; }

Q_SIGNALS:
    void windowWillClose();

private:
    QPointer<QWidget> m_window;
    FeatureIntroView* m_view = nullptr;
};
