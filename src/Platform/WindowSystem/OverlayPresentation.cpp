#include "OverlayPresentation.h"

#include "Platform/Foundation/InstalledFacility.h"

#include <QWidget>
#include <atomic>

namespace {

class NoOverlayPresentation final : public OverlayPresentation {
public:
    std::optional<Observation> observe(QWidget*, const QList<QWidget*>&) override { return std::nullopt; }
    std::optional<QSet<qint64>> onScreenWindowNumbers() override { return std::nullopt; }
    void reassert(QWidget*) override {}
};

// A test's double sits above the installed implementation, so that removing it brings that back.
std::atomic<OverlayPresentation*> g_override{nullptr};

} // namespace

OverlayPresentation& OverlayPresentation::system() {
    if (OverlayPresentation* presentation = g_override.load())
        return *presentation;
    return InstalledFacility<OverlayPresentation>::getOr<NoOverlayPresentation>();
}

void OverlayPresentation::setSystem(OverlayPresentation* presentation) {
    InstalledFacility<OverlayPresentation>::install(presentation);
}

void OverlayPresentation::setSystemOverride(OverlayPresentation* presentation) {
    g_override.store(presentation);
}
