#pragma once

#include "Features/Onboarding/DesignSystem/TolvDesignSystem.h"
#include "ToneLabel.h"

#include <QStringView>
#include <functional>

class QBoxLayout;
class QVBoxLayout;
class TolvButton;

// The pieces the paged onboarding's steps stack in their column, so every page has the same look.
namespace OnboardingPageParts {

// Wraps `page` in the step frame and hands back the frame's column.
QVBoxLayout* stepColumn(QWidget* page, const std::function<void()>& onBack);
// A 48-point symbol, centred.
void addSymbol(QVBoxLayout* column, QStringView symbol, ToneLabel::Tone tone, QWidget* owner);
void addSymbol(QVBoxLayout* column, QStringView symbol, const QColor& tint, QWidget* owner);
void addHeading(QVBoxLayout* column, const QString& text, QWidget* owner);
// `widget` as wide as the column allows up to `maximumWidth`, centred, with the height it needs at
// that width.
void addCentred(QVBoxLayout* column, QWidget* widget, int maximumWidth);
// Centred lines, wrapped at `maximumWidth`.
void addBody(QVBoxLayout* column, const QString& text, int maximumWidth, QWidget* owner);
void addFootnote(QVBoxLayout* column, const QString& text, QWidget* owner);
// The page's default button: Return anywhere in the window presses it too.
TolvButton* addPrimaryButton(QBoxLayout* layout, const QString& title, TolvDesignSystem::ButtonStyle style,
                             const std::function<void()>& action, QWidget* owner);

} // namespace OnboardingPageParts
