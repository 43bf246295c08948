// The journal of owed capture rows, read at every start from a file anyone may have written: it
// never aborts, keeps at most its bound of rows, each one a row the start may take up (an absolute
// path, a known kind, a date it can store), and what it keeps is read back the same once written.
#include "FuzzCheck.h"

#include "Services/Capture/CaptureRowJournal.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const CaptureRowJournal::Parsed parsed = CaptureRowJournal::parse(bytes);
    FUZZ_CHECK(parsed.entries.size() <= CaptureRowJournal::maxRows);
    for (const CaptureRowJournal::Entry& e : parsed.entries) {
        FUZZ_CHECK(QDir::isAbsolutePath(e.filePath) && !e.filePath.contains(QChar(0)));
        FUZZ_CHECK(e.capturedAt.isValid() && e.capturedAt.timeSpec() == Qt::UTC);
    }
    const CaptureRowJournal::Parsed reread =
        CaptureRowJournal::parse(CaptureRowJournal::serialize(parsed.entries));
    FUZZ_CHECK(reread.problems.isEmpty());
    FUZZ_CHECK(reread.entries == parsed.entries);
    return 0;
}
