/*
 * Tests the OCR provider that sends an image to a chat-completions endpoint and takes the text
 * from the answer. Most tests use a fake URL session, so they can inspect the exact request and
 * also prove that none was sent. The provider builds its URL from the model's base address, looks
 * up the key by the model's id, applies the transport rules, sends the request and maps the
 * response to a text or an error. The last test repeats the main outcomes against a real HTTP
 * server on the loopback address.
 */
#include "Services/Media/OCR/RemoteOCRProvider.h"
#include "Services/Networking/URLSession.h"
#include "Services/Security/OCRKeychainStore.h"
#include "support/FakeURLSession.h"
#include "support/InMemoryKeychain.h"
#include "support/LocalHTTPServer.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

using K = RemoteOCRError::Kind;

// The id is the same for every model built here. Keys are stored by id, so a key saved for one
// model is found for another with a different base address.
CustomOCRModel model(QString baseURL, std::optional<QString> prompt = std::nullopt) {
    return CustomOCRModel{QUuid::fromString(QStringLiteral("1b4e28ba-2fa1-11d2-883f-0016d3cca427")),
                          QStringLiteral("Local"),
                          std::move(baseURL),
                          QStringLiteral("qwen2.5-vl"),
                          std::move(prompt),
                          true,
                          {},
                          {}};
}

// Fully transparent on purpose: JPEG has no alpha channel, so the provider has to put the image on
// a ground first.
QImage image() {
    QImage i(16, 8, QImage::Format_ARGB32);
    i.fill(Qt::transparent);
    return i;
}

OCRRequest remoteRequest(OCRContentType type = OCRContentType::interfaceText) {
    return OCRRequest(image(), QStringLiteral("de"), type);
}

// Puts the content at choices[0].message.content. It takes any JSON value, so the tests can also
// send arrays and null.
QByteArray answer(const QJsonValue& content) {
    return QJsonDocument(QJsonObject{{"choices", QJsonArray{QJsonObject{
                                                     {"message", QJsonObject{{"content", content}}}}}}})
        .toJson();
}

class RemoteOCRProviderTest : public ::testing::Test {
protected:
    InMemoryKeychain keychain;
    // Refers to the keychain above, so a test can change the keychain's state and the next lookup
    // sees it.
    OCRKeychainStore keys{keychain};
    FakeURLSession session;

    // Builds a new provider for each call and waits for its answer, so the provider outlives the
    // coroutine that uses it.
    OCRProviderResult run(const CustomOCRModel& m, OCRContentType type = OCRContentType::interfaceText) {
        RemoteOCRProvider provider(m, keys, session);
        return QCoro::waitFor(provider.recognize(remoteRequest(type)));
    }
    static RemoteOCRError remoteError(const OCRProviderResult& result) {
        // Call this only on a failed result. Another error type in the variant would throw and
        // fail the test.
        return std::get<RemoteOCRError>(result.error());
    }
};

} // namespace

TEST(RemoteOCRProviderURLTest, EndpointURLs) {
    struct Case {
        const char* base;
        const char* url; // empty: no URL
    };
    // White space and trailing slashes are removed first. A full path is then kept, one ending in
    // /v1 gets the rest, and anything else gets /v1/chat/completions. The match is case-sensitive,
    // so /V1 is treated as an ordinary path. A lone slash leaves nothing and gives no URL.
    const Case cases[] = {
        {"https://api.example.com/v1", "https://api.example.com/v1/chat/completions"},
        {" https://api.example.com/v1/// ", "https://api.example.com/v1/chat/completions"},
        {"https://api.example.com/api", "https://api.example.com/api/v1/chat/completions"},
        {"https://api.example.com", "https://api.example.com/v1/chat/completions"},
        {"https://h/chat/completions/", "https://h/chat/completions"},
        {"https://h/V1", "https://h/V1/v1/chat/completions"},
        {"   ", ""},
        {"/", ""},
        {"no host here", ""},
    };
    for (const auto& c : cases) {
        const auto url = RemoteOCRProvider::endpointURL(QString::fromUtf8(c.base));
        // A missing URL is compared as an empty string, which the table uses for it.
        EXPECT_EQ(url ? url->toString() : QString(), QString::fromUtf8(c.url)) << c.base;
    }
    EXPECT_TRUE(RemoteOCRProvider::isSecureEndpoint(QUrl("https://api.example.com")));
    // Plain http passes for the whole 127.x.x.x range, not just for 127.0.0.1.
    EXPECT_TRUE(RemoteOCRProvider::isSecureEndpoint(QUrl("http://127.0.0.2:8080")));
    EXPECT_TRUE(RemoteOCRProvider::isSecureEndpoint(QUrl("http://localhost:11434")));
    EXPECT_TRUE(RemoteOCRProvider::isSecureEndpoint(QUrl("http://[::1]:8080")));
    EXPECT_FALSE(RemoteOCRProvider::isSecureEndpoint(QUrl("http://192.168.1.20:8080")));
    // The whole host name must match; starting with "localhost" is not enough.
    EXPECT_FALSE(RemoteOCRProvider::isSecureEndpoint(QUrl("http://localhost.example.com")));
    // A loopback host does not excuse a scheme other than http or https.
    EXPECT_FALSE(RemoteOCRProvider::isSecureEndpoint(QUrl("ftp://127.0.0.1")));
}

TEST_F(RemoteOCRProviderTest, RequestCarriesPromptImageAndKey) {
    // The key is saved under the shared model id, so the model built below finds it despite its
    // different base address.
    ASSERT_TRUE(keys.saveKey(QStringLiteral("sk-test"), model({}).id));
    session.setHandler(
        [](const auto&) { return FakeURLSession::http(200, answer(QStringLiteral("\nHallo\n"))); });
    const auto result = run(model(QStringLiteral("https://api.example.com"), QStringLiteral("  Read it  ")));
    ASSERT_TRUE(result);
    // The answer's line breaks are kept, while the prompt is trimmed before sending.
    EXPECT_EQ(result->text, QStringLiteral("\nHallo\n"));
    EXPECT_EQ(result->engine, OCREngine::remote);
    // The model's id in upper case and without braces, unlike what QUuid prints by default.
    EXPECT_EQ(result->profileID, QStringLiteral("1B4E28BA-2FA1-11D2-883F-0016D3CCA427"));
    EXPECT_TRUE(result->lines.isEmpty());
    // The endpoint returns neither lines nor confidences, so the line list is empty and the
    // confidence is a fixed 1.
    EXPECT_FLOAT_EQ(result->averageConfidence, 1.0f);

    const auto exchanges = session.exchanges();
    ASSERT_EQ(exchanges.size(), 1u);
    const URLRequest& sent = exchanges[0].request;
    EXPECT_EQ(sent.url.toString(), QStringLiteral("https://api.example.com/v1/chat/completions"));
    EXPECT_EQ(sent.httpMethod, "POST");
    // Following a redirect could carry the image and the key to another address.
    EXPECT_FALSE(sent.followsRedirects);
    EXPECT_EQ(sent.value("Authorization"), QByteArray("Bearer sk-test"));
    EXPECT_EQ(sent.value("Content-Type"), QByteArray("application/json"));
    // The default timeout of the provider, as run() passes none.
    EXPECT_EQ(sent.timeoutInterval, std::chrono::milliseconds(60'000));
    const QJsonObject body = QJsonDocument::fromJson(exchanges[0].body).object();
    // QJsonObject sorts its keys, so the order is fixed. The comparison also proves that no other
    // field is sent.
    EXPECT_EQ(body.keys(), (QStringList{"messages", "model"}));
    EXPECT_EQ(body["model"].toString(), QStringLiteral("qwen2.5-vl"));
    const QJsonArray messages = body["messages"].toArray();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0]["role"].toString(), QStringLiteral("user"));
    const QJsonArray parts = messages[0]["content"].toArray();
    ASSERT_EQ(parts.size(), 2);
    // The prompt comes first and the image second; the checks below rely on these positions.
    EXPECT_EQ(parts[0].toObject(), (QJsonObject{{"type", "text"}, {"text", "Read it"}}));
    EXPECT_EQ(parts[1]["type"].toString(), QStringLiteral("image_url"));
    const QString url = parts[1]["image_url"]["url"].toString();
    ASSERT_TRUE(url.startsWith(QStringLiteral("data:image/jpeg;base64,")));
    // The prefix "data:image/jpeg;base64," is 23 characters long, and the Base64 data starts right
    // after it.
    const QImage decoded = QImage::fromData(QByteArray::fromBase64(url.mid(23).toLatin1()), "JPEG");
    EXPECT_EQ(decoded.size(), QSize(16, 8));
    // JPEG is lossy, so the check asks for nearly white instead of exactly 255. Without the white
    // ground these pixels would come out black.
    EXPECT_GT(qGray(decoded.pixel(3, 3)), 240); // transparent pixels went onto white
}

TEST_F(RemoteOCRProviderTest, BlankPromptsAndMissingKeysFallBack) {
    session.setHandler([](const auto&) { return FakeURLSession::http(200, answer(QStringLiteral("x"))); });
    // A prompt of spaces counts as no prompt. Nothing listens on this port, which does not matter
    // with the fake session.
    ASSERT_TRUE(
        run(model(QStringLiteral("http://127.0.0.1:1"), QStringLiteral("   ")), OCRContentType::code));
    const auto exchanges = session.exchanges();
    ASSERT_EQ(exchanges.size(), 1u);
    // No key was saved, so the header is absent, not present with an empty value.
    EXPECT_FALSE(exchanges[0].request.value("Authorization"));
    const QJsonObject body = QJsonDocument::fromJson(exchanges[0].body).object();
    // The fallback prompt depends on the content type, so the code prompt is expected here.
    EXPECT_EQ(body["messages"][0]["content"][0]["text"].toString(),
              RemoteOCRProvider::defaultPrompt(OCRContentType::code));

    // A locked keyring is reported as such, not sent as a request without a key.
    keychain.state = InMemoryKeychain::State::locked;
    const auto locked = run(model(QStringLiteral("https://h")));
    ASSERT_FALSE(locked);
    EXPECT_EQ(remoteError(locked).kind, K::keychainFailed);
    // Still the one exchange from above: the lookup fails before anything is sent.
    EXPECT_EQ(session.exchanges().size(), 1u);
}

TEST_F(RemoteOCRProviderTest, ResponsesAndStatuses) {
    struct Case {
        const char* name;
        URLSessionResult response;
        std::optional<QString> text; // or the error
        // Compared only when text is empty; the successful cases leave it at its default.
        RemoteOCRError error;
    };
    const QString long300(300, u'x');
    // Parts are joined without a separator: the image part is skipped, and a part with a text but
    // no type still counts. With several choices the first one is used. A blank answer is an error
    // for recognition. For 401 and 403 the body is ignored, while other statuses keep up to 200
    // characters of it, with a bearer token replaced.
    const Case cases[] = {
        {"string content", FakeURLSession::http(200, answer(QStringLiteral("A"))), QStringLiteral("A"), {}},
        {"parts",
         FakeURLSession::http(200,
                              answer(QJsonArray{QJsonObject{{"type", "text"}, {"text", "A"}},
                                                QJsonObject{{"type", "image"}}, QJsonObject{{"text", "B"}}})),
         QStringLiteral("AB"),
         {}},
        {"array of strings",
         FakeURLSession::http(200, answer(QJsonArray{"A", "B"})),
         {},
         RemoteOCRError::of(K::invalidResponse)},
        {"null content",
         FakeURLSession::http(200, answer(QJsonValue::Null)),
         {},
         RemoteOCRError::of(K::invalidResponse)},
        {"no choices",
         FakeURLSession::http(200, R"({"choices":[]})"),
         {},
         RemoteOCRError::of(K::invalidResponse)},
        {"malformed",
         FakeURLSession::http(200, "{\"choices\": [oops"),
         {},
         RemoteOCRError::of(K::invalidResponse)},
        {"blank answer",
         FakeURLSession::http(200, answer(QStringLiteral(" \n "))),
         {},
         RemoteOCRError::of(K::invalidResponse)},
        {"two choices",
         FakeURLSession::http(200,
                              R"({"choices":[{"message":{"content":"one"}},{"message":{"content":"two"}}]})"),
         QStringLiteral("one"),
         {}},
        {"401", FakeURLSession::http(401, R"({"error":"bad key"})"), {}, RemoteOCRError::of(K::unauthorized)},
        {"403", FakeURLSession::http(403), {}, RemoteOCRError::of(K::unauthorized)},
        {"500 empty", FakeURLSession::http(500), {}, RemoteOCRError::httpStatus(500, {})},
        {"500 long",
         FakeURLSession::http(500, long300.toUtf8()),
         {},
         RemoteOCRError::httpStatus(500, long300.left(200))},
        {"302",
         FakeURLSession::http(302, {}, {{"Location", "https://elsewhere"}}),
         {},
         RemoteOCRError::httpStatus(302, {})},
        {"echoed key",
         FakeURLSession::http(400, "invalid header Authorization: Bearer sk-secret-123"),
         {},
         RemoteOCRError::httpStatus(400, QStringLiteral("invalid header Authorization: Bearer [redacted]"))},
        {"not HTTP",
         URLSessionResult(std::pair{QByteArray("x"), URLResponse{}}),
         {},
         RemoteOCRError::of(K::invalidResponse)},
        {"unreachable",
         FakeURLSession::failure(URLError::Code::cannotConnectToHost),
         {},
         RemoteOCRError::unreachable(URLError{URLError::Code::cannotConnectToHost, {}})},
    };
    for (const auto& c : cases) {
        session.setHandler([&](const auto&) { return c.response; });
        const auto result = run(model(QStringLiteral("https://h")));
        if (c.text) {
            ASSERT_TRUE(result) << c.name;
            EXPECT_EQ(result->text, *c.text) << c.name;
        } else {
            ASSERT_FALSE(result) << c.name;
            // Compares the whole error, including the status and the body snippet, not just its
            // kind.
            EXPECT_EQ(remoteError(result), c.error) << c.name;
        }
    }
    // Without a snippet the message ends after the status, with no colon left hanging.
    EXPECT_EQ(RemoteOCRError::httpStatus(500, {}).localizedDescription(),
              QStringLiteral("The custom OCR endpoint returned an error (HTTP 500)"));
    EXPECT_EQ(RemoteOCRError::httpStatus(500, QStringLiteral("x")).localizedDescription(),
              QStringLiteral("The custom OCR endpoint returned an error (HTTP 500): x"));
    // The two bytes begin a three-byte UTF-8 character. Cutting a body can split one like this,
    // and the unfinished rest is dropped instead of shown as a replacement character.
    EXPECT_EQ(RemoteOCRProvider::bodySnippet(QByteArray("\xe2\x82", 2)), QString()); // a cut character
    // A short token near the end grows into "[redacted]": the snippet still keeps its limit.
    const QString redacted = RemoteOCRProvider::bodySnippet(QByteArray(190, 'e') + " Bearer ab");
    // The input is 190 + 10 = 200 characters. Replacing the two of the token with the ten of
    // "[redacted]" makes 208, so the limit must be applied after the replacement as well.
    EXPECT_EQ(redacted.size(), 200);
    EXPECT_FALSE(redacted.contains(QStringLiteral("ab")));
}

TEST_F(RemoteOCRProviderTest, ConnectionTestAndRefusals) {
    session.setHandler([](const auto&) { return FakeURLSession::http(200, answer(QStringLiteral("  "))); });
    RemoteOCRProvider provider(model(QStringLiteral("https://h")), keys, session);
    const auto elapsed = QCoro::waitFor(provider.testConnection());
    ASSERT_TRUE(elapsed); // a blank answer is still a working endpoint
    EXPECT_GE(*elapsed, 0.0);
    // Takes the image out of the sent request the same way as above: second part, then the text
    // after the 23-character prefix.
    const QImage probe =
        QImage::fromData(QByteArray::fromBase64(QJsonDocument::fromJson(session.exchanges()[0].body)
                                                    .object()["messages"][0]["content"][1]["image_url"]["url"]
                                                    .toString()
                                                    .mid(23)
                                                    .toLatin1()));
    // The connection test brings a small image of its own, as the caller passes none.
    EXPECT_EQ(probe.size(), QSize(8, 8));

    // The first two give no URL at all. The third gives a URL, but its scheme is refused even
    // though no key is stored.
    for (const auto& [base, kind] : {std::pair{"  ", K::invalidBaseURL}, std::pair{"/", K::invalidBaseURL},
                                     std::pair{"ftp://192.168.1.20/v1", K::insecureEndpoint}}) {
        const auto result = run(model(QString::fromUtf8(base)));
        ASSERT_FALSE(result) << base;
        EXPECT_EQ(remoteError(result).kind, kind) << base;
    }
    EXPECT_EQ(session.exchanges().size(), 1u); // nothing was sent for the refused endpoints
}

TEST_F(RemoteOCRProviderTest, PlainHttpOnTheNetworkIsRefusedOnlyWhenAKeyWouldBeSent) {
    session.setHandler([](const auto&) { return FakeURLSession::http(200, answer(QStringLiteral("text"))); });
    // An address on the local network, so not loopback: here it depends on the key whether plain
    // http is allowed.
    const auto lan = model(QStringLiteral("http://192.168.1.20:11434/v1"));
    const auto withoutKey = run(lan);
    ASSERT_TRUE(withoutKey);
    EXPECT_EQ(withoutKey->text, QStringLiteral("text"));
    ASSERT_EQ(session.exchanges().size(), 1u);
    EXPECT_FALSE(session.exchanges()[0].request.value("Authorization"));

    // From here on the same model has a key, and nothing else changes before the second run.
    ASSERT_TRUE(keys.saveKey(QStringLiteral("sk-test"), lan.id));
    const auto withKey = run(lan);
    ASSERT_FALSE(withKey);
    EXPECT_EQ(remoteError(withKey).kind, K::insecureEndpoint);
    EXPECT_EQ(session.exchanges().size(), 1u); // the key never left
    // The same key goes to a loopback server over http.
    const auto local = run(model(QStringLiteral("http://127.0.0.1:11434/v1")));
    ASSERT_TRUE(local);
    ASSERT_EQ(session.exchanges().size(), 2u);
    EXPECT_EQ(session.exchanges()[1].request.value("Authorization"), QByteArray("Bearer sk-test"));
}

// Against a real HTTP server on 127.0.0.1, through the application's URL session.
TEST_F(RemoteOCRProviderTest, LocalServer) {
    LocalHTTPServer server;
    URLSession urlSession;
    auto respond = [](int status, const QByteArray& body) { return LocalHTTPServer::json(status, body); };
    // The address comes from the running server, so it must exist before any model is built.
    const auto base = server.url(QStringLiteral("/v1")).toString();
    // The timeout is in seconds. A new provider is made for each call, so the last step can use a
    // short one.
    auto recognize = [&](double timeout = 60) {
        RemoteOCRProvider provider(model(base), keys, urlSession, timeout);
        return QCoro::waitFor(provider.recognize(remoteRequest()));
    };

    server.setHandler([&](const auto&) { return respond(200, answer(QStringLiteral("Einstellungen"))); });
    auto result = recognize();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->text, QStringLiteral("Einstellungen"));
    ASSERT_EQ(server.requests().size(), 1);
    // The base already ends in /v1, so just the rest of the path is added.
    EXPECT_EQ(server.requests()[0].target, QByteArray("/v1/chat/completions"));

    server.setHandler([&](const auto&) { return respond(503, "busy"); });
    result = recognize();
    ASSERT_FALSE(result);
    EXPECT_EQ(remoteError(result), RemoteOCRError::httpStatus(503, QStringLiteral("busy")));

    // The status is fine but the body is not JSON, so this must end as an invalid response and not
    // as an HTTP error.
    server.setHandler([&](const auto&) { return respond(200, "{not json"); });
    result = recognize();
    ASSERT_FALSE(result);
    EXPECT_EQ(remoteError(result).kind, K::invalidResponse);

    // A redirect comes back as the error it is; its target is never asked.
    server.setHandler([&](const auto& r) {
        // If the redirect were followed, this answer would turn the call into a success and the
        // checks below would fail.
        if (r.target.startsWith("/elsewhere"))
            return respond(200, answer(QStringLiteral("followed")));
        // A 307 asks the client to repeat the same POST with its body, so following it would send
        // the image again.
        LocalHTTPServer::Response redirect = respond(307, {});
        redirect.headers.append({"Location", server.url(QStringLiteral("/elsewhere")).toEncoded()});
        return redirect;
    });
    const auto before = server.requests().size();
    result = recognize();
    ASSERT_FALSE(result);
    EXPECT_EQ(remoteError(result), RemoteOCRError::httpStatus(307, {}));
    // Exactly one more request, the one that was redirected.
    EXPECT_EQ(server.requests().size(), before + 1);

    // The server stops answering, so only the timeout of 0.3 seconds can end the call.
    server.silent = true;
    result = recognize(0.3);
    ASSERT_FALSE(result);
    EXPECT_EQ(remoteError(result).kind, K::unreachable);
    // A timeout is reported as unreachable, and the URL error inside keeps the precise cause.
    EXPECT_EQ(remoteError(result).urlError.code, URLError::Code::timedOut);
}
