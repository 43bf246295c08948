// The history row codec: a row it decodes, stored again, decodes to the same record, so one odd
// value never turns a readable row into one the history has to skip.
#include "FuzzCheck.h"

#include "Services/History/CaptureHistoryRecord.h"

#include <cmath>
#include <cstring>

namespace {

// The input as the row's values, one per column and the rowid: a kind byte (NULL, integer, real,
// text, blob) and its bytes, up to the next 0x1f.
DatabaseRow rowOf(const QByteArray& bytes) {
    static const auto columns = [] {
        QStringList names = CaptureHistoryRecord::columnNames();
        names.prepend(QStringLiteral("rowid"));
        return std::make_shared<const QStringList>(names);
    }();
    std::vector<DatabaseValue> values;
    const QList<QByteArray> fields = bytes.split('\x1f');
    for (qsizetype i = 0; i < columns->size(); ++i) {
        const QByteArray field = i < fields.size() ? fields[i] : QByteArray();
        const QByteArray payload = field.mid(1);
        switch (field.isEmpty() ? 0 : field[0] % 5) {
        case 0:
            values.emplace_back(nullptr);
            break;
        case 1: {
            qint64 n = 0;
            std::memcpy(&n, payload.constData(), std::min<size_t>(sizeof n, size_t(payload.size())));
            values.emplace_back(n);
            break;
        }
        case 2: {
            double d = 0;
            std::memcpy(&d, payload.constData(), std::min<size_t>(sizeof d, size_t(payload.size())));
            values.emplace_back(d);
            break;
        }
        case 3:
            values.emplace_back(QString::fromUtf8(payload));
            break;
        default:
            values.emplace_back(payload);
            break;
        }
    }
    return DatabaseRow(columns, std::move(values));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto record = CaptureHistoryRecord::fromRow(rowOf(bytes));
    if (!record)
        return 0;
    const auto stored = std::make_shared<const QStringList>(CaptureHistoryRecord::columnNames());
    const auto reread = CaptureHistoryRecord::fromRow(DatabaseRow(stored, record->databaseValues()));
    FUZZ_CHECK(reread.has_value());
    // NaN is unequal to itself: such a duration is compared by being NaN again.
    if (record->duration && std::isnan(*record->duration)) {
        FUZZ_CHECK(reread->duration && std::isnan(*reread->duration));
        return 0;
    }
    FUZZ_CHECK(*reread == *record);
    return 0;
}
