/*
 * Encodes a launch as JSON text by pasting strings together, and declines the whole launch as soon
 * as one argument falls outside a narrow set. Each argument is tried as a Dock action first and as
 * a URL second. URL checking works inwards: the scheme, then a host if "//" follows, then the
 * remaining characters. These checks are also what makes the pasting valid, so letting more
 * characters through would call for escaping in the encoder.
 */
#include "QuickRequest.h"

#include "App/Launch/DockMenuActionNames.h"
#include "App/Launch/LaunchSocket.h"

#include <algorithm>
#include <cctype>

namespace QuickRequest {

namespace {

// Must stay in lower case: the comparison in isPlainUrl lowers the argument's characters but not
// these.
constexpr std::string_view scheme = "zurivedizoduvu:";

bool isAlnum(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// A host of dot-separated labels of letters, digits and inner hyphens, or none.
bool isPlainHost(std::string_view host) {
    if (host.empty())
        return true;
    size_t start = 0;
    // The bound includes host.size() so that a trailing dot is seen: "a." leaves start at 2, which
    // yields an empty label and a refusal. After "a.b" start is 4 and the loop ends.
    while (start <= host.size()) {
        const size_t end = std::min(host.find('.', start), host.size());
        const std::string_view label = host.substr(start, end - start);
        if (label.empty() || !isAlnum(label.front()) || !isAlnum(label.back()) ||
            !std::all_of(label.begin(), label.end(), [](char c) { return isAlnum(c) || c == '-'; }))
            return false;
        start = end + 1;
    }
    return true;
}

// Path, query and fragment in unreserved and delimiter characters, with well-formed escapes and
// one fragment at most: text any URL parser reads the same way.
bool isPlainRest(std::string_view rest) {
    static constexpr std::string_view allowed = "-._~!$&'()*+,;=:@/?";
    bool fragment = false;
    for (size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        if (c == '%') {
            // Both hex digits must lie inside the text: "%41" passes with 2 < 3, while "%4" stops
            // at 2 >= 2 before anything past the end is read.
            if (i + 2 >= rest.size() || !std::isxdigit(static_cast<unsigned char>(rest[i + 1])) ||
                !std::isxdigit(static_cast<unsigned char>(rest[i + 2])))
                return false;
            i += 2;
        } else if (c == '#') {
            if (fragment)
                return false;
            fragment = true;
        } else if (!isAlnum(c) && allowed.find(c) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

bool isPlainUrl(std::string_view text) {
    // The length test has to come first, because std::equal reads as many characters of the text
    // as the scheme has.
    if (text.size() < scheme.size() ||
        !std::equal(scheme.begin(), scheme.end(), text.begin(),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
        return false;
    std::string_view rest = text.substr(scheme.size());
    if (rest.starts_with("//")) {
        // For "//a.b/c?d" end is 5: "a.b" is checked as the host and "/c?d" goes on as the rest. A
        // port or user name fails the label test, which leaves such a URL to the full parser.
        const size_t end = std::min(rest.find_first_of("/?#", 2), rest.size());
        if (!isPlainHost(rest.substr(2, end - 2)))
            return false;
        rest = rest.substr(end);
    }
    return isPlainRest(rest);
}

} // namespace

// Takes all the arguments or none, so a launch is never split between the instance and the
// application. No arguments at all still give a body, with three empty lists.
std::optional<std::string> encode(std::span<const std::string_view> arguments) {
    // No text needs escaping in JSON: quotes, backslashes and control characters are not among the
    // characters let through.
    const auto append = [](std::string& list, std::string_view value) {
        ((list += list.empty() ? "\"" : ",\"") += value) += '"';
    };
    std::string urls, dockActions;
    for (const std::string_view argument : arguments) {
        if (argument.starts_with(dockActionArgumentPrefix)) {
            const std::string_view name = argument.substr(dockActionArgumentPrefix.size());
            if (!isDockMenuActionName(name))
                return std::nullopt;
            append(dockActions, name);
        } else if (isPlainUrl(argument)) {
            append(urls, argument);
        } else {
            return std::nullopt;
        }
    }
    std::string body = "{\"dockActions\":[" + dockActions + "],\"files\":[],\"urls\":[" + urls + "],\"v\":1}";
    // The limit covers the finished text, brackets and keys included. A longer one is declined,
    // not shortened.
    if (body.size() > LaunchSocket::maxMessageSize)
        return std::nullopt;
    return body;
}

} // namespace QuickRequest
