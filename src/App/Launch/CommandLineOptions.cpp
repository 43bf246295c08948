#include "CommandLineOptions.h"

#include "DockMenuActionNames.h"

namespace CommandLineOptions {

namespace {

constexpr std::string_view usage =
    "Usage: zurivedizoduvu [zurivedizoduvu://ROUTE | FILE]...\n"
    "       zurivedizoduvu --dock-action=ACTION\n"
    "       zurivedizoduvu --check-screen-capture-granted\n"
    "       zurivedizoduvu --help | --version\n"
    "\n"
    "Starts Zelk Rovozizoro, the screen-capture application of the system tray, or hands the request\n"
    "to the instance already running.\n"
    "\n"
    "  zurivedizoduvu://ROUTE  runs one action, for example capture/fullscreen, capture/area,\n"
    "                          capture/repeat-area, capture/application, capture/active-window,\n"
    "                          capture/area-annotate, capture/scrolling, capture/ocr,\n"
    "                          capture/smart-element, capture/object-cutout, record/screen,\n"
    "                          record/application, open/annotate, open/combine?file=PATH,\n"
    "                          open/video-editor, open/cloud-uploads, open/history, show/shortcuts,\n"
    "                          settings or settings/PANE (general, menubar, capture, annotate,\n"
    "                          quick-access, history, shortcuts, permissions, cloud, advanced, about)\n"
    "  FILE                    opens an image in the annotation editor, a movie or GIF in the video\n"
    "                          editor\n"
    "  --dock-action=ACTION    capture-area, scrolling-capture, record-screen, image-to-text or\n"
    "                          settings: the desktop file's actions\n"
    "  --check-screen-capture-granted\n"
    "                          exits 0 when the screen of $DISPLAY can be read, 1 otherwise\n"
    "  -h, --help              prints this text\n"
    "  --version               prints the version\n";

bool isKnownOption(std::string_view argument) {
    return argument == probeArgument || argument.starts_with(dockActionArgumentPrefix);
}

void print(std::FILE* to, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), to);
    std::fflush(to);
}

} // namespace

std::optional<int> answer(std::span<const std::string_view> arguments, std::FILE* out, std::FILE* err) {
    for (std::string_view argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            print(out, usage);
            return 0;
        }
        if (argument == "--version") {
            print(out, "zurivedizoduvu " ZR_VERSION "\n");
            return 0;
        }
    }
    for (std::string_view argument : arguments)
        if (argument.starts_with("--") && !isKnownOption(argument)) {
            print(err, "zurivedizoduvu: unknown option ");
            print(err, argument);
            print(err, "\n\n");
            print(err, usage);
            return 2;
        }
    return std::nullopt;
}

} // namespace CommandLineOptions
