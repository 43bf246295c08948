#pragma once

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <vector>

// Points HOME and the XDG folders at a fresh temporary folder for the lifetime of the object,
// and restores them afterwards.
class TempHome {
public:
    TempHome();
    ~TempHome();

    QString path() const { return m_dir.path(); }
    QString filePath(const QString& relative) const { return m_dir.filePath(relative); }

    // The homes alive now, oldest first, and what runs just before one is removed: what a failed
    // test ran in them (the application's log) is gone after that.
    static const std::vector<const TempHome*>& live();
    static inline std::function<void(const TempHome&)> beforeRemoval;

private:
    QTemporaryDir m_dir;
    struct Saved {
        const char* name;
        QByteArray value;
        bool wasSet;
    };
    std::vector<Saved> m_saved;
};

// Writes `data` to `path`, creating its folders.
void writeTestFile(const QString& path, const QByteArray& data);
QByteArray readTestFile(const QString& path);

// The daily log files of the application run in `home`, oldest day first (a run that passes
// midnight goes on in the next day's file); empty when it wrote none.
QByteArray applicationLog(const TempHome& home);
