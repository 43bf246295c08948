/*
 * Checks which redirect targets are refused, for which reason, and that the message shown to a
 * person matches that reason. A table drives RedirectPolicy::refusal with requests that carry a
 * token and requests that do not, then compares the error's code, reason and text. The second half
 * covers addresses named by a peer, and reasons whose text contains no address.
 */
#include "Services/Networking/RedirectPolicy.h"
#include "Shared/Localization/Texts/CloudOperation.h"

#include <gtest/gtest.h>

namespace {

using Refusal = URLError::Refusal;

// The Authorization header is what sets these requests apart from the plain ones in the table:
// with it, a move to another https host is refused, while a plain request may make the same move.
URLRequest withToken(const char* url) {
    URLRequest request{QUrl(QString::fromLatin1(url))};
    request.setValue("Bearer t", "Authorization");
    return request;
}

} // namespace

// A refused redirect names what a person can act on: the other address it pointed to, or, on the
// request's own host, the plain http it would have gone over; and its text says the same.
TEST(RedirectPolicy, ARefusalSaysWhyAndTheTextSaysTheSame) {
    const struct {
        const char* name;
        URLRequest request;
        const char* target;
        std::optional<Refusal> refusal; // none: followed
    } cases[] = {
        {"same origin over https", withToken("https://api.example.org/v1"), "https://api.example.org/v2", {}},
        {"another host", withToken("https://api.example.org/v1"), "https://cdn.example.net/v1",
         Refusal::otherAddress},
        {"another port of the same host", withToken("https://api.example.org/v1"),
         "https://api.example.org:8443/v1", Refusal::otherAddress},
        {"plain http on the same host", withToken("https://api.example.org/v1"), "http://api.example.org/v1",
         Refusal::plainHTTP},
        {"plain http to this machine", withToken("http://127.0.0.1:8080/v1"), "http://127.0.0.1:8080/v2", {}},
        {"no web address", withToken("https://api.example.org/v1"), "file:///etc/passwd",
         Refusal::otherAddress},
        {"a plain request leaving https", URLRequest{QUrl(QStringLiteral("https://example.org/a"))},
         "http://example.org/b", Refusal::plainHTTP},
        {"a plain request to another host",
         URLRequest{QUrl(QStringLiteral("https://example.org/a"))},
         "https://example.net/b",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto refused = RedirectPolicy::refusal(c.request, false, QUrl(QString::fromLatin1(c.target)));
        // Asserting that both sides agree on whether there is a refusal makes it valid to
        // dereference both optionals further down.
        ASSERT_EQ(refused.has_value(), c.refusal.has_value());
        if (!refused)
            continue;
        EXPECT_EQ(refused->code, URLError::Code::redirectRefused);
        EXPECT_EQ(refused->refusal, *c.refusal);
        const QString host = QUrl(QString::fromLatin1(c.target)).host();
        const QString text = refused->localizedDescription();
        // The expected text is built from the error's own detail, so this compares wording and
        // reason; the check below it ties the detail to the target's host.
        EXPECT_EQ(text, *c.refusal == Refusal::plainHTTP
                            ? L10n::CloudOperation::redirectRefusedPlainHTTP(refused->detail)
                            : L10n::CloudOperation::redirectRefused(refused->detail));
        EXPECT_TRUE(text.contains(host)) << text.toStdString();
    }

    // An address a peer names for what follows: plain http on its own host is told as such.
    const QUrl origin(QStringLiteral("https://www.example.org/upload"));
    // An https address on the origin's own host gives no refusal, which shows that a different
    // path is not held against it.
    EXPECT_FALSE(
        RedirectPolicy::namedAddressRefusal(origin, QUrl(QStringLiteral("https://www.example.org/s1"))));
    EXPECT_EQ(RedirectPolicy::namedAddressRefusal(origin, QUrl(QStringLiteral("http://www.example.org/s1")))
                  ->refusal,
              Refusal::plainHTTP);
    EXPECT_EQ(
        RedirectPolicy::namedAddressRefusal(origin, QUrl(QStringLiteral("https://elsewhere.example/s1")))
            ->refusal,
        Refusal::otherAddress);
    // The reasons without an address say nothing of one.
    EXPECT_EQ(
        (URLError{URLError::Code::redirectRefused, QStringLiteral("www.example.org"), Refusal::droppedBody})
            .localizedDescription(),
        L10n::CloudOperation::redirectRefusedDroppedBody());
    // The same code and detail as above with another reason give another text, so the reason alone
    // selects the message here.
    EXPECT_EQ(
        (URLError{URLError::Code::redirectRefused, QStringLiteral("www.example.org"), Refusal::movedSession})
            .localizedDescription(),
        L10n::CloudOperation::uploadSessionMoved());
}
