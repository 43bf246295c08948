#pragma once

#include "Features/Annotate/Models/MockupPreset.h"

#include <QAbstractButton>
#include <QPointer>
#include <QScrollArea>

class AnnotateMockupState;

// One built-in mockup preset: a thumbnail that leans as the rendered mockup does, and its name.
class MockupPresetButtonInline : public QAbstractButton {
    Q_OBJECT
public:
    MockupPresetButtonInline(MockupPreset preset, bool isSelected, QWidget* parent = nullptr);
    const MockupPreset& preset() const { return m_preset; }
    bool isSelected() const { return m_isSelected; }
    void setSelected(bool selected);
    // The thumbnail's width, or the name's where it is wider.
    QSize sizeHint() const override;

    // The thumbnail alone, 60 by 38 points.
    static QImage thumbnail(const MockupPreset& preset, double devicePixelRatio = 1);

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    MockupPreset m_preset;
    bool m_isSelected;
    bool m_isHovered = false;
    QImage m_thumbnail;
};

// The strip of built-in mockup presets the bottom bar shows in mockup mode; a click applies one.
class MockupPresetBarInline : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int barHeight = 70;

    MockupPresetBarInline(AnnotateMockupState& mockup, const QList<MockupPreset>& presets,
                          QWidget* parent = nullptr);
    void refresh();
    const QList<MockupPresetButtonInline*>& buttons() const { return m_buttons; }

private:
    QPointer<AnnotateMockupState> m_mockup;
    QList<MockupPresetButtonInline*> m_buttons;
};
