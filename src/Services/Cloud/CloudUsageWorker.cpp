/*
 * Measures a bucket by listing the upload prefix with signed GETs, adding up sizes and counts, and
 * then reading the lifecycle rules. fetchUsage drives the chain: makeRequestContext settles
 * endpoint and region, listAllObjects repeats signedGet and the listing parser until no
 * continuation token is left, and getLifecycleRuleDays looks for the expiry. A failed listing ends
 * the fetch with an error, while a failed lifecycle request only leaves the days empty. The result
 * type also turns itself into display text and into JSON, and checks stored values when reading
 * them back.
 */
#include "CloudUsageWorker.h"

#include "AWSV4Signer.h"
#include "CloudLog.h"
#include "Shared/Localization/Texts/CloudUsage.h"

#include <QJsonObject>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <charconv>
#include <cmath>

namespace {

constexpr auto workerCategory = DiagnosticLogCategory::cloud;
constexpr double referenceDateOffset = 978'307'200.0; // 2001-01-01 in seconds since 1970

const CloudLog& workerLog() {
    static const CloudLog instance(QStringLiteral("CloudUsageService"));
    return instance;
}

// Succeeds only if from_chars consumes the whole text and the value fits T, so an empty text,
// "12a" and a number out of range give nullopt. from_chars takes no leading plus sign, so one is
// skipped by hand: "+42" gives 42, and a lone "+" leaves nothing to read and fails.
template <typename T> std::optional<T> parseInteger(QStringView text) {
    const QByteArray bytes = text.toLatin1();
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    if (begin != end && *begin == '+')
        ++begin;
    T value{};
    auto [ptr, ec] = std::from_chars(begin, end, value);
    if (bytes.isEmpty() || ec != std::errc() || ptr != end || begin == end)
        return std::nullopt;
    return value;
}

} // namespace

// The C locale keeps the decimal point the same in any user language. For example, 1,234,567,890
// is below 1e12, is divided by 1e9 and reads "1.23 GB".
QString CloudUsageInfo::formattedStorage() const {
    const QLocale c = QLocale::c();
    const double bytes = double(totalStorageBytes);
    if (totalStorageBytes < 1000)
        return QString::number(totalStorageBytes) +
               (totalStorageBytes == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    if (bytes < 1e6)
        return c.toString(bytes / 1e3, 'f', 0) + QStringLiteral(" KB");
    if (bytes < 1e9)
        return c.toString(bytes / 1e6, 'f', 1) + QStringLiteral(" MB");
    if (bytes < 1e12)
        return c.toString(bytes / 1e9, 'f', 2) + QStringLiteral(" GB");
    return c.toString(bytes / 1e12, 'f', 2) + QStringLiteral(" TB");
}

// The time is written as seconds since the reference date with the milliseconds as a fraction: ten
// seconds after 2001 began is 978,307,210 in Unix time and is stored as 10. Unknown lifecycle days
// leave their key out, which fromJson reads back as no days.
QJsonObject CloudUsageInfo::toJson() const {
    QJsonObject json{
        {QStringLiteral("providerType"), toRaw(providerType)},
        {QStringLiteral("totalStorageBytes"), totalStorageBytes},
        {QStringLiteral("objectCount"), objectCount},
        {QStringLiteral("fetchedAt"), double(fetchedAt.toMSecsSinceEpoch()) / 1000.0 - referenceDateOffset}};
    if (lifecycleRuleDays)
        json.insert(QStringLiteral("lifecycleRuleDays"), *lifecycleRuleDays);
    return json;
}

// One bad field rejects the whole entry, so a caller never gets a half-filled result. A missing
// key reads as undefined and fails isDouble; only the days may be absent or null.
std::optional<CloudUsageInfo> CloudUsageInfo::fromJson(const QJsonObject& json) {
    const auto provider = fromRaw<CloudProviderType>(json.value(QStringLiteral("providerType")).toString());
    const QJsonValue bytes = json.value(QStringLiteral("totalStorageBytes"));
    const QJsonValue count = json.value(QStringLiteral("objectCount"));
    const QJsonValue fetched = json.value(QStringLiteral("fetchedAt"));
    const QJsonValue days = json.value(QStringLiteral("lifecycleRuleDays"));
    // A stored cache is outside input too: sizes below zero and times no clock shows are no figures.
    constexpr double latestSeconds = 1e11; // some thousands of years either side of the reference date
    // toInteger returns its default for a number that is not whole or does not fit, so 12.5
    // becomes -1 and is refused by the same test as a negative size. The time limit also keeps the
    // milliseconds computed below near 1e14, well within the range of llround.
    if (!provider || !bytes.isDouble() || !count.isDouble() || !fetched.isDouble() ||
        !(days.isUndefined() || days.isNull() || days.isDouble()) || bytes.toInteger(-1) < 0 ||
        count.toInteger(-1) < 0 || !std::isfinite(fetched.toDouble()) ||
        std::abs(fetched.toDouble()) > latestSeconds)
        return std::nullopt;
    CloudUsageInfo info;
    info.providerType = *provider;
    info.totalStorageBytes = bytes.toInteger();
    info.objectCount = count.toInteger();
    if (days.isDouble())
        info.lifecycleRuleDays = days.toInt();
    // Rounded: the seconds written are the milliseconds read, give or take the last bit.
    info.fetchedAt = QDateTime::fromMSecsSinceEpoch(
        std::llround((fetched.toDouble() + referenceDateOffset) * 1000.0), Qt::UTC);
    return info;
}

// Text is gathered per element, since the reader may deliver it in several pieces, and is cleared
// at each tag so that a value holds only what stood directly before its end tag. A parse error
// makes atEnd() true and ends the loop. An empty body gives zero sums and no token, so the status
// must be checked before calling this.
ListObjectsV2Parser::Result ListObjectsV2Parser::parse(const QByteArray& data) {
    Result result;
    QXmlStreamReader xml(data);
    QString text;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            text.clear();
            break;
        case QXmlStreamReader::Characters:
            text += xml.text();
            break;
        case QXmlStreamReader::EndElement: {
            const QString value = text.trimmed();
            if (xml.name() == QLatin1String("Size")) {
                // A negative size is no size: it would shrink the sum (and overflow the guard below).
                if (auto size = parseInteger<qint64>(value); size && *size >= 0) {
                    // Sums past the 64-bit range stop growing rather than wrap around.
                    result.totalSize = *size > std::numeric_limits<qint64>::max() - result.totalSize
                                           ? std::numeric_limits<qint64>::max()
                                           : result.totalSize + *size;
                    // Counted together with the size, so an entry whose size is unreadable adds to
                    // neither sum.
                    ++result.objectCount;
                }
            } else if (xml.name() == QLatin1String("NextContinuationToken") && !value.isEmpty()) {
                result.nextContinuationToken = value;
            }
            text.clear();
            break;
        }
        default:
            break;
        }
    }
    return result;
}

// The decision falls at the end tag of a Rule, because ID, Days and Status may come in any order.
// Each Rule start resets the collected values, so nothing leaks from one rule into the next. A
// rule without a Status counts as enabled. With the expected ID and 7 days, "Enabled" gives 7 and
// "Disabled" leaves the earlier finding as it was.
std::optional<int> LifecycleRuleParser::parseZuriVedizoduvuExpireDays(const QByteArray& data) {
    std::optional<int> found;
    bool insideRule = false;
    QString ruleID;
    std::optional<int> days;
    bool enabled = true;
    QString text;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            text.clear();
            if (xml.name() == QLatin1String("Rule")) {
                insideRule = true;
                ruleID.clear();
                days.reset();
                enabled = true;
            }
            break;
        case QXmlStreamReader::Characters:
            text += xml.text();
            break;
        case QXmlStreamReader::EndElement: {
            // This break leaves only the switch; text gathered outside a rule is cleared by the
            // next start tag.
            if (!insideRule)
                break;
            const QString value = text.trimmed();
            if (xml.name() == QLatin1String("ID"))
                ruleID = value;
            else if (xml.name() == QLatin1String("Days"))
                days = parseInteger<int>(value);
            else if (xml.name() == QLatin1String("Status"))
                enabled = value == QLatin1String("Enabled");
            else if (xml.name() == QLatin1String("Rule")) {
                // A disabled rule expires nothing, so it reports no days.
                if (ruleID == QLatin1String("zurivedizoduvu-auto-expire") && days && enabled)
                    found = days;
                insideRule = false;
            }
            text.clear();
            break;
        }
        default:
            break;
        }
    }
    return found;
}

CloudUsageWorker::RequestContext CloudUsageWorker::makeRequestContext(const CloudConfiguration& config) {
    RequestContext context;
    switch (config.providerType) {
    case CloudProviderType::awsS3:
        context.region =
            config.region.trimmed().isEmpty() ? QStringLiteral("us-east-1") : config.region.trimmed();
        break;
    case CloudProviderType::cloudflareR2:
        // R2 has no regions to choose from and expects this word in the signature scope.
        context.region = QStringLiteral("auto");
        break;
    default:
        break;
    }
    const QString endpoint = config.endpoint.value_or(QString()).trimmed();
    context.endpoint = endpoint.isEmpty() ? QStringLiteral("https://s3.%1.amazonaws.com").arg(context.region)
                                          : normalizeEndpoint(endpoint);
    return context;
}

// Expects a trimmed, non-empty text. The scheme is compared without regard to case, but its
// spelling is kept. Trailing slashes go because the callers append a slash and the bucket;
// "host//" would otherwise produce a path with empty segments.
QString CloudUsageWorker::normalizeEndpoint(const QString& endpoint) {
    QString text = endpoint;
    const QString lower = text.toLower();
    if (!lower.startsWith(QLatin1String("http://")) && !lower.startsWith(QLatin1String("https://")))
        text.prepend(QStringLiteral("https://"));
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

QString CloudUsageWorker::usageErrorMessage(int statusCode, const QString& body,
                                            CloudProviderType providerType) {
    // Lower case lets error codes in the body match however they are written. Permission is tested
    // first, so a 403 gets the list-permission text whatever else its body says; the credential
    // texts come next, and the raw body is shown only when neither fits.
    const QString lower = body.toLower();
    if (statusCode == 403 || lower.contains(QLatin1String("accessdenied")))
        return L10n::CloudUsage::missingBucketListPermission();
    if (statusCode == 401 || lower.contains(QLatin1String("signature")) ||
        lower.contains(QLatin1String("unauthorized")))
        return providerType == CloudProviderType::cloudflareR2 ? L10n::CloudUsage::unauthorizedR2()
                                                               : L10n::CloudUsage::unauthorizedGeneric();
    return L10n::CloudUsage::listObjectsFailed(body);
}

QCoro::Task<CloudResult<std::pair<QByteArray, int>>>
CloudUsageWorker::signedGet(QString url, QString accessKey, QString secretKey, QString region) {
    // Strict parsing refuses a malformed address built from the configured endpoint and bucket
    // instead of silently repairing it before it is signed.
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        co_return std::unexpected(CloudError::signingFailed(CloudOperationText::invalidRequestURLOrMethod()));
    URLRequest request(parsed);
    // A GET has no payload, so the signature covers the hash of empty data.
    auto signedRequest = AWSV4Signer::sign(request, accessKey, secretKey, region, QStringLiteral("s3"),
                                           AWSV4Signer::sha256Hex(QByteArray()));
    if (!signedRequest)
        co_return std::unexpected(signedRequest.error());
    auto sending = m_session.data(*signedRequest);
    URLSessionResult result = co_await sending;
    if (!result)
        co_return std::unexpected(CloudError::transport(result.error()));
    // The status is passed on unjudged, since the two callers treat failures differently. An
    // answer without one becomes 0, which both count as not successful.
    co_return std::pair{result->first, result->second.statusCode.value_or(0)};
}

QCoro::Task<CloudResult<CloudUsageWorker::Totals>>
CloudUsageWorker::listAllObjects(CloudConfiguration config, RequestContext context, QString accessKey,
                                 QString secretKey, std::stop_token stop) {
    Totals totals;
    std::optional<QString> token;
    do {
        // Checked before each page, so a stop request takes effect between requests and discards
        // the partial sums.
        if (stop.stop_requested())
            co_return std::unexpected(CloudError::networkError(URLError{URLError::Code::cancelled, {}}));
        QString query =
            QStringLiteral("list-type=2&prefix=zurivedizoduvu/&max-keys=") + QString::number(m_maxKeys);
        // Unreserved characters only, as the signer encodes them: "+", "/" and "=" of a token survive.
        if (token)
            query += QStringLiteral("&continuation-token=") + AWSV4Signer::uriEncode(*token);
        const QString url = context.endpoint + QLatin1Char('/') + config.bucket + QLatin1Char('?') + query;
        auto requesting = signedGet(url, accessKey, secretKey, context.region);
        auto page = co_await requesting;
        if (!page)
            co_return std::unexpected(page.error());
        const auto& [body, status] = *page;
        if (status >= 200 && status <= 299) {
            const auto parsed = ListObjectsV2Parser::parse(body);
            totals.bytes += parsed.totalSize;
            totals.objects += parsed.objectCount;
            token = parsed.nextContinuationToken;
            // In a do-while, continue jumps to the condition, so the loop goes on only if this
            // page brought a token. With 2,500 objects and 1000 keys per page, the third answer
            // has no token and ends it.
            continue;
        }
        // A missing bucket, or a 404 on a later page, is a failure: counting it as empty would show
        // a wrong figure as if it were fresh.
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString text = decoder.decode(body);
        // A body that is not valid UTF-8 is dropped from the log and the message rather than shown
        // garbled.
        if (decoder.hasError())
            text.clear();
        workerLog().error(
            QStringLiteral("ListObjectsV2 failed: status=%1, provider=%2, region=%3, endpoint=%4, body=%5")
                .arg(QString::number(status), toRaw(config.providerType), context.region, context.endpoint,
                     text));
        // This entry records the length of the answer, not its text.
        logErrorMessage(workerCategory, QStringLiteral("Cloud usage ListObjects request failed"),
                        LogContext{{QStringLiteral("provider"), toRaw(config.providerType)},
                                   {QStringLiteral("status"), QString::number(status)},
                                   {QStringLiteral("responseBytes"), QString::number(body.size())}});
        co_return std::unexpected(
            CloudError::uploadFailed(status, usageErrorMessage(status, text, config.providerType)));
    } while (token);
    co_return totals;
}

QCoro::Task<CloudResult<std::optional<int>>> CloudUsageWorker::getLifecycleRuleDays(CloudConfiguration config,
                                                                                    RequestContext context,
                                                                                    QString accessKey,
                                                                                    QString secretKey) {
    const QString url = context.endpoint + QLatin1Char('/') + config.bucket + QStringLiteral("?lifecycle");
    auto requesting = signedGet(url, accessKey, secretKey, context.region);
    auto answer = co_await requesting;
    if (!answer)
        co_return std::unexpected(answer.error());
    const auto& [body, status] = *answer;
    // S3 answers 404 for a bucket that has no lifecycle configuration, so a refused status means
    // no known expiry here and not an error.
    if (status < 200 || status > 299)
        co_return std::optional<int>();
    co_return LifecycleRuleParser::parseZuriVedizoduvuExpireDays(body);
}

QCoro::Task<CloudResult<CloudUsageInfo>> CloudUsageWorker::fetchUsage(CloudConfiguration config,
                                                                      QString accessKey, QString secretKey,
                                                                      std::stop_token stop) {
    const RequestContext context = makeRequestContext(config);
    auto listing = listAllObjects(config, context, accessKey, secretKey, stop);
    auto listed = co_await listing;
    if (!listed)
        co_return std::unexpected(listed.error());
    // Asked only after the listing succeeded, since days without totals are of no use. The stop
    // token is not consulted again.
    auto reading = getLifecycleRuleDays(config, context, accessKey, secretKey);
    auto days = co_await reading;
    CloudUsageInfo info;
    info.providerType = config.providerType;
    info.totalStorageBytes = listed->bytes;
    info.objectCount = listed->objects;
    info.lifecycleRuleDays = days ? *days : std::nullopt;
    // Taken once both requests are over, so the age of the figures counts from the end of the
    // measurement.
    info.fetchedAt = QDateTime::currentDateTimeUtc();
    co_return info;
}
