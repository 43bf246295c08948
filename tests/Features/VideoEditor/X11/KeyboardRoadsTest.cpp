#include "VideoEditorProcess.h"

#include "App/X11/AccessibleControls.h"
#include "App/X11/CatalogueTexts.h"
#include "Shared/Localization/AppLanguageManager.h"
#include "Shared/Localization/L10n.h"
#include "support/PeerSkip.h"

#include <QDir>
#include <QDirIterator>

// The editor driven by the keyboard alone, read as a screen reader reads it.

namespace {

// A control of the accessibility tree that takes the keyboard's focus.
struct Control {
    QString name;
    AtspiRole role = ATSPI_ROLE_INVALID;
    QRect rect;
    bool operator==(const Control&) const = default;
};

std::string describe(const Control& c) {
    return QStringLiteral("%1 (%2) at %3,%4 %5x%6")
        .arg(c.name, QString::fromUtf8(atspi_role_get_name(c.role)))
        .arg(c.rect.x())
        .arg(c.rect.y())
        .arg(c.rect.width())
        .arg(c.rect.height())
        .toStdString();
}

Control controlOf(AtspiAccessible* node) {
    Control c;
    GError* error = nullptr;
    if (gchar* name = atspi_accessible_get_name(node, &error)) {
        c.name = QString::fromUtf8(name);
        g_free(name);
    }
    g_clear_error(&error);
    c.role = atspi_accessible_get_role(node, &error);
    g_clear_error(&error);
    if (AtspiComponent* component = atspi_accessible_get_component_iface(node)) {
        if (AtspiRect* r = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error)) {
            c.rect = QRect(r->x, r->y, r->width, r->height);
            g_free(r);
        }
        g_clear_error(&error);
        g_object_unref(component);
    }
    return c;
}

// Walks the showing part of the process's windows, calling `visit` with each showing node inside
// `within` (the editor window on the screen).
void forEachShowing(qint64 pid, const QRect& within, const std::function<void(AtspiAccessible*)>& visit) {
    std::function<void(AtspiAccessible*, int)> walk = [&](AtspiAccessible* node, int depth) {
        const Control c = controlOf(node);
        if (depth > 1 && (!hasState(node, ATSPI_STATE_SHOWING) || !within.intersects(c.rect)))
            return;
        visit(node);
        GError* error = nullptr;
        const int count = depth < 30 ? atspi_accessible_get_child_count(node, &error) : 0;
        g_clear_error(&error);
        for (int i = 0; i < count; ++i)
            if (AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, &error)) {
                walk(child, depth + 1);
                g_object_unref(child);
            }
        g_clear_error(&error);
    };
    forEachApplication(pid, [&](AtspiAccessible* app) { walk(app, 0); });
}

// Whether two proxies stand for the same object of the same application.
bool sameObject(AtspiAccessible* a, AtspiAccessible* b) {
    if (a == b)
        return true;
    const AtspiObject* x = a ? ATSPI_OBJECT(a) : nullptr;
    const AtspiObject* y = b ? ATSPI_OBJECT(b) : nullptr;
    return x && y && x->app && y->app && g_strcmp0(x->path, y->path) == 0 &&
           g_strcmp0(x->app->bus_name, y->app->bus_name) == 0;
}

QString nameOf(AtspiAccessible* node) {
    gchar* name = node ? atspi_accessible_get_name(node, nullptr) : nullptr;
    const QString text = QString::fromUtf8(name);
    g_free(name);
    return text;
}

// The showing, enabled controls of a window that take the focus, in the tree's order, held so
// that which of them has the keyboard is one question to each.
class FocusableControls {
public:
    FocusableControls(qint64 pid, const QRect& within) {
        forEachShowing(pid, within, [&](AtspiAccessible* node) {
            if (hasState(node, ATSPI_STATE_FOCUSABLE) && hasState(node, ATSPI_STATE_SENSITIVE) &&
                atspi_accessible_get_role(node, nullptr) != ATSPI_ROLE_FRAME) {
                m_nodes << static_cast<AtspiAccessible*>(g_object_ref(node));
                m_controls << controlOf(node);
            }
        });
    }
    ~FocusableControls() {
        for (AtspiAccessible* node : std::as_const(m_nodes))
            g_object_unref(node);
    }
    FocusableControls(const FocusableControls&) = delete;
    FocusableControls& operator=(const FocusableControls&) = delete;

    const QList<Control>& all() const { return m_controls; }
    // The one of them that has the keyboard now; null when none has.
    AtspiAccessible* focused() const {
        for (AtspiAccessible* node : m_nodes)
            if (hasState(node, ATSPI_STATE_FOCUSED))
                return node;
        return nullptr;
    }
    // The listed control `node` is, as it was listed (a column that scrolls to show it moves it
    // since); none for an object not listed.
    std::optional<Control> listed(AtspiAccessible* node) const {
        for (qsizetype i = 0; i < m_nodes.size(); ++i)
            if (sameObject(m_nodes[i], node))
                return m_controls[i];
        return std::nullopt;
    }

private:
    QList<AtspiAccessible*> m_nodes;
    QList<Control> m_controls;
};

// The controls that took the keyboard in the application, in order, as the accessibility bus
// tells each move. A key's move is waited for as an event: a loaded application may take the key
// late, and a walk that asks for the focus and gives up would take that move for the next key's,
// stepping past a control.
class FocusMoves {
public:
    bool isRegistered() const { return m_moves.isRegistered(); }
    // The moves told so far: what a key sent now is to add to.
    qsizetype count() const { return m_moves.sources().size(); }
    // The first move told after the first `seen` of the process `pid` onto another object than
    // `from` (a window given the keyboard again tells its focused control once more); null when
    // none comes. Held as long as this is.
    AtspiAccessible* awaitMove(qint64 pid, qsizetype seen, AtspiAccessible* from,
                               int timeoutMs = 10000) const {
        AtspiAccessible* move = nullptr;
        waitUntil(
            [&] {
                const QList<AtspiAccessible*>& moves = m_moves.sources();
                for (; seen < moves.size() && !move; ++seen) {
                    GError* error = nullptr;
                    const bool ours = atspi_accessible_get_process_id(moves[seen], &error) == guint(pid);
                    g_clear_error(&error);
                    if (ours && !sameObject(moves[seen], from))
                        move = moves[seen];
                }
                return move != nullptr;
            },
            timeoutMs);
        return move;
    }

private:
    AccessibleEventSources m_moves{"object:state-changed:focused"};
};

// The text of a format of the catalogue with its placeholders filled in order.
QString filled(QString format, const QStringList& values) {
    for (const QString& v : values)
        format.replace(format.indexOf(QStringLiteral("%@")), 2, v);
    return format;
}

} // namespace

class KeyboardRoads : public VideoEditorProcess {
protected:
    // Opens a 6 s movie of Videos/ in the running application (started in `language`, or as the
    // system says) and waits until the editor has read it; the editor's window.
    QString openMovie(const QString& language = {}) {
        writeDefaults([&](UserDefaults& d) {
            if (!language.isEmpty())
                d.set(AppLanguageManager::overrideKey, QVariantList{language});
        });
        if (!moves.isRegistered())
            return {};
        QDir().mkpath(home.filePath(QStringLiteral("Videos")));
        movie = home.filePath(QStringLiteral("Videos/clip.mp4"));
        if (!makeMovie(movie, {640, 360}, QStringLiteral("0x3050a0"), 6) || !start() || !send(home, movie) ||
            !awaitEditors(1) || !waitLog(QStringLiteral("Video metadata loaded"), 1, 30000))
            return {};
        const QString editor = seen.first();
        return activateAndAwaitFocus(editor) ? editor : QString();
    }
    // Tab until the control named `name` has the keyboard, each Tab waited for until it has moved
    // the keyboard; false when the whole window went by or a Tab moved it nowhere.
    bool tabTo(const QString& name, const QRect& window, int most = 160) {
        return tabToRole(name, ATSPI_ROLE_INVALID, window, most);
    }
    // Every control named with a catalogue text of `language` ("en" or a translation's).
    void expectCatalogueNames(const QString& language);
    bool shows(const QString& name) { return !accessibleExtents(app.processId(), name).isEmpty(); }
    bool described(const QString& name, const QString& description) {
        return accessibleDescriptions(app.processId(), name).contains(description);
    }
    // The whole seconds the current-time label shows ("mm:ss"), or -1 while none shows.
    int shownSeconds() {
        int seconds = -1;
        const auto visit = [&](AtspiAccessible* node) {
            GError* error = nullptr;
            gchar* about = atspi_accessible_get_description(node, &error);
            g_clear_error(&error);
            if (about && QString::fromUtf8(about) == QStringLiteral("Current Time"))
                if (gchar* name = atspi_accessible_get_name(node, &error)) {
                    const QStringList parts = QString::fromUtf8(name).split(u':');
                    if (parts.size() == 2)
                        seconds = parts[0].toInt() * 60 + parts[1].toInt();
                    g_free(name);
                }
            g_free(about);
            g_clear_error(&error);
        };
        forEachApplication(app.processId(), [&](AtspiAccessible* a) { forEachAccessible(a, visit); });
        return seconds;
    }
    // As tabTo, to the control of `role` of that name unless it is ATSPI_ROLE_INVALID (a slider
    // and its field share their row's name).
    bool tabToRole(const QString& name, AtspiRole role, const QRect& window, int most = 160) {
        const FocusableControls controls(app.processId(), window);
        AtspiAccessible* at = controls.focused();
        for (int i = 0; i < most; ++i) {
            if (at && nameOf(at) == name &&
                (role == ATSPI_ROLE_INVALID || atspi_accessible_get_role(at, nullptr) == role))
                return true;
            const qsizetype seen = moves.count();
            key(QStringLiteral("Tab"));
            if (!(at = moves.awaitMove(app.processId(), seen, at)))
                return false;
        }
        return false;
    }
    // What a screen reader hears of the showing slider named `name`: its value and its description.
    struct Heard {
        double value = -1;
        QString said;
        bool operator==(const Heard&) const = default;
    };
    Heard heardSlider(const QString& name) {
        Heard heard;
        forEachApplication(app.processId(), [&](AtspiAccessible* a) {
            forEachAccessible(a, [&](AtspiAccessible* node) {
                if (atspi_accessible_get_role(node, nullptr) != ATSPI_ROLE_SLIDER || nameOf(node) != name ||
                    !hasState(node, ATSPI_STATE_SHOWING))
                    return;
                GError* error = nullptr;
                if (AtspiValue* value = atspi_accessible_get_value_iface(node)) {
                    heard.value = atspi_value_get_current_value(value, &error);
                    g_clear_error(&error);
                    g_object_unref(value);
                }
                if (gchar* about = atspi_accessible_get_description(node, &error)) {
                    heard.said = QString::fromUtf8(about);
                    g_free(about);
                }
                g_clear_error(&error);
            });
        });
        return heard;
    }
    QString movie;
    FocusMoves moves; // listening before the application starts, which then tells its moves
};

// With both columns open and a zoom selected, Tab goes round every control the tree lists as
// focusable, in reading order: the toolbar first, the timeline's rows top to bottom, the bottom
// bar last; each shows the focus ring.
TEST_P(KeyboardRoads, TabReachesEveryControlInReadingOrder) {
    if (qEnvironmentVariableIsEmpty("ZR_TEST_ATSPI"))
        ZR_SKIP_WITHOUT_PEER("needs the private accessibility bus of scripts/test");
    const QString editor = openMovie();
    ASSERT_FALSE(editor.isEmpty()) << logText(home).toStdString();
    key(QStringLiteral("z"));
    key(QStringLiteral("ctrl+b"));
    key(QStringLiteral("ctrl+shift+b"));
    // Both columns slide in; the reading order is taken once they are at rest.
    ASSERT_TRUE(waitLog(QStringLiteral("Video editor column settled"), 2)) << logText(home).toStdString();
    ASSERT_TRUE(waitUntil(
        [&] { return shows(QStringLiteral("Zoom Level")) && shows(QStringLiteral("Padding")); }, 15000))
        << "both columns show";
    const QRect window = geometryOf(editor);
    const qint64 pid = app.processId();
    const FocusableControls controls(pid, window);
    const QList<Control>& focusable = controls.all();
    ASSERT_GT(focusable.size(), 30);

    // Round the window once: until the first control comes again.
    QList<Control> visited;
    AtspiAccessible* at = controls.focused();
    for (int i = 0; i < 2 * focusable.size() + 10; ++i) {
        const qsizetype seen = moves.count();
        key(QStringLiteral("Tab"));
        at = moves.awaitMove(pid, seen, at);
        ASSERT_TRUE(at) << "Tab " << i + 1 << " moved the keyboard nowhere";
        const std::optional<Control> now = controls.listed(at);
        if (!now)
            continue; // a stop the tree did not list as focusable
        if (!visited.isEmpty() && *now == visited.first())
            break;
        visited << *now;
    }
    // Of a group of exclusive buttons (one name for all) Tab stops at the checked one, and the
    // arrows choose within it, as for radio buttons.
    for (const Control& c : focusable)
        EXPECT_TRUE(std::any_of(visited.begin(), visited.end(),
                                [&](const Control& v) {
                                    return v == c || (v.name == c.name && v.role == c.role &&
                                                      (c.role == ATSPI_ROLE_TOGGLE_BUTTON ||
                                                       c.role == ATSPI_ROLE_CHECK_BOX));
                                }))
            << "Tab never reaches " << describe(c);
    // Read from the top: the round begins at the toolbar's first stop, the tree's first control.
    const auto top = std::find(visited.begin(), visited.end(), focusable.first());
    ASSERT_NE(top, visited.end()) << describe(focusable.first());
    std::rotate(visited.begin(), top, visited.end());
    for (const Control& c : visited)
        EXPECT_FALSE(c.name.isEmpty()) << "a control without a name: " << describe(c);

    const auto indexOf = [&](const QString& name) {
        for (qsizetype i = 0; i < visited.size(); ++i)
            if (visited[i].name == name)
                return i;
        return qsizetype(-1);
    };
    const QStringList rows{QStringLiteral("Timeline"), QStringLiteral("Trim Start"),
                           QStringLiteral("Trim End"), QStringLiteral("Zooms"), QStringLiteral("Speed")};
    for (qsizetype i = 1; i < rows.size(); ++i)
        EXPECT_LT(indexOf(rows[i - 1]), indexOf(rows[i]))
            << rows[i - 1].toStdString() << " before " << rows[i].toStdString();
    EXPECT_LT(indexOf(QStringLiteral("Play")), indexOf(QStringLiteral("Timeline")));
    EXPECT_LT(indexOf(QStringLiteral("Speed")), indexOf(QStringLiteral("Convert")));
    // The first stops are the toolbar's, the last the bottom bar's.
    ASSERT_FALSE(visited.isEmpty());
    EXPECT_LT(visited.first().rect.center().y(), window.y() + 60) << describe(visited.first());
    EXPECT_GT(visited.last().rect.center().y(), window.bottom() - 60) << describe(visited.last());
}

// Keys alone: Space plays and pauses, the timeline's arrows step, the handles trim, Z adds a zoom,
// Return on the speed row adds a speed change, the inspector's arrow raises the zoom level, and
// the save sheet's "Save as Copy" writes a shorter copy; Cancel closes the window.
TEST_P(KeyboardRoads, KeysAlonePlayStepTrimAddAndSaveACopy) {
    if (qEnvironmentVariableIsEmpty("ZR_TEST_ATSPI"))
        ZR_SKIP_WITHOUT_PEER("needs the private accessibility bus of scripts/test");
    const QString editor = openMovie();
    ASSERT_FALSE(editor.isEmpty()) << logText(home).toStdString();
    const QRect window = geometryOf(editor);
    ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("Play")); }, 10000));
    // Playing is read from the log: a walk of the tree under load can outlast the clip, which then
    // returns to its start and shows Play again.
    const auto plays = [&] { return int(logText(home).count(QStringLiteral("Video preview playing"))); };
    const auto playsBySpace = [&] {
        const int before = plays();
        key(QStringLiteral("space"));
        return waitUntil([&] { return plays() > before; }, 10000);
    };
    ASSERT_TRUE(playsBySpace()) << "Space plays";
    key(QStringLiteral("space"));
    ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("Play")); }, 10000)) << "Space pauses";

    // Playing took as long as the keys took to arrive, so the paused playhead may be anywhere in the
    // first seconds: Return on Step Forward adds one, each Return on Step Back takes one off.
    ASSERT_TRUE(tabTo(QStringLiteral("Step Forward"), window));
    const int paused = shownSeconds();
    ASSERT_GE(paused, 0) << "the current time shows";
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitUntil([&] { return shownSeconds() == paused + 1; }))
        << "Return presses the focused button, from " << paused << " s";
    ASSERT_TRUE(tabTo(QStringLiteral("Step Back"), window));
    for (int before = shownSeconds(); before != 0; before = shownSeconds()) {
        ASSERT_GT(before, 0) << "the current time shows";
        key(QStringLiteral("Return"));
        ASSERT_TRUE(waitUntil([&] { return shownSeconds() == before - 1; }))
            << "Step Back from " << before << " s";
    }
    ASSERT_TRUE(tabTo(QStringLiteral("Timeline"), window));
    key(QStringLiteral("shift+Right"));
    ASSERT_TRUE(waitUntil([&] { return described(QStringLiteral("00:01"), QStringLiteral("Current Time")); }))
        << "Shift+Right moves the playhead a second";
    ASSERT_TRUE(playsBySpace()) << "Space still plays with the timeline focused";
    key(QStringLiteral("space"));
    ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("Play")); }, 10000));

    ASSERT_TRUE(tabTo(QStringLiteral("Trim Start"), window));
    key(QStringLiteral("shift+Right"));
    ASSERT_TRUE(waitUntil([&] { return described(QStringLiteral("Trim Start"), QStringLiteral("00:01")); }))
        << accessibleDescriptions(app.processId(), QStringLiteral("Trim Start")).join(u',').toStdString();
    ASSERT_TRUE(tabTo(QStringLiteral("Trim End"), window));
    key(QStringLiteral("shift+Left"));
    ASSERT_TRUE(waitUntil([&] { return described(QStringLiteral("Trim End"), QStringLiteral("00:05")); }));

    key(QStringLiteral("z"));
    ASSERT_TRUE(waitLog(QStringLiteral("Adding zoom segment"))) << logText(home).toStdString();
    ASSERT_TRUE(tabTo(QStringLiteral("Speed"), window));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitLog(QStringLiteral("Adding speed segment"))) << logText(home).toStdString();

    key(QStringLiteral("ctrl+shift+b"));
    ASSERT_TRUE(waitLog(QStringLiteral("Video editor column settled"))) << logText(home).toStdString();
    ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("Zoom Level")); }, 10000));
    ASSERT_TRUE(tabTo(QStringLiteral("Zoom Level"), window));
    key(QStringLiteral("Right"));
    ASSERT_TRUE(waitUntil([&] { return shows(QStringLiteral("2.1x")); })) << "the zoom level rises a step";

    key(QStringLiteral("ctrl+s"));
    const QString sheet = awaitVisibleWindow(QStringLiteral("Save Edited Video"), 15000);
    ASSERT_TRUE(activateAndAwaitFocus(sheet));
    ASSERT_TRUE(tabTo(QStringLiteral("Save as Copy"), geometryOf(sheet), 8));
    key(QStringLiteral("space"));
    // The copy's panel offers a name beside the movie: Return takes it.
    const QStringList before = filesUnder(home.path());
    ASSERT_TRUE(activateAndAwaitFocus(awaitVisibleWindow(QStringLiteral("Save Video Copy"))));
    key(QStringLiteral("Return"));
    QString copy;
    ASSERT_TRUE(waitWhileRunning(
        app,
        [&] {
            // The files are read once the export is done, so its hidden partial file is gone; the
            // runtime folder holds the size estimate's samples, which come and go.
            if (!logText(home).contains(QStringLiteral("export completed")))
                return false;
            const QString runtime = home.filePath(QStringLiteral("run")) + u'/';
            for (const QString& f : filesUnder(home.path()))
                if (f.endsWith(QLatin1String(".mp4")) && !before.contains(f) && !f.contains(u'~') &&
                    !QFileInfo(f).fileName().startsWith(u'.') && !f.startsWith(runtime))
                    copy = f;
            return !copy.isEmpty();
        },
        60000))
        << logText(home).toStdString();
    const double seconds = run(QStringLiteral("ffprobe"),
                               {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", copy})
                               .toDouble();
    EXPECT_GT(seconds, 2.0) << copy.toStdString();
    EXPECT_LT(seconds, 3.9) << "trimmed to 4 s and partly at 2x";

    EXPECT_TRUE(QFileInfo(copy).fileName().startsWith(QLatin1String("clip"))) << copy.toStdString();
    // A finished save may offer the upload; Escape declines it.
    QString offer;
    waitUntil([&] { return !(offer = visibleWindows(QStringLiteral("Upload to Cloud")).value(0)).isEmpty(); },
              5000);
    if (!offer.isEmpty()) {
        ASSERT_TRUE(activateAndAwaitFocus(offer));
        key(QStringLiteral("Escape"));
        ASSERT_TRUE(
            waitUntil([] { return visibleWindows(QStringLiteral("Upload to Cloud")).isEmpty(); }, 5000));
    }

    // Back in the editor the keyboard is where it was before the save: on the zoom level.
    ASSERT_TRUE(activateAndAwaitFocus(editor));
    EXPECT_TRUE(waitUntil([&] {
        return accessibleHasFocus(app.processId(), QStringLiteral("Zoom Level"), ATSPI_ROLE_SLIDER);
    })) << "after the copy the keyboard is on no control";

    // Cancel closes the window; the edits are in the copy only, so it asks first.
    ASSERT_TRUE(tabTo(QStringLiteral("Cancel"), window));
    key(QStringLiteral("Return"));
    QString ask;
    waitUntil([&] { return !(ask = visibleWindows(QStringLiteral("Unsaved Changes")).value(0)).isEmpty(); },
              5000);
    if (!ask.isEmpty()) {
        ASSERT_TRUE(activateAndAwaitFocus(ask));
        ASSERT_TRUE(tabTo(QStringLiteral("Don't Save"), geometryOf(ask), 8));
        key(QStringLiteral("space"));
    }
    ASSERT_TRUE(awaitEditors(0)) << logText(home).toStdString();
}

// The speed block's rates from the keyboard: Return on the block opens them in the window's tree,
// the current one focused and checked; Down and Return choose the next, which shows its focus
// ring; Escape closes them and the row has the keyboard again.
TEST_P(KeyboardRoads, TheRatePickerIsHeardAndChosenFromTheKeyboard) {
    if (qEnvironmentVariableIsEmpty("ZR_TEST_ATSPI"))
        ZR_SKIP_WITHOUT_PEER("needs the private accessibility bus of scripts/test");
    const QString editor = openMovie();
    ASSERT_FALSE(editor.isEmpty()) << logText(home).toStdString();
    const QRect window = geometryOf(editor);
    const qint64 pid = app.processId();
    ASSERT_TRUE(tabTo(QStringLiteral("Speed"), window));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitLog(QStringLiteral("Adding speed segment"))) << logText(home).toStdString();
    // The rate a node has: whether it is focused and checked, found by its name in the tree.
    const auto states = [&](const QString& name) {
        std::pair<bool, bool> found{false, false};
        forEachApplication(pid, [&](AtspiAccessible* a) {
            forEachAccessible(a, [&](AtspiAccessible* node) {
                if (nameOf(node) == name && hasState(node, ATSPI_STATE_SHOWING))
                    found = {found.first || hasState(node, ATSPI_STATE_FOCUSED),
                             found.second || hasState(node, ATSPI_STATE_CHECKED)};
            });
        });
        return found;
    };
    const qsizetype seen = moves.count();
    key(QStringLiteral("Return"));
    AtspiAccessible* first = moves.awaitMove(pid, seen, nullptr);
    ASSERT_TRUE(first);
    EXPECT_EQ(nameOf(first), QStringLiteral("2x"));
    for (const char* rate : {"0.25x", "0.5x", "1x", "2x", "4x", "8x"})
        EXPECT_TRUE(waitUntil([&] { return !accessibleExtents(pid, QString::fromLatin1(rate)).isEmpty(); }))
            << rate << " is in the tree";
    EXPECT_EQ(states(QStringLiteral("2x")), std::pair(true, true));
    const QList<QRect> fours = accessibleExtents(pid, QStringLiteral("4x"));
    ASSERT_EQ(fours.size(), 1);
    const QImage unfocused =
        QGuiApplication::primaryScreen()
            ->grabWindow(0, fours[0].x(), fours[0].y(), fours[0].width(), fours[0].height())
            .toImage();
    key(QStringLiteral("Down"));
    ASSERT_TRUE(waitUntil([&] { return states(QStringLiteral("4x")).first; }));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitUntil([&] { return states(QStringLiteral("4x")) == std::pair(true, true); }))
        << "Return chose 4x";
    EXPECT_FALSE(states(QStringLiteral("2x")).second);
    EXPECT_FALSE(accessibleExtents(pid, QStringLiteral("0.25x")).isEmpty()) << "the rates stay open";
    // The ring: the focused rate's edge is drawn anew, its middle is the same as before.
    const QImage focused =
        QGuiApplication::primaryScreen()
            ->grabWindow(0, fours[0].x(), fours[0].y(), fours[0].width(), fours[0].height())
            .toImage();
    ASSERT_EQ(focused.size(), unfocused.size());
    int changedEdge = 0;
    for (int x = 0; x < focused.width(); ++x)
        changedEdge += focused.pixel(x, 0) != unfocused.pixel(x, 0) ||
                       focused.pixel(x, 1) != unfocused.pixel(x, 1) ||
                       focused.pixel(x, 2) != unfocused.pixel(x, 2);
    EXPECT_GT(changedEdge, focused.width() / 2) << "the focus ring shows";
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitUntil([&] { return accessibleExtents(pid, QStringLiteral("0.25x")).isEmpty(); }));
    EXPECT_TRUE(waitUntil([&] { return accessibleHasFocus(pid, QStringLiteral("Speed"), ATSPI_ROLE_LIST); }))
        << "the row has the keyboard again";
}

// Ten presses of the right arrow on the timeline show the movie's frame 10, at 25 and at 60
// frames a second: each press is one of the movie's own frames.
TEST_P(KeyboardRoads, TenArrowPressesShowFrameTen) {
    ASSERT_TRUE(start());
    QDir().mkpath(home.filePath(QStringLiteral("Videos")));
    // Each frame its own flat colour.
    const auto colour = [](int n) { return QColor((n * 37) % 256, (n * 91) % 256, (n * 53) % 256); };
    for (const int rate : {25, 60}) {
        SCOPED_TRACE(rate);
        const QString path = home.filePath(QStringLiteral("Videos/frames-%1.mp4").arg(rate));
        ASSERT_TRUE(
            makeWithFfmpeg({"-v", "error", "-y", "-f", "lavfi", "-i",
                            QStringLiteral("nullsrc=s=320x180:r=%1:d=2,format=rgb24,geq=r='mod(N*37,256)':"
                                           "g='mod(N*91,256)':b='mod(N*53,256)'")
                                .arg(rate),
                            "-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "1", path},
                           60000, QProcess::SeparateChannels)
                .ok);
        const int loaded = int(logText(home).count(QStringLiteral("Video metadata loaded")));
        ASSERT_TRUE(send(home, path));
        ASSERT_TRUE(awaitEditors(1)) << logText(home).toStdString();
        ASSERT_TRUE(waitLog(QStringLiteral("Video metadata loaded"), loaded + 1, 30000));
        const QString editor = seen.first();
        ASSERT_TRUE(activateAndAwaitFocus(editor));
        const QRect player = playerArea(geometryOf(editor));
        ASSERT_TRUE(waitUntil([&] { return showsColour(player, colour(0)); }, 15000)) << "frame 0 shows";
        for (int i = 0; i < 10; ++i)
            key(QStringLiteral("Right"));
        EXPECT_TRUE(waitUntil([&] { return showsColour(player, colour(10)); }, 15000));
        EXPECT_FALSE(showsColour(player, colour(9)));
        EXPECT_FALSE(showsColour(player, colour(11)));
        closeWindow(editor);
        ASSERT_TRUE(awaitEditors(0)) << logText(home).toStdString();
    }
}

// Every control is named with a catalogue text in the user's language, and the rows name their
// blocks: the same tree read in English and in German.
void KeyboardRoads::expectCatalogueNames(const QString& language) {
    const auto text = [&](const char* key) {
        return language == QLatin1String("en") ? englishText(QString::fromLatin1(key))
                                               : expectedText(language, QString::fromLatin1(key));
    };
    const QString editor = openMovie(language == QLatin1String("en") ? QString() : language);
    ASSERT_FALSE(editor.isEmpty()) << logText(home).toStdString();
    key(QStringLiteral("z"));
    ASSERT_TRUE(waitLog(QStringLiteral("Adding zoom segment")));
    key(QStringLiteral("ctrl+b"));
    key(QStringLiteral("ctrl+shift+b"));
    ASSERT_TRUE(waitLog(QStringLiteral("Video editor column settled"), 2)) << logText(home).toStdString();
    const QRect window = geometryOf(editor);
    // Control (by its catalogue key) and the role it is heard as.
    struct Row {
        const char* key;
        AtspiRole role;
    };
    const Row rows[] = {
        {"recording.quor.play", ATSPI_ROLE_PUSH_BUTTON},
        {"video-editor.step-backward", ATSPI_ROLE_PUSH_BUTTON},
        {"video-editor.step-forward", ATSPI_ROLE_PUSH_BUTTON},
        {"video-editor.timeline", ATSPI_ROLE_INVALID},
        {"video-editor.trim-start", ATSPI_ROLE_INVALID},
        {"video-editor.trim-end", ATSPI_ROLE_INVALID},
        {"video-editor.zooms", ATSPI_ROLE_LIST},
        {"video-editor.speeds", ATSPI_ROLE_LIST},
        {"video-editor.zoom-center", ATSPI_ROLE_INVALID},
        {"video-editor.zoom-level", ATSPI_ROLE_SLIDER},
        {"video-editor.delete-zoom", ATSPI_ROLE_PUSH_BUTTON},
        {"annotate.quor.color-red", ATSPI_ROLE_PUSH_BUTTON},
        {"annotate.quor.color-black", ATSPI_ROLE_PUSH_BUTTON},
        {"video-editor.convert", ATSPI_ROLE_PUSH_BUTTON},
        {"common.cancel", ATSPI_ROLE_PUSH_BUTTON},
    };
    for (const Row& row : rows) {
        const QString name = text(row.key);
        ASSERT_FALSE(name.isEmpty()) << row.key;
        EXPECT_TRUE(
            waitUntil([&] { return !accessibleExtents(app.processId(), name, row.role).isEmpty(); }, 10000))
            << row.key << ": " << name.toStdString();
    }
    // The first gradient and the new zoom, named from their formats.
    const QString gradient = filled(text("common.gradient-name"),
                                    {text("annotate.quor.color-pink"), text("annotate.quor.color-orange")});
    EXPECT_FALSE(accessibleExtents(app.processId(), gradient).isEmpty()) << gradient.toStdString();
    const QString zoom = filled(text("video-editor.zoom-block-name"),
                                {QStringLiteral("2x"), QStringLiteral("00:00"), QStringLiteral("00:02")});
    EXPECT_FALSE(accessibleExtents(app.processId(), zoom, ATSPI_ROLE_LIST_ITEM).isEmpty())
        << zoom.toStdString();

    // No control is heard as an identifier or, in German, in English.
    const QRegularExpression identifier(QStringLiteral("^[a-z]+[A-Z][A-Za-z]*$"));
    const QHash<QString, QString> english =
        readTable(QDir(qEnvironmentVariable("ZR_SOURCE_DIR"))
                      .filePath(QStringLiteral("resources/localization/catalogue.tsv")),
                  true);
    const QHash<QString, QString> translated =
        language == QLatin1String("en")
            ? english
            : readTable(
                  QDir(qEnvironmentVariable("ZR_SOURCE_DIR"))
                      .filePath(QStringLiteral("resources/localization/translations/%1.tsv").arg(language)),
                  false);
    QSet<QString> untranslated;
    for (auto it = english.cbegin(); it != english.cend(); ++it)
        if (translated.value(it.key()) != it.value())
            untranslated.insert(it.value());
    const qint64 pid = app.processId();
    // The whole window, read as a screen reader reads it: no name or description is an identifier,
    // a raw word or a lone letter, none is English in German; a slider tells its value and the
    // text shown for it; a label that shows a value is heard as it, described by its caption.
    const QRegularExpression raw(QStringLiteral("^([a-z]+[A-Z][A-Za-z]*|[a-z]+|[A-Za-z])$"));
    const QString estimate = text("common.estimated-size");
    // The zoom's new estimate is worked out first: its placeholder shows until the figure is in.
    EXPECT_TRUE(waitUntil(
        [&] {
            bool figure = false;
            forEachShowing(pid, window, [&](AtspiAccessible* node) {
                gchar* about = atspi_accessible_get_description(node, nullptr);
                figure = figure || (about && QString::fromUtf8(about) == estimate &&
                                    nameOf(node).contains(QRegularExpression(QStringLiteral("[0-9]"))));
                g_free(about);
            });
            return figure;
        },
        60000))
        << "the estimate is worked out";
    int estimateCaptions = 0;
    bool estimateHeard = false;
    forEachShowing(pid, window, [&](AtspiAccessible* node) {
        const Control c = controlOf(node);
        if (c.role == ATSPI_ROLE_APPLICATION)
            return; // named by its executable
        gchar* about = atspi_accessible_get_description(node, nullptr);
        const QString description = QString::fromUtf8(about);
        g_free(about);
        for (const QString& said : {c.name, description}) {
            EXPECT_FALSE(raw.match(said).hasMatch()) << "\"" << said.toStdString() << "\" of " << describe(c);
            if (language != QLatin1String("en")) {
                EXPECT_FALSE(untranslated.contains(said)) << "English in " << language.toStdString() << ": \""
                                                          << said.toStdString() << "\" of " << describe(c);
            }
        }
        estimateCaptions += c.name == estimate;
        if (description == estimate && c.name.contains(QRegularExpression(QStringLiteral("[0-9]"))))
            estimateHeard = true;
        if (c.role == ATSPI_ROLE_SLIDER) {
            AtspiValue* value = atspi_accessible_get_value_iface(node);
            EXPECT_TRUE(value) << "a slider without a value: " << describe(c);
            if (value) {
                const double now = atspi_value_get_current_value(value, nullptr);
                EXPECT_GE(now, atspi_value_get_minimum_value(value, nullptr)) << describe(c);
                EXPECT_LE(now, atspi_value_get_maximum_value(value, nullptr)) << describe(c);
                g_object_unref(value);
            }
        }
    });
    EXPECT_EQ(estimateCaptions, 1) << "the estimate's caption is heard once";
    EXPECT_TRUE(estimateHeard) << "the estimate is heard as a number";
    // The values as they show: the padding in pixels, the zoom level as its factor, the playhead
    // as its time.
    struct Valued {
        const char* key;
        const char* said;
        double value;
    };
    for (const Valued& v : {Valued{"common.padding", "0", 0}, Valued{"common.shadow", "0%", 0},
                            Valued{"video-editor.zoom-level", "2x", 2}}) {
        const Heard h = heardSlider(text(v.key));
        EXPECT_EQ(h.said, QString::fromUtf8(v.said)) << v.key;
        EXPECT_DOUBLE_EQ(h.value, v.value) << v.key;
    }
    bool timelineTimed = false;
    forEachShowing(pid, window, [&](AtspiAccessible* node) {
        if (nameOf(node) != text("video-editor.timeline"))
            return;
        if (AtspiValue* value = atspi_accessible_get_value_iface(node)) {
            timelineTimed = atspi_value_get_maximum_value(value, nullptr) > 5.9;
            g_object_unref(value);
        }
    });
    EXPECT_TRUE(timelineTimed) << "the timeline of the process's first editor tells its time";
    const FocusableControls controls(app.processId(), window);
    for (const Control& c : controls.all()) {
        EXPECT_FALSE(c.name.isEmpty()) << describe(c);
        EXPECT_FALSE(identifier.match(c.name).hasMatch()) << describe(c);
        if (language != QLatin1String("en")) {
            EXPECT_FALSE(untranslated.contains(c.name))
                << "English in " << language.toStdString() << ": " << describe(c);
        }
    }
}

TEST_P(KeyboardRoads, ControlsAreNamedFromTheCatalogueInEnglish) {
    if (qEnvironmentVariableIsEmpty("ZR_TEST_ATSPI"))
        ZR_SKIP_WITHOUT_PEER("needs the private accessibility bus of scripts/test");
    expectCatalogueNames(QStringLiteral("en"));
}

TEST_P(KeyboardRoads, ControlsAreNamedFromTheCatalogueInGerman) {
    if (qEnvironmentVariableIsEmpty("ZR_TEST_ATSPI"))
        ZR_SKIP_WITHOUT_PEER("needs the private accessibility bus of scripts/test");
    expectCatalogueNames(QStringLiteral("de"));
}

// The background sliders and the zoom level from the keyboard alone: every arrow key, with Shift
// or on the keypad too, moves the value one unit its field shows, Page Up and Down ten, at a bound
// nothing; a screen reader hears the value shown, and each press that moved is one Ctrl+Z.
TEST_P(KeyboardRoads, SliderKeysStepOneShownUnitAsHeardAndEachIsOneUndo) {
    if (qEnvironmentVariableIsEmpty("ZR_TEST_ATSPI"))
        ZR_SKIP_WITHOUT_PEER("needs the private accessibility bus of scripts/test");
    const QString editor = openMovie();
    ASSERT_FALSE(editor.isEmpty()) << logText(home).toStdString();
    key(QStringLiteral("ctrl+b"));
    ASSERT_TRUE(waitLog(QStringLiteral("Video editor column settled"))) << logText(home).toStdString();
    const QRect window = geometryOf(editor);
    const qint64 pid = app.processId();
    // The value after each key, as the field shows it and a screen reader hears it.
    struct Press {
        const char* key;
        double value;
    };
    // The field shows the number; a screen reader hears it with its unit.
    const auto drive = [&](const QString& name, const QString& unit, const std::vector<Press>& presses) {
        const auto text = [&](double v) { return QString::number(v); };
        for (const Press& p : presses) {
            SCOPED_TRACE(p.key);
            key(QString::fromLatin1(p.key));
            const Heard expected{p.value, text(p.value) + unit};
            EXPECT_TRUE(waitUntil([&] { return heardSlider(name) == expected; }))
                << name.toStdString() << " is heard as " << heardSlider(name).value << " \""
                << heardSlider(name).said.toStdString() << "\"";
            EXPECT_TRUE(waitUntil([&] {
                return accessibleText(pid, name, ATSPI_ROLE_TEXT) == text(p.value);
            })) << "the field shows "
                << accessibleText(pid, name, ATSPI_ROLE_TEXT).value_or("nothing").toStdString();
        }
    };
    ASSERT_TRUE(tabToRole(QStringLiteral("Padding"), ATSPI_ROLE_SLIDER, window));
    ASSERT_EQ(heardSlider(QStringLiteral("Padding")), (Heard{0, QStringLiteral("0")}));
    // Presses at the bound (Left, Page Down at 0) move nothing and leave no step.
    const std::vector<Press> padding{{"Left", 0},    {"Right", 1},        {"shift+Right", 2}, {"KP_Right", 3},
                                     {"Prior", 13},  {"shift+KP_Up", 14}, {"Next", 4},        {"Down", 3},
                                     {"KP_Left", 2}, {"shift+Left", 1},   {"Left", 0},        {"Next", 0}};
    drive(QStringLiteral("Padding"), {}, padding);
    // Each Ctrl+Z takes back one press that moved, newest first.
    std::vector<double> back; // the value before each press that moved, newest first
    double was = 0;
    for (const Press& p : padding) {
        if (p.value != was)
            back.insert(back.begin(), was);
        was = p.value;
    }
    for (double v : back) {
        key(QStringLiteral("ctrl+z"));
        EXPECT_TRUE(waitUntil([&] { return heardSlider(QStringLiteral("Padding")).value == v; }))
            << "Ctrl+Z brings back " << v << ", heard " << heardSlider(QStringLiteral("Padding")).value;
    }

    ASSERT_TRUE(tabToRole(QStringLiteral("Shadow"), ATSPI_ROLE_SLIDER, window));
    drive(QStringLiteral("Shadow"), QStringLiteral("%"),
          {{"Right", 1}, {"KP_Right", 2}, {"Prior", 12}, {"shift+Left", 11}});

    key(QStringLiteral("z"));
    ASSERT_TRUE(waitLog(QStringLiteral("Adding zoom segment"))) << logText(home).toStdString();
    key(QStringLiteral("ctrl+shift+b"));
    ASSERT_TRUE(waitLog(QStringLiteral("Video editor column settled"), 2)) << logText(home).toStdString();
    ASSERT_TRUE(tabToRole(QStringLiteral("Zoom Level"), ATSPI_ROLE_SLIDER, window));
    for (const Press& p :
         std::vector<Press>{{"Prior", 3}, {"shift+Left", 2.9}, {"KP_Left", 2.8}, {"Next", 1.8}}) {
        SCOPED_TRACE(p.key);
        key(QString::fromLatin1(p.key));
        const QString said = QString::number(p.value) + u'x';
        EXPECT_TRUE(waitUntil([&] {
            const Heard h = heardSlider(QStringLiteral("Zoom Level"));
            return std::abs(h.value - p.value) < 1e-6 && h.said == said;
        })) << "heard "
            << heardSlider(QStringLiteral("Zoom Level")).value;
        EXPECT_TRUE(waitUntil([&] { return shows(said); })) << said.toStdString();
    }
}

// At the window's default size the background column shows its captions whole in every language
// (German's are the longest): nothing of the column reaches past its edges.
TEST_P(KeyboardRoads, TheBackgroundColumnShowsItsCaptionsWholeInEveryLanguage) {
    if (qEnvironmentVariableIsEmpty("ZR_TEST_ATSPI"))
        ZR_SKIP_WITHOUT_PEER("needs the private accessibility bus of scripts/test");
    QDir().mkpath(home.filePath(QStringLiteral("Videos")));
    movie = home.filePath(QStringLiteral("Videos/clip.mp4"));
    ASSERT_TRUE(makeMovie(movie, {640, 360}, QStringLiteral("0x3050a0"), 2));
    const QStringList languages = L10n::shippedLanguages();
    ASSERT_TRUE(languages.contains(QStringLiteral("de")));
    for (const QString& language : languages) {
        SCOPED_TRACE(language.toStdString());
        // The log goes on from one launch to the next: each counts on from the last.
        const QString log = logText(home);
        const int launches = int(log.count(QStringLiteral("App launch sequence started")));
        const int loaded = int(log.count(QStringLiteral("Video metadata loaded")));
        const int settled = int(log.count(QStringLiteral("Video editor column settled")));
        writeDefaults(
            [&](UserDefaults& d) { d.set(AppLanguageManager::overrideKey, QVariantList{language}); });
        // The movie is sent once the launch has run, as a person opens it in a started application.
        ASSERT_TRUE(start() && waitLog(QStringLiteral("App launch sequence started"), launches + 1, 30000));
        ASSERT_TRUE(send(home, movie) && awaitEditors(1) &&
                    waitLog(QStringLiteral("Video metadata loaded"), loaded + 1, 30000))
            << logText(home).toStdString();
        const QString editor = seen.first();
        ASSERT_TRUE(activateAndAwaitFocus(editor));
        key(QStringLiteral("ctrl+b"));
        ASSERT_TRUE(waitLog(QStringLiteral("Video editor column settled"), settled + 1))
            << logText(home).toStdString();
        const QRect window = geometryOf(editor);
        const qint64 pid = app.processId();
        const QString padding = shownText(language, QStringLiteral("common.padding"));
        QRect slider;
        ASSERT_TRUE(waitUntil([&] {
            slider = accessibleExtents(pid, padding, ATSPI_ROLE_SLIDER).value(0);
            return !slider.isEmpty();
        })) << padding.toStdString();
        // The column: 240 wide from the window's left edge.
        const QRect column(window.x(), window.y(), 240, window.height());
        EXPECT_TRUE(column.contains(slider)) << slider.x() << "+" << slider.width();
        for (const char* caption :
             {"common.padding", "common.shadow", "common.corners", "annotate.background-ratio",
              "common.gradients", "common.wallpapers", "common.colors"}) {
            const QString name = shownText(language, QString::fromLatin1(caption));
            SCOPED_TRACE(name.toStdString());
            const QList<QRect> labels = accessibleExtents(pid, name, ATSPI_ROLE_LABEL);
            ASSERT_FALSE(labels.isEmpty());
            for (const QRect& r : labels) {
                EXPECT_GE(r.left(), column.left() + 8) << r.x() << " from " << column.x();
                EXPECT_LE(r.right(), column.right() - 8) << r.right() << " to " << column.right();
            }
        }
        for (const char* row : {"common.padding", "common.shadow", "common.corners"}) {
            const QString name = shownText(language, QString::fromLatin1(row));
            const QRect field = accessibleExtents(pid, name, ATSPI_ROLE_TEXT).value(0);
            EXPECT_TRUE(column.contains(field)) << name.toStdString();
        }
        app.terminate();
        ASSERT_TRUE(app.waitForFinished(10000));
    }
}

INSTANTIATE_TEST_SUITE_P(Compositing, KeyboardRoads, ::testing::Bool(), [](const auto& test) {
    return test.param ? "withCompositor" : "withoutCompositor";
});
