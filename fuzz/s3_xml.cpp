// The readers of S3 answers: lifecycle documents, listings and error bodies. A lifecycle document
// written back from the rules read holds the same rules; an error text never holds the access key
// and stays short.
#include "FuzzCheck.h"

#include "Services/Cloud/CloudUsageWorker.h"
#include "Services/Cloud/LifecycleXMLParser.h"
#include "Services/Cloud/S3ResponseText.h"

namespace {

const QString accessKey = QStringLiteral("AKIAFUZZACCESSKEY01");

void checkLifecycle(const QByteArray& body) {
    const auto rules = LifecycleXMLParser::parseRules(body);
    if (!rules)
        return;
    QList<QByteArray> texts;
    for (const auto& rule : *rules)
        texts.append(rule.text);
    const auto reread = LifecycleXMLParser::parseRules(LifecycleXMLParser::document(texts));
    FUZZ_CHECK(reread.has_value());
    FUZZ_CHECK(reread->size() == rules->size());
    for (qsizetype i = 0; i < rules->size(); ++i) {
        FUZZ_CHECK(reread->at(i).id == rules->at(i).id);
        FUZZ_CHECK(reread->at(i).text == rules->at(i).text);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    checkLifecycle(body);
    (void)LifecycleRuleParser::parseZuriVedizoduvuExpireDays(body);
    const auto page = ListObjectsV2Parser::parse(body);
    FUZZ_CHECK(page.totalSize >= 0 && page.objectCount >= 0);
    const QString text = S3ResponseText::fromBody(body, accessKey, QStringLiteral("fallback"));
    FUZZ_CHECK(!text.contains(accessKey));
    FUZZ_CHECK(text.size() <= S3ResponseText::maximumLength + 1);
    return 0;
}
