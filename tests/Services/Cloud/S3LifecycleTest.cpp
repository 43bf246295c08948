/*
 * Checks how expiry rules are written into a bucket's lifecycle document that also holds rules of
 * the bucket's owner. The parser is tested alone first; then S3CloudProvider runs either against a
 * python3 peer started for the test or against an in-memory session with scripted statuses. In
 * these runs a write follows a GET of the current document, so the tests look at the bodies sent
 * as well as at the order of HTTP methods. Owner rules are compared as raw bytes, because a rule
 * that was merely rewritten would already count as altered. QCoro::waitFor makes each coroutine
 * block, so the calls run strictly in the order written.
 */
#include "Services/Cloud/AWSV4Signer.h"
#include "Services/Cloud/LifecycleXMLParser.h"
#include "Services/Cloud/S3CloudProvider.h"
#include "Services/Networking/URLSession.h"
#include "support/FakeURLSession.h"
#include "support/PeerSkip.h"
#include "support/RecordingLogger.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Two rules of the bucket's owner, formatted the way S3 answers (declaration, namespace, white
// space), one with escaped text and a namespace declaration of its own.
const QByteArray foreignA =
    QByteArray("<Rule>\n    <ID>logs cleanup (caf\xc3\xa9 \xf0\x9f\x98\x80)</ID>\n"
               "    <Filter><Prefix>logs/</Prefix></Filter>\n    <Status>Enabled</Status>\n"
               "    <Expiration><Days>30</Days></Expiration>\n  </Rule>");
// The entities are there to expose a decode and re-encode step: a&amp;b has to come back as these
// same seven characters, not as a&b.
const QByteArray foreignB =
    "<Rule xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\"><ID>tmp</ID><Filter><And>"
    "<Prefix>tmp/</Prefix><Tag><Key>a&amp;b</Key><Value>&lt;x&gt;</Value></Tag></And></Filter>"
    "<Status>Disabled</Status><AbortIncompleteMultipartUpload><DaysAfterInitiation>2"
    "</DaysAfterInitiation></AbortIncompleteMultipartUpload></Rule>";

// `middle` lands between the two owner rules, so a test can put our rule where neither the first
// nor the last position finds it. The line breaks around the rules lie outside the Rule elements
// and do not belong to their text.
QByteArray ownerDocument(const QByteArray& middle = {}) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<LifecycleConfiguration xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">\n  " +
           foreignA + "\n  " + middle + foreignB + "\n</LifecycleConfiguration>\n";
}

// The scripted lifecycle peer, run for one test.
class LifecycleFakeServer {
public:
    // Without a document the file is not created, yet the script still gets its path as an
    // argument. That keeps "no configuration" apart from a configuration that is present but
    // empty.
    explicit LifecycleFakeServer(const std::optional<QByteArray>& document) {
        if (document) {
            // The QFile lives only in this block, so it is closed and flushed before the peer is
            // started below.
            QFile f(m_dir.filePath(QStringLiteral("doc.xml")));
            f.open(QIODevice::WriteOnly);
            f.write(*document);
        }
        const QString script = QString::fromLocal8Bit(qgetenv("ZR_SOURCE_DIR")) +
                               QStringLiteral("/tests/Services/Cloud/lifecycle_fake_server.py");
        m_process.start(QStringLiteral("python3"), {script, m_dir.filePath(QStringLiteral("doc.xml"))});
        // The peer reports its port as the first line of its output, which is also the sign that
        // it is ready. A failed start, ten seconds of silence or a line that is no number leaves
        // the port at 0.
        if (m_process.waitForStarted() && m_process.waitForReadyRead(10'000))
            m_port = m_process.readLine().trimmed().toInt();
    }
    // Waiting after the kill makes sure the process has ended before the members go. They are
    // destroyed in reverse order, m_process before m_dir, so the directory is removed last.
    ~LifecycleFakeServer() {
        m_process.kill();
        m_process.waitForFinished();
    }
    // Start failures of different kinds all end in port 0, so a test needs just this one check
    // before it uses endpoint().
    bool isRunning() const { return m_port > 0; }
    QString endpoint() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

    QList<QByteArray> received() { return log().first; }
    QStringList requests() { return log().second; }

private:
    // Asks the peer for its record anew on each call, so the lists show the state at that moment.
    // A failed fetch gives two empty lists, which the callers' comparisons with expected content
    // then report. The tests rely on the /_log request itself not appearing among the requests.
    std::pair<QList<QByteArray>, QStringList> log() {
        URLSession session;
        auto result = QCoro::waitFor(session.data(URLRequest(QUrl(endpoint() + QStringLiteral("/_log")))));
        std::pair<QList<QByteArray>, QStringList> out;
        if (!result)
            return out;
        const QJsonObject o = QJsonDocument::fromJson(result->first).object();
        // Bodies travel as base64 because a JSON string holds text, while the tests need the exact
        // bytes that were sent.
        for (const auto& v : o.value(QStringLiteral("received")).toArray())
            out.first.append(QByteArray::fromBase64(v.toString().toLatin1()));
        for (const auto& v : o.value(QStringLiteral("requests")).toArray())
            out.second.append(v.toString());
        return out;
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

CloudConfiguration configFor(const QString& endpoint) {
    CloudConfiguration c;
    c.bucket = QStringLiteral("shots");
    c.region = QStringLiteral("us-east-1");
    c.endpoint = endpoint;
    return c;
}

} // namespace

TEST(LifecycleXMLParser, CutsRulesOutByteForByte) {
    // Our rule sits between the owner's two, so the expected order is owner, own, owner, and a
    // parser that skips or merges neighbours fails on the count or on the index.
    auto rules = LifecycleXMLParser::parseRules(ownerDocument(LifecycleXMLParser::ownRule(30) + "\n  "));
    ASSERT_TRUE(rules);
    ASSERT_EQ(rules->size(), 3);
    // Byte and character offsets differ here: é takes 2 bytes but 1 UTF-16 unit, the emoji 4 bytes
    // but 2 units. A cut made with QString positions would therefore be off by 3 at the end of
    // this rule.
    EXPECT_EQ((*rules)[0].text, foreignA);
    EXPECT_EQ((*rules)[0].id, QString::fromUtf8("logs cleanup (caf\xc3\xa9 \xf0\x9f\x98\x80)"));
    EXPECT_TRUE((*rules)[1].isOwn());
    EXPECT_EQ((*rules)[2].text, foreignB);

    // An empty answer and an empty root element are valid and mean "no rules". They give a list of
    // size 0, which callers must keep apart from a result without a list.
    EXPECT_EQ(LifecycleXMLParser::parseRules("")->size(), 0);
    EXPECT_EQ(LifecycleXMLParser::parseRules("<LifecycleConfiguration/>")->size(), 0);
    // Documents that cannot be read whole give no rule list at all, so nothing is written on them.
    EXPECT_FALSE(
        LifecycleXMLParser::parseRules("<LifecycleConfiguration><Rule><ID>a</ID></Rule><Rule><ID>b"));
    // This is well-formed XML with a different root. Reading it as zero rules would make the next
    // write replace whatever the owner has.
    EXPECT_FALSE(LifecycleXMLParser::parseRules("<Error><Code>Whatever</Code></Error>"));
    // The byte 0xff cannot occur in UTF-8, so this input fails although a complete root element
    // follows it.
    EXPECT_FALSE(LifecycleXMLParser::parseRules("\xff\xfe<LifecycleConfiguration/>"));
    EXPECT_FALSE(LifecycleXMLParser::parseRules("<html>502 Bad Gateway"));

    // The full text is pinned here because the provider tests below build their expected bodies
    // from ownRule() and would not notice a change in its wording.
    EXPECT_EQ(LifecycleXMLParser::ownRule(7),
              "<Rule><ID>zurivedizoduvu-auto-expire</ID><Filter><Prefix>zurivedizoduvu/</Prefix></Filter>"
              "<Status>Enabled</Status><Expiration><Days>7</Days></Expiration></Rule>");
}

TEST(S3Lifecycle, OwnRuleAddedReplacedAndRemovedWhileForeignRulesStayIdentical) {
    LifecycleFakeServer server(ownerDocument());
    if (!server.isRunning())
        ZR_SKIP_WITHOUT_PEER("python3 is needed for the scripted lifecycle server");
    RecordingLogger logger;
    S3CloudProvider provider(configFor(server.endpoint()), QStringLiteral("AK"), QStringLiteral("SK"),
                             URLSession::shared());

    // Three changes cost a GET and a PUT each, and the second removal costs a GET alone: 3 × 2 + 1
    // = 7 requests with 3 bodies.
    ASSERT_TRUE(QCoro::waitFor(provider.setExpiration(7)));
    ASSERT_TRUE(QCoro::waitFor(provider.setExpiration(30)));
    ASSERT_TRUE(QCoro::waitFor(provider.removeExpiration()));
    // Nothing of ours is left: a second removal sends nothing.
    ASSERT_TRUE(QCoro::waitFor(provider.removeExpiration()));

    const QList<QByteArray> docs = server.received();
    ASSERT_EQ(docs.size(), 3);
    // The written document is rebuilt: the XML declaration, the root's namespace and the white
    // space between rules are gone, while the rules keep their bytes. Ours goes last, and the
    // second body holds the 30 day rule in place of the 7 day one, not beside it.
    const QByteArray open = "<LifecycleConfiguration>", close = "</LifecycleConfiguration>";
    EXPECT_EQ(docs[0], open + foreignA + foreignB + LifecycleXMLParser::ownRule(7) + close);
    EXPECT_EQ(docs[1], open + foreignA + foreignB + LifecycleXMLParser::ownRule(30) + close);
    EXPECT_EQ(docs[2], open + foreignA + foreignB + close);
    EXPECT_EQ(server.requests(), (QStringList{"GET", "PUT", "GET", "PUT", "GET", "PUT", "GET"}));
    EXPECT_TRUE(
        logger.contains(QStringLiteral("Lifecycle rule set: expire zurivedizoduvu/ objects after 30 days")));
    // Two entries, because the removal that found nothing to remove logs the same line as the one
    // that wrote.
    EXPECT_EQ(logger.entries(QStringLiteral("Lifecycle rule removed for zurivedizoduvu/ prefix")).size(), 2u);
}

TEST(S3Lifecycle, OnlyOwnRuleOrNoConfigurationIsDeleted) {
    {
        // With our rule as the sole one, removal would leave an empty list. The configuration is
        // then deleted as a whole instead of being written back without rules.
        LifecycleFakeServer server(QByteArray("<LifecycleConfiguration>") + LifecycleXMLParser::ownRule(3) +
                                   "</LifecycleConfiguration>");
        if (!server.isRunning())
            ZR_SKIP_WITHOUT_PEER("python3 is needed for the scripted lifecycle server");
        S3CloudProvider provider(configFor(server.endpoint()), QStringLiteral("AK"), QStringLiteral("SK"),
                                 URLSession::shared());
        ASSERT_TRUE(QCoro::waitFor(provider.removeExpiration()));
        EXPECT_EQ(server.requests(), (QStringList{"GET", "DELETE"}));
    }
    {
        // No configuration exists yet, which must count as an empty rule list and not as an error,
        // so the body holds our rule alone.
        LifecycleFakeServer server(std::nullopt);
        S3CloudProvider provider(configFor(server.endpoint()), QStringLiteral("AK"), QStringLiteral("SK"),
                                 URLSession::shared());
        ASSERT_TRUE(QCoro::waitFor(provider.setExpiration(7)));
        EXPECT_EQ(server.received(),
                  (QList<QByteArray>{"<LifecycleConfiguration>" + LifecycleXMLParser::ownRule(7) +
                                     "</LifecycleConfiguration>"}));
    }
}

TEST(S3Lifecycle, UnreadableOrHiddenRulesAreNeverOverwritten) {
    RecordingLogger logger;
    FakeURLSession session;
    S3CloudProvider provider(configFor(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("AK"),
                             QStringLiteral("SK"), session);
    // Counts over the whole life of the session, since the exchanges are not cleared between the
    // phases. The zero after the 403 phase thus covers the cut-off answers too, and the helper is
    // of no use once the PUT phases begin.
    auto writes = [&] {
        int n = 0;
        for (const auto& e : session.exchanges())
            if (e.request.httpMethod != "GET")
                ++n;
        return n;
    };

    // A cut-off answer: the complete rules before the cut are not all the owner has.
    session.setHandler([](const FakeURLSession::Exchange&) {
        return FakeURLSession::http(200, "<LifecycleConfiguration><Rule><ID>a</ID></Rule><Rule><ID>b");
    });
    auto cut = QCoro::waitFor(provider.removeExpiration());
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().kind(), CloudError::Kind::invalidResponse);
    EXPECT_FALSE(QCoro::waitFor(provider.setExpiration(7)));
    EXPECT_EQ(writes(), 0);

    // Rules that may not be read are left alone; the operation ends without error.
    session.setHandler([](const FakeURLSession::Exchange&) { return FakeURLSession::http(403, "<Error/>"); });
    EXPECT_TRUE(QCoro::waitFor(provider.setExpiration(7)));
    EXPECT_TRUE(QCoro::waitFor(provider.removeExpiration()));
    EXPECT_EQ(writes(), 0);
    EXPECT_FALSE(logger
                     .entries(QStringLiteral("GET lifecycle denied (HTTP 403) — credentials lack lifecycle "
                                             "permissions; leaving rules unchanged"))
                     .empty());

    // Denied and failing writes.
    auto answerPut = [&](int status) {
        // A 404 on the GET stands for "no configuration", which lets the provider go on to the PUT
        // where the chosen status applies. `status` is captured by value because the handler
        // outlives this call.
        session.setHandler([status](const FakeURLSession::Exchange& e) {
            if (e.request.httpMethod == "GET")
                return FakeURLSession::http(404);
            return FakeURLSession::http(status, "<Error><Code>MalformedXML</Code></Error>");
        });
    };
    answerPut(403);
    EXPECT_TRUE(QCoro::waitFor(provider.setExpiration(7)));
    EXPECT_TRUE(logger.contains(QStringLiteral(
        "PUT lifecycle denied (HTTP 403) — credentials lack lifecycle permissions; skipping rule update")));
    // The PUT is the last exchange, as the GET came before it. The digest must match the body as
    // sent, and the signed header names are lower case and sorted, as Signature Version 4 demands.
    const URLRequest put = session.exchanges().back().request;
    EXPECT_EQ(put.value("Content-MD5"), AWSV4Signer::md5Base64(session.exchanges().back().body).toLatin1());
    EXPECT_TRUE(put.value("Authorization")
                    ->contains("SignedHeaders=content-length;content-md5;content-type;host;x-amz-content-"
                               "sha256;x-amz-date"));
    // Unlike 403, which is logged and ends as success, a 400 reaches the caller with the server's
    // text in the error.
    answerPut(400);
    auto failed = QCoro::waitFor(provider.setExpiration(7));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().localizedDescription(),
              QStringLiteral("Upload failed (HTTP 400): Failed to set lifecycle config: "
                             "<Error><Code>MalformedXML</Code></Error>"));
}
