#pragma once

#include <QString>
#include <optional>

// The dominant language of a text, as an ISO 639-1 code with a script for Chinese ("zh-Hans",
// "zh-Hant"): by script for the languages that have their own, by frequent short words for
// Latin-script text. None when the text gives too little to tell.
namespace LanguageRecognizer {

std::optional<QString> dominantLanguage(const QString& text);

} // namespace LanguageRecognizer
