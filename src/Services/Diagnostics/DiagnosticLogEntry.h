#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <optional>

enum class DiagnosticLogLevel { debug, info, warning, error, crash };

enum class DiagnosticLogCategory {
    system,
    capture,
    recording,
    editor,
    action,
    ui,
    lifecycle,
    update,
    annotate,
    ocr,
    clipboard,
    export_,
    preferences,
    cloud,
    history,
    fileAccess
};

QString toRaw(DiagnosticLogLevel level);
QString toRaw(DiagnosticLogCategory category);

template <> struct EnumCases<DiagnosticLogLevel> {
    static constexpr std::array all{DiagnosticLogLevel::debug, DiagnosticLogLevel::info,
                                    DiagnosticLogLevel::warning, DiagnosticLogLevel::error,
                                    DiagnosticLogLevel::crash};
};
template <> struct EnumCases<DiagnosticLogCategory> {
    using C = DiagnosticLogCategory;
    static constexpr std::array all{C::system,      C::capture, C::recording, C::editor,
                                    C::action,      C::ui,      C::lifecycle, C::update,
                                    C::annotate,    C::ocr,     C::clipboard, C::export_,
                                    C::preferences, C::cloud,   C::history,   C::fileAccess};
};

// Sorted by key in code-point order, as the line shows it.
using LogContext = QMap<QString, QString>;

// One report to the logger, rendered as one line of the daily file.
struct DiagnosticLogEntry {
    QDateTime timestamp;
    DiagnosticLogLevel level = DiagnosticLogLevel::info;
    DiagnosticLogCategory category = DiagnosticLogCategory::system;
    QString message;
    QString file;
    QString function;
    qint64 line = 0;
    std::optional<LogContext> context;

    QString shortFileName() const;
    // "[HH:mm:ss.SSS][LVL][CATEGORY][file:line:function] message {k=v, …}\n", local time.
    // Control characters in the message and the context are escaped so that no outside text can
    // start a line of its own.
    QString toLogLine() const;

    // CR, LF, TAB as \r \n \t; other control characters as \u{XX}.
    static QString escapeControlCharacters(const QString& text);
};
