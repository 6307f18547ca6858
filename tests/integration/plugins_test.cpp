// The shell's plug-ins with real web views under a window manager. Each test opens three
// windows on pages of loopback servers: "zundrel_widget" on the allowed origin runs the
// window, app, path and opener commands and the link interception cases; "intruder" (a
// fourth label) on the same origin and "brelun" on another origin are refused everything,
// and their link clicks open nothing. The window move driven by the pointer is run with
// xdotool, and the reveal in the file manager with a stand-in on the test's own bus.
#include "access_table_data.h"
#include "shell/app_handle_state.h"
#include "shell/application_builder.h"
#include "shell/core/access_authority.h"
#include "shell/plugins/plugins.h"
#include "shell/window_registry.h"
#include "web_view_fixture.h"

#include <cstdio>
#include <gdk/gdkx.h>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>
#undef Status // Xlib's macro, which would shadow shell::App::Status

namespace {

using nlohmann::json;
using webview_test::app;

// Both pointers are set in main before the tests start and refer to servers that are locals of
// main. The two servers serve the same kPage, so a page from one differs from a page from the
// other in its origin alone.
const webview_test::PageServer* g_allowed = nullptr; // the allowed origin
const webview_test::PageServer* g_other = nullptr;   // another port: another origin
// Filled by the callback that main gives to the opener plugin and emptied by SetUp, so a test sees
// just the addresses opened since its own windows were set up.
std::vector<std::string> g_opened;                   // what the opener handed to the desktop

// The tests call these functions by name through run_script. settle turns a rejected promise into
// {ok: false, error: text}, so a refusal comes back as data instead of ending the script. The
// click listener sits on window, where a bubbling event arrives last: it notes in `prevented`
// whether the click had already been cancelled, then cancels it itself, so that no case navigates
// the page away. waitFor asks at most 100 times with 50 ms between, which is its five seconds, and
// returns the last value even when that is not the awaited one, leaving the verdict to the C++
// side.
const char* kPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8">
<style>html,body{margin:0;height:100%} #grip{position:fixed;inset:0}</style></head>
<body><div id="grip"></div><script>
function settle(p) { return p.then(function (v) { return {ok: true, value: v}; },
                                   function (e) { return {ok: false, error: String(e)}; }); }
function sleep(ms) { return new Promise(function (r) { setTimeout(r, ms); }); }
// The window manager takes its time: ask again until the answer is the awaited one (or
// five seconds have passed), and give the last answer.
async function waitFor(ask, done) {
  var value;
  for (var i = 0; i < 100; i++) {
    value = await ask();
    if (done(value)) break;
    await sleep(50);
  }
  return value;
}
var role = location.hash.slice(1);
var N = window.__NATIVE__;

// Each case: a link, the event's options, and whether a page handler cancels it first.
var prevented = {};
window.addEventListener('click', function (e) {
  var a = e.composedPath().find(function (n) { return n instanceof HTMLAnchorElement; });
  if (a) { prevented[a.dataset.name] = e.defaultPrevented; e.preventDefault(); }
});
function link(name, href, target, inShadow) {
  var a = document.createElement('a');
  a.href = href; a.dataset.name = name;
  if (target) a.target = target;
  var inner = document.createElement('span');
  inner.textContent = name;
  a.appendChild(inner);
  if (inShadow) {
    var host = document.createElement('div');
    host.attachShadow({mode: 'open'}).appendChild(a);
    document.body.appendChild(host);
  } else {
    document.body.appendChild(a);
  }
  return inner;
}
function clicks(cases) {
  cases.forEach(function (c) {
    var target = link(c[0], c[1], c[2], c[4]);
    if (c[0] === 'cancelled') target.addEventListener('click', function (e) { e.preventDefault(); });
    var init = Object.assign({bubbles: true, cancelable: true, composed: true, button: 0}, c[3]);
    target.dispatchEvent(new MouseEvent('click', init));
  });
  return prevented;
}
var allCases = [
  ['blank-https', 'https://example.org/blank', '_blank', {}],
  ['ctrl-https', 'https://example.org/ctrl', '', {ctrlKey: true}],
  ['shift-mailto', 'mailto:someone@example.org', '', {shiftKey: true}],
  ['shadow-tel', 'tel:+33123456789', '_blank', {}, true],
  ['middle', 'https://example.org/middle', '_blank', {button: 1}],
  ['alt', 'https://example.org/alt', '_blank', {altKey: true}],
  ['meta', 'https://example.org/meta', '_blank', {metaKey: true}],
  ['ftp', 'ftp://example.org/file', '_blank', {}],
  ['plain', 'https://example.org/plain', '', {}],
  ['cancelled', 'https://example.org/cancelled', '_blank', {}]
];

function current() { return N.window.current(); }
async function appQueries() {
  return {name: await settle(N.app.getName()), version: await settle(N.app.getVersion()),
          identifier: await settle(N.app.getIdentifier()),
          bundleType: await settle(N.app.getBundleType())};
}
async function windowQueries() {
  return {title: await settle(current().title()), labels: await settle(N.window.getAllLabels()),
          otherWindowTitle: await settle(N.window.getByLabel('brelun').title()),
          missingWindow: await settle(N.window.getByLabel('nowhere').title())};
}
async function refusedKeys() {
  var r = {};
  r.menu = await settle(N.menu.append({}));
  r.tray = await settle(N.commands.invoke('plugin:tray|new', {}));
  r.create = await settle(N.commands.invoke('plugin:window|create', {}));
  r.setTitle = await settle(N.commands.invoke('plugin:window|set_title', {title: 'x'}));
  r.shortcut = await settle(N.globalShortcut.register('Ctrl+K', function () {}));
  r.openPath = await settle(N.opener.openPath('/tmp'));
  r.badArgs = await settle(N.commands.invoke('plugin:window|set_resizable', {value: 'no'}));
  r.caseKey = await settle(N.commands.invoke('plugin:Window|title', {}));
  return r;
}
async function openUrls() {
  var r = {};
  r.fileUrl = await settle(N.opener.openUrl('file:///etc/passwd'));
  r.withProgram = await settle(N.opener.openUrl('https://example.org/program', 'firefox'));
  r.httpsUrl = await settle(N.opener.openUrl('https://example.org/direct'));
  return r;
}
async function revealWithoutFileManager() {
  var r = {};
  r.revealFallback = await settle(N.opener.revealItemInDir('/etc/passwd'));
  r.revealMissing = await settle(N.opener.revealItemInDir('/no/such/item'));
  r.revealRelative = await settle(N.opener.revealItemInDir('etc/passwd'));
  return r;
}
async function reveal() { return settle(N.opener.revealItemInDir('/etc/passwd')); }
// Each part of the API: the same frozen object at every read, kept when the page assigns
// it. A part is made at its first read, here after the page has replaced built-ins.
function apiParts() {
  var upper = String.prototype.toUpperCase, forEach = Array.prototype.forEach;
  String.prototype.toUpperCase = function () { return '?'; };
  Array.prototype.forEach = function () {};
  var r = {};
  try { r.tray = Object.keys(N.tray).sort().join(' '); } finally {
    String.prototype.toUpperCase = upper;
    Array.prototype.forEach = forEach;
  }
  r.keys = Object.keys(N).join(' ');
  r.sameAndFrozen = Object.keys(N).filter(function (k) { return N[k] !== N[k] || !Object.isFrozen(N[k]); });
  r.sameCurrent = N.window.current() === N.window.current();
  var before = N.window;
  try { (function () { 'use strict'; N.window = {}; })(); r.assign = 'no error'; } catch (e) { r.assign = e.name; }
  r.kept = N.window === before;
  return r;
}
async function paths() {
  return {join: await settle(N.path.join('/a', 'b', '../c')),
          ext: await settle(N.path.extname('/a/b.tar.gz')),
          noExt: await settle(N.path.extname('/a/.hidden')),
          appConfig: await settle(N.path.appConfigDir())};
}
async function place() {
  var w = current();
  await w.setPosition(new N.window.LogicalPosition(200, 150));
  return waitFor(w.outerPosition, function (p) { return p.x === 200 && p.y === 150; });
}
async function position() {
  var w = current();
  var r = {outer: await settle(place())};
  r.inner = await settle(w.innerPosition());
  r.scale = await settle(w.scaleFactor());
  return r;
}
// Made non-resizable after the shell resized it: the window keeps its size.
async function freeze() {
  var w = N.window.current();
  var r = {before: await waitFor(w.innerSize, function (s) { return s.width === 420 && s.height === 260; })};
  await w.setResizable(false);
  await sleep(500);
  r.after = await w.innerSize();
  r.resizable = await w.isResizable();
  return r;
}
// The next press on the page starts a window move; window.dragStarted gives its answer.
function arm() {
  window.dragStarted = new Promise(function (resolve) {
    document.getElementById('grip').addEventListener('pointerdown', function () {
      settle(current().startDragging()).then(resolve);
    }, {once: true});
  });
}
// Where the window is once the move has ended at (300, 250), or after five seconds.
async function where() {
  return waitFor(current().outerPosition, function (p) { return p.x === 300 && p.y === 250; });
}
async function refused() {
  var r = {};
  r.name = await settle(N.commands.invoke('plugin:app|name', {}));
  r.title = await settle(N.commands.invoke('plugin:window|title', {}));
  r.open = await settle(N.commands.invoke('plugin:opener|open_url', {url: 'https://example.org/refused'}));
  r.prevented = clicks([['blank-https', 'https://example.org/' + role, '_blank', {}]]);
  return r;
}
</script></body></html>)";
// The C++ twin of what settle gives for a fulfilled promise. A command that succeeds without a
// result is expected as ok(nullptr).
json ok(json value) {
    return {{"ok", true}, {"value", std::move(value)}};
}
// The twin of settle's answer for a rejection. The text is compared whole, so changing the wording
// of an error in the shell breaks these tests.
json error(std::string text) {
    return {{"ok", false}, {"error", std::move(text)}};
}
json physical(int x, int y) {
    return ok({{"type", "Physical"}, {"x", x}, {"y", y}});
}

// A multiset because the order of opening is left free while repetition counts: a link opened
// twice makes the comparison fail.
std::multiset<std::string> opened() {
    return {g_opened.begin(), g_opened.end()};
}

// Gives each test three newly opened windows, so a page's script state (window.dragStarted,
// `prevented`, API parts already made) does not carry over from one test to the next.
class Plugins : public webview_test::WebViewTest {
protected:
    // The list of opened addresses outlives the tests, so it is emptied before any page can add to
    // it. The part of the URL after # becomes `role` in the page. A failed ASSERT here keeps the
    // test body from running, so the bodies may rely on all three windows being there.
    void SetUp() override {
        g_opened.clear();
        struct Win {
            const char* label;
            // Owned text, unlike the other two members, because it is put together at run time
            // from the server's origin.
            std::string url;
            const char* title;
        };
        for (const Win& w :
             {Win{"zundrel_widget", g_allowed->origin() + "page.html#widget", "widget title"},
              Win{"intruder", g_allowed->origin() + "page.html#intruder", "intruder"},
              Win{"brelun", g_other->origin() + "page.html#foreign", "desk title"}}) {
            shell::WindowOptions options;
            options.label = w.label;
            options.url = w.url;
            options.title = w.title;
            options.width = 300;
            options.height = 200;
            ASSERT_TRUE(open_window(options));
        }
    }

    // The body may use await, as the tests do. A script that gives no answer becomes a null json,
    // which does not equal any ok(...) or error(...) object.
    json widget(const char* body) { return run_script("zundrel_widget", body).value_or(json()); }

    // A resize that GTK did not ask for (as the window manager's, when the user drags an
    // edge): GTK 3 keeps no record of it as the window's wanted size.
    bool resize_from_outside(const char* label, int width, int height) {
        // Used without a null check: the label must be that of a window that SetUp opened.
        shell::ShellWindow* window = shell::find_window(app().state(), label);
        // The GDK window exists once the widget is realized, and the XID exists under the X11
        // backend only. xdotool takes the id as a decimal number.
        const std::string xid = std::to_string(
            gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(window->window))));
        // A true result says that xdotool did its work, not that the window already has the new
        // size. The page must wait for that, as freeze() does.
        return run_program(
            {"xdotool", "windowsize", xid, std::to_string(width), std::to_string(height)});
    }

    // Tries one command each of the app, window and opener plug-ins, then clicks a link that would
    // be opened if it were in the widget's page.
    void expect_refused(const char* label) {
        const json r = run_script(label, "return await refused();").value_or(json());
        EXPECT_EQ(r["name"], error("Command plugin:app|name not allowed by ACL"));
        EXPECT_EQ(r["title"], error("Command plugin:window|title not allowed by ACL"));
        EXPECT_EQ(r["open"], error("Command plugin:opener|open_url not allowed by ACL"));
        // Interception and permission are separate steps: the click is cancelled in the page
        // first, and the opening that would follow is what gets refused.
        EXPECT_EQ(r["prevented"], json({{"blank-https", true}}))
            << "the link click is still cancelled";
        // GoogleTest evaluates the streamed message on failure alone, so g_opened[0] is read just
        // when there is a first element.
        EXPECT_TRUE(g_opened.empty()) << "a refused page's link was opened: " << g_opened[0];
    }
};

// The expected values are those main puts into the AppContext; SemVer{2, 3, 4} comes back as the
// text 2.3.4.
TEST_F(Plugins, AppQueriesAnswerTheContextsNameVersionAndIdentifier) {
    const json r = widget("return await appQueries();");
    EXPECT_EQ(r["name"], ok("Probe"));
    EXPECT_EQ(r["version"], ok("2.3.4"));
    EXPECT_EQ(r["identifier"], ok("net.example.probe"));
    EXPECT_EQ(r["bundleType"], ok(nullptr)) << "no bundle type";
}

TEST_F(Plugins, WindowQueriesByLabel) {
    const json r = widget("return await windowQueries();");
    EXPECT_EQ(r["title"], ok("widget title")) << "title of the page's own window";
    // The && matters: a refusal has no "value" member, and reading a missing key of a const json
    // is undefined. The order in which the windows are listed is left open.
    EXPECT_TRUE(r["labels"]["ok"] == true && r["labels"]["value"].size() == 3)
        << "get_all_windows lists the three labels: " << r["labels"].dump();
    // The right to ask belongs to the calling page, not to the window asked about: brelun's own
    // page may not read its title, yet this page may.
    EXPECT_EQ(r["otherWindowTitle"], ok("desk title")) << "a window named by label";
    EXPECT_EQ(r["missingWindow"], error("window not found")) << "a label no window has";
}

// There are two different answers: the menu and tray keys are reported as not available, while the
// other refused keys get the access message with the full key in it.
TEST_F(Plugins, KeysOutsideTheAccessTableAreRefusedOrNotAvailable) {
    const json r = widget("return await refusedKeys();");
    EXPECT_EQ(r["menu"], error("plugin:menu|append is not available"));
    EXPECT_EQ(r["tray"], error("plugin:tray|new is not available"));
    EXPECT_EQ(r["create"], error("Command plugin:window|create not allowed by ACL"));
    EXPECT_EQ(r["setTitle"], error("Command plugin:window|set_title not allowed by ACL"));
    // The global shortcut plug-in is registered in main, so this shows that having the plug-in
    // does not by itself let a page call it.
    EXPECT_EQ(r["shortcut"], error("Command plugin:global-shortcut|register not allowed by ACL"));
    EXPECT_EQ(r["openPath"], error("Command plugin:opener|open_path not allowed by ACL"));
    // The same command in lower case is answered to this very page in WindowQueriesByLabel, so the
    // capital letter alone makes the difference.
    EXPECT_EQ(r["caseKey"], error("Command plugin:Window|title not allowed by ACL"))
        << "keys are case-sensitive";
    // This window may call set_resizable, so the call gets past the access check and fails when
    // its argument is read: `value` is the string 'no' instead of a boolean. Just the start of the
    // message is compared.
    EXPECT_TRUE(r["badArgs"]["error"].get<std::string>().starts_with(
        "invalid args `value` for command `set_resizable`: invalid type: "))
        << "a setter's argument of the wrong type: " << r["badArgs"].dump();
}

TEST_F(Plugins, TheOpenerOpensOnlyItsScope) {
    const json r = widget("return await openUrls();");
    EXPECT_EQ(r["fileUrl"], error("Not allowed to open url file:///etc/passwd"))
        << "file: is outside the opener scope";
    // An https address without a program is accepted below, so it is the second argument,
    // 'firefox', that causes this refusal.
    EXPECT_EQ(r["withProgram"], error("Not allowed to open url https://example.org/program"))
        << "a named program is refused";
    EXPECT_EQ(r["httpsUrl"], ok(nullptr)) << "https is opened";
    // One address out of three calls: the two refused ones must not reach the callback at all.
    EXPECT_EQ(opened(), std::multiset<std::string>{"https://example.org/direct"});
}

// Before any file manager is on the test's bus.
TEST_F(Plugins, RevealWithoutAFileManagerOpensTheFolderOfAnExistingAbsolutePath) {
    const json r = widget("return await revealWithoutFileManager();");
    EXPECT_EQ(r["revealFallback"], ok(nullptr)) << "reveal without a file manager opens the folder";
    EXPECT_EQ(r["revealMissing"], error("the path `/no/such/item` does not exist"));
    // A relative path gets the same error as a missing one, with the path quoted as the page gave
    // it.
    EXPECT_EQ(r["revealRelative"], error("the path `etc/passwd` does not exist"));
    // The fallback hands over the parent folder, as a plain path: /etc/passwd gives /etc. The two
    // failed calls add nothing.
    EXPECT_EQ(opened(), std::multiset<std::string>{"/etc"});
}

// A file manager on the session bus, in this process: records ShowItems.
class FileManagerStandIn {
public:
    // Returns before the name is owned: the callbacks come later through the main loop, so a user
    // must wait until state() leaves `waiting`. They receive `this` as a plain pointer, so the
    // object must stay at its address for as long as it holds the name.
    FileManagerStandIn() {
        m_owner = g_bus_own_name(
            G_BUS_TYPE_SESSION, "org.freedesktop.FileManager1", G_BUS_NAME_OWNER_FLAGS_NONE,
            [](GDBusConnection* bus, const char*, gpointer data) {
                auto* self = static_cast<FileManagerStandIn*>(data);
                self->m_bus = bus;
                // GDBus calls this handler before it requests the name, so the object is already
                // there when the first caller finds the name owned.
                self->m_object = g_dbus_connection_register_object(
                    bus, "/org/freedesktop/FileManager1", info()->interfaces[0], &kVtable, self,
                    nullptr, nullptr);
            },
            [](GDBusConnection*, const char*, gpointer data) {
                static_cast<FileManagerStandIn*>(data)->m_state = State::owned;
            },
            [](GDBusConnection*, const char*, gpointer data) {
                // GDBus reports a lost name also when it could not get the name, or a bus
                // connection, in the first place. Every outcome therefore ends the wait.
                static_cast<FileManagerStandIn*>(data)->m_state = State::lost;
            },
            this, nullptr);
    }
    ~FileManagerStandIn() {
        // m_object is still 0 if the bus was never reached or the registration failed. The object
        // goes before the name is given up, while the name's ownership still keeps the connection
        // alive.
        if (m_object) g_dbus_connection_unregister_object(m_bus, m_object);
        g_bus_unown_name(m_owner);
    }
    // `waiting` means that no answer has come yet. Keeping `lost` apart from it lets the test stop
    // at once with a clear message instead of running into the timeout.
    enum class State { waiting, owned, lost };
    [[nodiscard]] State state() const { return m_state; }
    [[nodiscard]] const json& shown_items() const { return m_shown; }

private:
    // Parsed at the first use and kept for the life of the process. The signature, an array of
    // strings and one string, must agree with the format that on_call unpacks.
    static GDBusNodeInfo* info() {
        static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
            "<node><interface name='org.freedesktop.FileManager1'>"
            "<method name='ShowItems'><arg type='as' direction='in'/>"
            "<arg type='s' direction='in'/></method></interface></node>",
            nullptr);
        return node;
    }
    static void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<FileManagerStandIn*>(data);
        if (std::string(method) == "ShowItems") {
            GVariantIter* uris = nullptr;
            const char* startup = nullptr;
            // "as" allocates an iterator that has to be freed below, whereas "&s" lends a pointer
            // into `parameters`.
            g_variant_get(parameters, "(as&s)", &uris, &startup);
            const char* uri = nullptr;
            // Each URI is borrowed from the message too, and push_back copies it into the json, so
            // m_shown stays valid after the call.
            while (g_variant_iter_next(uris, "&s", &uri))
                self->m_shown.push_back(uri);
            g_variant_iter_free(uris);
        }
        // Each invocation must be finished, or the caller would wait for its reply until a
        // timeout. A null value stands for the empty tuple, which fits a method declared without
        // output arguments.
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }
    // The property handlers are null because the interface declares no properties.
    static constexpr GDBusInterfaceVTable kVtable = {on_call, nullptr, nullptr, {}};

    guint m_owner = 0;
    // Borrowed from the name's ownership and not referenced here, so it must not be used after
    // g_bus_unown_name.
    GDBusConnection* m_bus = nullptr;
    guint m_object = 0;
    State m_state = State::waiting;
    // Starts as an empty array rather than null, so that it compares equal to [] when nothing has
    // been shown.
    json m_shown = json::array();
};

TEST_F(Plugins, RevealAsksTheFileManagerToShowTheItem) {
    FileManagerStandIn file_manager;
    ASSERT_TRUE(
        wait_until([&] { return file_manager.state() != FileManagerStandIn::State::waiting; },
                   "the file manager stand-in to own its name"));
    // The wait also ends when the name is lost, so this check is needed before the reveal;
    // otherwise the call could go to another owner of the name or take the folder fallback.
    ASSERT_EQ(file_manager.state(), FileManagerStandIn::State::owned)
        << "the file manager stand-in could not own its name";
    EXPECT_EQ(widget("return await reveal();"), ok(nullptr));
    // The page passes a plain path and the file manager receives it as a file URI.
    EXPECT_EQ(file_manager.shown_items(), json::array({"file:///etc/passwd"}));
    // The counterpart of the fallback test: once the file manager has answered, the opener must
    // not be used as well.
    EXPECT_TRUE(g_opened.empty()) << "the folder was opened too: " << g_opened[0];
}

// Needs a page on which N.tray has not been read yet, because a part is made at its first read.
// The window newly opened by SetUp provides that.
TEST_F(Plugins, ThePartsOfThePageApiAreMadeOnceAndCannotBeReplaced) {
    const json r = widget("return apiParts();");
    // apiParts reads the tray part while toUpperCase returns '?' and forEach does nothing. An API
    // that used the page's versions would give wrong names or lose methods. The names are sorted
    // before they are joined.
    EXPECT_EQ(r["tray"], "getById new removeById setIcon setIconAsTemplate setMenu "
                         "setShowMenuOnLeftClick setTempDirPath setTitle setTooltip setVisible")
        << "the methods' names do not depend on the page's built-ins";
    // Unlike the tray's names, these are not sorted, so the order in which the parts are defined
    // is checked too.
    EXPECT_EQ(
        r["keys"],
        "commands events window app path image menu resources tray webview globalShortcut opener");
    // The page returns the names of the parts that fail either condition, so a failure shows which
    // ones they are.
    EXPECT_EQ(r["sameAndFrozen"], json::array()) << "parts made anew or not frozen";
    EXPECT_EQ(r["sameCurrent"], true);
    // The assignment is made in strict mode, where writing to a read-only property throws; in
    // sloppy mode it would be ignored silently.
    EXPECT_EQ(r["assign"], "TypeError");
    EXPECT_EQ(r["kept"], true);
}

TEST_F(Plugins, PathJoinExtnameAndTheAppsConfigFolder) {
    const json r = widget("return await paths();");
    // '/a', 'b' and '../c' join to /a/b/../c, and the .. then removes b.
    EXPECT_EQ(r["join"], ok("/a/c"));
    // The last suffix alone counts and comes without its dot: b.tar.gz gives gz, not tar.gz.
    EXPECT_EQ(r["ext"], ok("gz"));
    EXPECT_EQ(r["noExt"]["ok"], false) << "a hidden file has no extension";
    // The expected folder is computed from GLib's own answer, so the test does not depend on the
    // home folder it runs under.
    EXPECT_EQ(r["appConfig"], ok(std::string(g_get_user_config_dir()) + "/net.example.probe"))
        << "the app's config folder is named after its identifier";
}

TEST_F(Plugins, SetPositionPlacesTheFrameAndThePositionsReadItBack) {
    // place() asks until the window manager has moved the window, and the inner position is read
    // after that, so both answers belong to the same placement.
    const json r = widget("return await position();");
    // openbox frames a window with 1 pixel left and 20 on top.
    EXPECT_EQ(r["outer"], physical(200, 150))
        << "set_position places the frame, outer_position reads it back";
    // From the frame's corner at (200, 150), 1 to the right and 20 down gives (201, 170). One more
    // pixel of height is accepted as well.
    EXPECT_TRUE(r["inner"] == physical(201, 170) || r["inner"] == physical(201, 171))
        << "inner_position is inside the frame: " << r["inner"].dump();
    // At scale 1 logical and physical pixels coincide, which is why setting LogicalPosition(200,
    // 150) can be compared with a physical (200, 150).
    EXPECT_EQ(r["scale"], ok(1)) << "scale factor";
}

TEST_F(Plugins, LinkInterceptionCancelsAndOpensExactlyItsCases) {
    const json prevented = widget("return clicks(allCases);");
    // Five cases are cancelled but four addresses are opened. 'cancelled' is true because of the
    // page's own handler, and interception must leave such a click alone. 'ftp' asks for a new
    // window but its scheme is not handled, and 'plain' is an ordinary click without a target.
    const json expected = {{"blank-https", true}, {"ctrl-https", true}, {"shift-mailto", true},
                           {"shadow-tel", true},  {"middle", false},    {"alt", false},
                           {"meta", false},       {"ftp", false},       {"plain", false},
                           {"cancelled", true}};
    EXPECT_EQ(prevented, expected);
    // The addresses arrive after clicks() has returned, so they are waited for. The whole set is
    // compared afterwards, which also catches a wrong address among those that have arrived.
    ASSERT_TRUE(wait_until([] { return g_opened.size() >= 4; }, "the links to be opened"));
    const std::multiset<std::string> expected_opened = {
        "https://example.org/blank", "https://example.org/ctrl", "mailto:someone@example.org",
        "tel:+33123456789"};
    EXPECT_EQ(opened(), expected_opened);
}

// The intruder's page comes from the same server as the widget's, whose name and title queries are
// answered, so the refusal here turns on the window's label.
TEST_F(Plugins, AFourthLabelOnTheAllowedOriginIsRefusedEverything) {
    expect_refused("intruder");
}

TEST_F(Plugins, AnotherOriginIsRefusedEverything) {
    expect_refused("brelun");
}

TEST_F(Plugins, SetResizableFalseKeepsTheCurrentSize) {
    // The window was opened at 300 by 200. GTK 3 sizes a non-resizable window by its own wanted
    // size, so unless the shell takes the current size into account, the window would jump away
    // from 420 by 260.
    ASSERT_TRUE(resize_from_outside("zundrel_widget", 420, 260));
    const json frozen = widget("return await freeze();");
    EXPECT_EQ(frozen["before"], json({{"type", "Physical"}, {"width", 420}, {"height", 260}}));
    // freeze() waits 500 ms between the change and this reading, so that a delayed resize has time
    // to show.
    EXPECT_EQ(frozen["after"], frozen["before"]);
    EXPECT_EQ(frozen["resizable"], false);
}

// The frame is at (200, 150) and the press at (351, 271), near the middle of the page. The pointer
// then goes to (401, 321) and (451, 371), which is 100 further on each axis, so a window that
// follows it ends at (300, 250).
TEST_F(Plugins, StartDraggingMovesTheWindowWithThePointerWhileTheButtonIsHeld) {
    EXPECT_EQ(widget("return await settle(current().startDragging());")["ok"], false)
        << "no window move starts without the primary button held";
    ASSERT_EQ(widget("return await settle(place());"), physical(200, 150));
    // The listener must be in place before the press. arm() leaves its promise in
    // window.dragStarted instead of awaiting it, because this script has to end before xdotool can
    // press the button.
    widget("arm();");
    // Press on the page; once the page has started the move, go by (100, 100) and release.
    ASSERT_TRUE(run_program({"xdotool", "mousemove", "--sync", "351", "271", "mousedown", "1"}));
    // Waiting for this answer before moving the pointer matters: motion that comes before the move
    // has begun would not carry the window along.
    EXPECT_EQ(widget("return await window.dragStarted;"), ok(nullptr))
        << "start_dragging with the button held";
    // The pauses give the window manager time to follow each step before the button is released,
    // which ends the move.
    ASSERT_TRUE(
        run_program({"xdotool", "sleep", "0.2", "mousemove", "--sync", "401", "321", "sleep", "0.2",
                     "mousemove", "--sync", "451", "371", "sleep", "0.3", "mouseup", "1"}));
    const json moved = widget("return await where();");
    EXPECT_TRUE(moved["x"] == 300 && moved["y"] == 250)
        << "the window followed the pointer: " << moved.dump();
}

} // namespace

int main(int argc, char** argv) {
    // The servers and the two pointers to them stay valid throughout the tests, since
    // run_all_tests returns before these locals are destroyed.
    webview_test::PageServer allowed(kPage), other(kPage);
    g_allowed = &allowed;
    g_other = &other;

    // The generated grants, with the remote origin on this test's own server.
    static const std::string remote_pattern = allowed.origin() + "*";
    // A copy, so that the generated table stays as it is. It is static, like the pattern, to
    // outlive whatever refers to it while the tests run.
    static std::vector<shell::access::GrantShape> shapes(generated::access_table.shapes.begin(),
                                                         generated::access_table.shapes.end());
    for (auto& shape : shapes)
        if (shape.origin == shell::access::OriginKind::remote) shape.url_pattern = remote_pattern;
    // Everything in the table other than the shapes is kept as generated, so the tests exercise
    // the real grants.
    shell::access::AccessTable table = generated::access_table;
    table.shapes = shapes;
    auto authority = shell::make_access_authority(table);
    // A table that cannot be turned into an authority ends the process with status 1 before any
    // window is opened.
    if (!authority) {
        std::fprintf(stderr, "access: %s\n", authority.error().c_str());
        return 1;
    }

    shell::AppContext context;
    context.access = std::move(*authority);
    // Also the name of the application's config folder, which the path test expects.
    context.record.identifier = "net.example.probe";
    context.package.name = "Probe";
    context.package.version = shell::SemVer{2, 3, 4, "", ""};
    context.api_scripts = shell::page_api_scripts();

    shell::Builder builder;
    for (auto& plugin : shell::core_plugins())
        builder.plugin(std::move(plugin));
    builder.plugin(shell::global_shortcut_plugin());
    // Takes the desktop's place: the address is copied from the view into g_opened, and the
    // default-constructed expected reports success, so nothing is really launched.
    builder.plugin(shell::opener_plugin(shell::LinkInterception::on, [](std::string_view address) {
        g_opened.emplace_back(address);
        return std::expected<void, std::string>();
    }));
    builder.invoke_handler([](shell::Invocation&) { return false; });
    return webview_test::run_all_tests(argc, argv, std::move(builder), std::move(context));
}
