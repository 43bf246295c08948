#pragma once

#include <QStringList>
#include <QWidget>

class QPainter;

// Key caps drawn from ready-made texts, as a rule a shortcut's display parts.
namespace KeyCapPainting {
constexpr double defaultFontSize = 12;
QSizeF capSize(const QString& symbol, double fontSize = defaultFontSize);
void paintCap(QPainter& painter, const QRectF& rect, const QString& symbol, const QPalette& palette,
              double fontSize = defaultFontSize);
// Caps joined by "+" with 4 between elements; an empty list takes no room.
QSizeF groupSize(const QStringList& parts, double fontSize = defaultFontSize);
void paintGroup(QPainter& painter, const QPointF& topLeft, const QStringList& parts, const QPalette& palette,
                double fontSize = defaultFontSize);
} // namespace KeyCapPainting

// One key cap.
class KeyCapView : public QWidget {
    Q_OBJECT
public:
    explicit KeyCapView(QString symbol, double fontSize = KeyCapPainting::defaultFontSize,
                        QWidget* parent = nullptr);
    QString symbol() const { return m_symbol; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_symbol;
    double m_fontSize;
};

// A row of key caps joined by plus signs.
class KeyCapGroupView : public QWidget {
    Q_OBJECT
public:
    explicit KeyCapGroupView(QStringList parts = {}, double fontSize = KeyCapPainting::defaultFontSize,
                             QWidget* parent = nullptr);
    void setParts(const QStringList& parts);
    QStringList parts() const { return m_parts; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QStringList m_parts;
    double m_fontSize;
};
