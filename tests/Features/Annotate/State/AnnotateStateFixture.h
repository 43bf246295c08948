/*
 * Common ground for the AnnotateState tests: builders for images and items, comparisons by value,
 * and a fixture that makes states on a temporary home. Built items belong to no document until add
 * puts them there. States made within one test share the fixture's defaults, so settings saved
 * there can be loaded by a state made later.
 */
#pragma once

#include "Features/Annotate/State/AnnotateState.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QImage>

#include <memory>

inline SharedImage solidImage(int width, int height, QColor color = Qt::white) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return std::make_shared<const QImage>(std::move(image));
}

inline AnnotationItem rectangleAt(const QRectF& bounds) {
    AnnotationProperties p;
    p.strokeColor = Qt::red;
    return {QUuid::createUuid(), AnnotationType::Rectangle{}, bounds, p};
}

inline AnnotationItem textAt(const QRectF& bounds, const QString& text) {
    AnnotationProperties p;
    p.strokeColor = Qt::black;
    return {QUuid::createUuid(), AnnotationType::Text{text}, bounds, p};
}

// AnnotationItem compares identities only; documents compare by every part.
inline bool sameItem(const AnnotationItem& a, const AnnotationItem& b) {
    return a.id == b.id && a.type == b.type && a.bounds == b.bounds && a.properties == b.properties;
}

inline ::testing::AssertionResult sameDocument(const QList<AnnotationItem>& a,
                                               const QList<AnnotationItem>& b) {
    // Sizes are compared first, so the loop can index both lists. Order matters: the same items in
    // another order differ.
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size();
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!sameItem(a[i], b[i]))
            return ::testing::AssertionFailure() << "item " << i << " differs";
    return ::testing::AssertionSuccess();
}

class AnnotateStateTest : public ::testing::Test {
protected:
    RecordingLogger logger;
    TempHome home;
    // Has to stay below home, since members are built in declaration order and the path comes from
    // home.
    UserDefaults defaults{home.filePath("defaults.json")};

    std::unique_ptr<AnnotateState> makeState(int width = 1280, int height = 720) {
        return std::make_unique<AnnotateState>(solidImage(width, height), std::nullopt, std::nullopt,
                                               std::nullopt, std::nullopt, false, defaults);
    }
    // Adds an annotation the way the canvas does: checkpoint first.
    static QUuid add(AnnotateState& state, const AnnotationItem& item) {
        // The checkpoint holds the document without the item, so one undo removes it again.
        state.saveState();
        state.document().addAnnotation(item);
        return item.id;
    }
};
