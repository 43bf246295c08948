#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QString>

// The two capture kinds of the after-capture matrix.
enum class CaptureType { screenshot, recording };
// What happens to a capture after it is taken.
enum class AfterCaptureAction { showQuickAccess, copyFile, save, openAnnotate };

QString toRaw(CaptureType type);
QString toRaw(AfterCaptureAction action);
QString displayName(CaptureType type);
QString displayName(AfterCaptureAction action);

template <> struct EnumCases<CaptureType> {
    static constexpr std::array all{CaptureType::screenshot, CaptureType::recording};
};
template <> struct EnumCases<AfterCaptureAction> {
    static constexpr std::array all{AfterCaptureAction::showQuickAccess, AfterCaptureAction::copyFile,
                                    AfterCaptureAction::save, AfterCaptureAction::openAnnotate};
};

// A recording cannot be opened in the image editor, so that cell stays off.
constexpr bool canEnableAfterCaptureAction(AfterCaptureAction action, CaptureType type) {
    return !(action == AfterCaptureAction::openAnnotate && type == CaptureType::recording);
}

// How the capture pipeline and the temporary-captures policy are given the matrix.
class PreferencesProviding {
public:
    virtual ~PreferencesProviding() = default;
    virtual bool isActionEnabled(AfterCaptureAction action, CaptureType type) const = 0;
    virtual void setAction(AfterCaptureAction action, CaptureType type, bool enabled) = 0;
};
