#pragma once

#include "Features/VideoEditor/Components/Timeline/DocumentTrackPolicy.h"

#include <functional>

// The speed row's document calls: the document fits every add and drag write into the free room
// between enabled speed segments; a click proposes 3 s at 2× centred on its time and a double
// click asks for the rate popover.
class SpeedTrackPolicy : public DocumentTrackPolicy {
public:
    static constexpr double addedRate = 2;

    // `openRatePicker` is told the segment whose popover to show.
    explicit SpeedTrackPolicy(VideoEditorState& state, std::function<void(const QUuid&)> openRatePicker = {})
        : DocumentTrackPolicy(state), m_openRatePicker(std::move(openRatePicker)) {}

    std::vector<Span> spans() const override;
    std::optional<QUuid> selectedId() const override;
    void select(const QUuid& id) override;
    void addAt(double time) override;
    void open(const QUuid& id) override;
    void remove(const QUuid& id) override;
    void write(const Span& span) override;
    double addedSeconds() const override { return 3; }

private:
    std::function<void(const QUuid&)> m_openRatePicker;
};
