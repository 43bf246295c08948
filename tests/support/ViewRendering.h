#pragma once

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QWidget>

#include <cstdlib>
#include <functional>

// Rendering views the way a person sees them, for tests that check pixels.
namespace ViewRendering {

// A fixed light palette, so that tests can write expected colours down.
inline QPalette lightTestPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(239, 239, 239));
    p.setColor(QPalette::WindowText, QColor(0, 0, 0));
    p.setColor(QPalette::Base, QColor(255, 255, 255));
    p.setColor(QPalette::Highlight, QColor(0, 122, 255));
    p.setColor(QPalette::PlaceholderText, QColor(0, 0, 0, 128));
    return p;
}

// Its dark counterpart, for views that are looked at in both appearances.
inline QPalette darkTestPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(40, 40, 42));
    p.setColor(QPalette::WindowText, QColor(235, 235, 240));
    p.setColor(QPalette::Base, QColor(30, 30, 32));
    p.setColor(QPalette::Text, QColor(235, 235, 240));
    p.setColor(QPalette::Button, QColor(60, 60, 64));
    p.setColor(QPalette::ButtonText, QColor(235, 235, 240));
    p.setColor(QPalette::Highlight, QColor(10, 132, 255));
    p.setColor(QPalette::PlaceholderText, QColor(235, 235, 240, 140));
    return p;
}

// The light test palette as the application's for the lifetime of the object.
class ScopedTestPalette {
public:
    ScopedTestPalette() { QGuiApplication::setPalette(lightTestPalette()); }
    ~ScopedTestPalette() { QGuiApplication::setPalette(QPalette()); }
    ScopedTestPalette(const ScopedTestPalette&) = delete;
    ScopedTestPalette& operator=(const ScopedTestPalette&) = delete;
};

// The widget as drawn (with its graphics effect and children), straight-alpha ARGB.
inline QImage grab(QWidget& widget) {
    widget.ensurePolished();
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Saves `image` as test-artifacts/<name>.png under the build folder (the temporary folder when the
// build folder is unknown) and returns the file path, so that a person can look at it.
inline QString saveArtifact(const QImage& image, const QString& name) {
    QString base = qEnvironmentVariable("ZR_BINARY_DIR");
    if (base.isEmpty())
        base = QDir::tempPath();
    QDir dir(base);
    dir.mkpath(QStringLiteral("test-artifacts"));
    const QString path = dir.filePath(QStringLiteral("test-artifacts/%1.png").arg(name));
    image.save(path);
    return path;
}

// `over` composited onto the opaque `under`.
inline QColor blend(const QColor& over, const QColor& under) {
    const double a = over.alphaF();
    return QColor::fromRgbF(static_cast<float>(over.redF() * a + under.redF() * (1 - a)),
                            static_cast<float>(over.greenF() * a + under.greenF() * (1 - a)),
                            static_cast<float>(over.blueF() * a + under.blueF() * (1 - a)));
}

inline int distance(const QColor& a, const QColor& b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                     std::abs(a.blue() - b.blue()), std::abs(a.alpha() - b.alpha())});
}

inline bool near(const QColor& a, const QColor& b, int tolerance = 6) {
    return distance(a, b) <= tolerance;
}

inline int countPixels(const QImage& image, const QRect& area,
                       const std::function<bool(const QColor&)>& test) {
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += test(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}

// Bounding box of the pixels that differ from `background` by more than `tolerance`.
inline QRect inkBounds(const QImage& image, const QColor& background, int tolerance = 24) {
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (distance(image.pixelColor(x, y), background) > tolerance)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

} // namespace ViewRendering
