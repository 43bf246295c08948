#include "CommandLineOptions.h"

#include "DockMenuActionNames.h"

#include <algorithm>

namespace CommandLineOptions {

namespace {

constexpr std::string_view usage =
    "Usage: zurivedizoduvu [zurivedizoduvu://ROUTE | FILE]... [-- FILE...]\n"
    "       zurivedizoduvu --dock-action=ACTION\n"
    "       zurivedizoduvu --check-screen-capture-granted\n"
    "       zurivedizoduvu -session ID\n"
    "       zurivedizoduvu --help | --version\n"
    "\n"
    "Starts Zelk Rovozizoro, the screen-capture application of the system tray, or hands the request\n"
    "to the instance already running.\n"
    "\n"
    "  zurivedizoduvu://ROUTE  runs one action, for example capture/fullscreen, capture/area,\n"
    "                          capture/repeat-area, capture/application, capture/active-window,\n"
    "                          capture/area-annotate, capture/scrolling, capture/ocr,\n"
    "                          capture/smart-element, capture/object-cutout, record/screen,\n"
    "                          record/application, open/annotate (an empty editor: a FILE opens\n"
    "                          an image), open/combine?file=PATH&file=PATH, open/video-editor,\n"
    "                          open/cloud-uploads, open/history, show/shortcuts, settings or\n"
    "                          settings/PANE (general, tray or menubar, capture, annotate,\n"
    "                          quick-access, history, shortcuts, permissions, cloud, advanced, about)\n"
    "  FILE                    opens an image in the annotation editor, a movie or GIF in the video\n"
    "                          editor\n"
    "  --dock-action=ACTION    capture-area, scrolling-capture, record-screen, image-to-text or\n"
    "                          settings: the desktop file's actions\n"
    "  --check-screen-capture-granted\n"
    "                          exits 0 when the screen of $DISPLAY can be read, 1 otherwise\n"
    "  -session ID             starts again as the session manager's saved client ID\n"
    "  --                      ends the options: what follows is a file, even when it begins\n"
    "                          with \"-\"\n"
    "  -h, --help              prints this text\n"
    "  --version               prints the version\n";

// False when the text did not all reach `to` (a full disk, a closed pipe).
bool print(std::FILE* to, std::string_view text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), to) == text.size();
    return std::fflush(to) == 0 && written && !std::ferror(to);
}

int refuse(std::FILE* err, std::string_view what, std::string_view argument) {
    print(err, "zurivedizoduvu: ");
    print(err, what);
    print(err, argument);
    print(err, "\n\n");
    print(err, usage);
    return 2;
}

// What `--help` and `--version` answer: 0 once the text is out, 1 when it could not be written.
int answerWith(std::string_view text, std::FILE* out, std::FILE* err) {
    if (print(out, text))
        return 0;
    print(err, "zurivedizoduvu: could not write to standard output\n");
    return 1;
}

} // namespace

std::optional<int> answer(std::span<const std::string_view> arguments, std::FILE* out, std::FILE* err) {
    // What follows "--" is a file, whatever its name.
    const auto options = arguments.subspan(
        0, size_t(std::find(arguments.begin(), arguments.end(), std::string_view("--")) - arguments.begin()));
    // The session id is a value, whatever it looks like.
    const auto isSessionId = [&](size_t i) { return i > 0 && options[i - 1] == sessionArgument; };
    for (size_t i = 0; i < options.size(); ++i) {
        if (isSessionId(i))
            continue;
        if (options[i] == "--help" || options[i] == "-h")
            return answerWith(usage, out, err);
        if (options[i] == "--version")
            return answerWith("zurivedizoduvu " ZR_VERSION "\n", out, err);
    }
    for (size_t i = 0; i < options.size(); ++i) {
        const std::string_view argument = options[i];
        if (isSessionId(i) || !argument.starts_with('-') || argument == probeArgument)
            continue;
        if (argument == sessionArgument) {
            if (i + 1 == options.size())
                return refuse(err, "a session id must follow ", argument);
            ++i;
            continue;
        }
        if (argument.starts_with(dockActionArgumentPrefix)) {
            if (!isDockMenuActionName(argument.substr(dockActionArgumentPrefix.size())))
                return refuse(err, "unknown Dock menu action in ", argument);
            continue;
        }
        return refuse(err, "unknown option ", argument);
    }
    return std::nullopt;
}

} // namespace CommandLineOptions
