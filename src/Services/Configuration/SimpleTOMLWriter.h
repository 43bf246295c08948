#pragma once

#include <QString>
#include <QStringList>

// Builds a configuration text line by line, in exactly the order of the calls. Keys and section
// names are written as passed: the schema supplies them.
struct SimpleTOMLWriter {
    // The text so far, each line ended by a line feed; one buffer, so a whole document costs a few
    // allocations rather than several a line.
    QString text;

    // A key of the top-level table, written before the first section.
    void root(const QString& key, const QString& text) { value(key, text); }
    void root(const QString& key, qint64 number) { value(key, number); }
    void root(const QString& key, int number) { value(key, static_cast<qint64>(number)); }

    // A table header, after one blank line unless it opens the text.
    void section(const QString& name);

    void value(const QString& key, const QString& text);
    void value(const QString& key, const char* text) { value(key, QString::fromUtf8(text)); }
    void value(const QString& key, bool flag);
    void value(const QString& key, qint64 number);
    void value(const QString& key, int number) { value(key, static_cast<qint64>(number)); }
    void value(const QString& key, double number);
    void stringArray(const QString& key, const QStringList& texts);

    // The lines joined by line feeds, with a final line feed.
    QString output() const;

    // A text as a TOML basic string. Every control and line-break character is escaped, so any
    // text (a pasted path, a window title in a template) reads back unchanged.
    static QString quoted(const QString& text);
    static void appendQuoted(QString& out, const QString& text);
    // Whole numbers as "%.1f" prints them ("2.0", "-0.0", "inf"); others the shortest way that reads back.
    static QString formatDouble(double number);

private:
    void startLine(const QString& key);
};
