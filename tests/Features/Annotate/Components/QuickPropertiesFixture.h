/*
 * Gives the strip and popover tests an editor state, a colour store and annotations to select. A
 * test adds items through select() and then reads or changes `state` and `store`, which share one
 * defaults object.
 */
#pragma once

#include "Features/Annotate/Components/AnnotateQuickPropertiesBar.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Shared/Services/ColorPaletteStore.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QImage>

#include <memory>

inline AnnotationItem quickItem(AnnotationType type, QRectF bounds = {20, 20, 120, 80}) {
    AnnotationProperties p;
    p.strokeColor = Qt::red;
    p.fillColor = Qt::transparent;
    return {QUuid::createUuid(), std::move(type), bounds, p};
}

// A real editor document over a grey image, the colour store on its own defaults file.
class QuickPropertiesTest : public ::testing::Test {
protected:
    // The order of the members matters: the defaults file lies in `home`, and `store` and `state`
    // both take `defaults`, so each is built after what it needs and destroyed before it.
    TempHome home;
    UserDefaults defaults{home.filePath("defaults.json")};
    ColorPaletteStore store{defaults};
    std::unique_ptr<AnnotateState> state = makeState();

    std::unique_ptr<AnnotateState> makeState() {
        QImage image(640, 400, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(128, 128, 128));
        return std::make_unique<AnnotateState>(std::make_shared<const QImage>(std::move(image)), std::nullopt,
                                               std::nullopt, std::nullopt, std::nullopt, false, defaults);
    }
    // Replaces the selection with the new items and returns their ids in the order given, which
    // the set alone would lose.
    QList<QUuid> select(std::initializer_list<AnnotationItem> items) {
        QSet<QUuid> ids;
        QList<QUuid> order;
        for (const auto& i : items) {
            state->saveState();
            state->document().addAnnotation(i);
            ids.insert(i.id);
            order << i.id;
        }
        state->document().setSelectedAnnotationIds(ids);
        return order;
    }
};
