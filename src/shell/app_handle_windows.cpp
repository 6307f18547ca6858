// The shell's windows: creation with one web view each, lookup by label, and the
// window operations of shell::App.
#include "common/guarded.h"
#include "shell/app_handle.h"
#include "shell/app_handle_state.h"
#include "shell/application_builder.h"
#include "shell/bridge.h"
#include "shell/startup_marks.h"
#include "shell/window_registry.h"

#include <algorithm>
#include <gtk/gtk.h>
#include <utility>
#include <webkit2/webkit2.h>

namespace shell {
namespace {

std::unexpected<std::string> not_found() {
    return std::unexpected(std::string(kWindowNotFoundText));
}

gboolean close_requested(gpointer data) {
    auto* window = static_cast<ShellWindow*>(data);
    if (window->on_close_requested) {
        auto handler = window->on_close_requested; // the handler may close the window
        handler();
        return TRUE;
    }
    return FALSE; // let GTK destroy it
}

struct DestroyContext {
    AppState* state;
    std::string label;
};

void forget_window(gpointer data) {
    auto* ctx = static_cast<DestroyContext*>(data);
    if (ShellWindow* window = find_window(*ctx->state, ctx->label)) {
        if (window->fix_source) g_source_remove(window->fix_source);
        if (window->placement_timeout) g_source_remove(window->placement_timeout);
    }
    ctx->state->events.remove_window(ctx->label);
    ctx->state->windows.erase(ctx->label);
}

void free_destroy_context(gpointer data, GClosure*) {
    delete static_cast<DestroyContext*>(data);
}

void load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* state = static_cast<AppState*>(data);
    const std::string label = label_of_view(*state, view);
    if (event == WEBKIT_LOAD_COMMITTED) {
        // A new document: the listeners of the old one are gone.
        state->events.remove_window(label);
        startup_mark("page-committed");
    } else if (event == WEBKIT_LOAD_FINISHED) {
        startup_mark("page-finished");
        ShellWindow* window = find_window(*state, label);
        if (!window) return;
        auto handlers = window->on_page_loaded; // a handler may add another
        for (auto& handler : handlers)
            handler();
    }
}

// Microphone capture is granted to the application's own pages (the widget records voice
// messages) and to nothing else: a remote page gets no device without the user's say.
gboolean decide_permission(WebKitWebView* view, WebKitPermissionRequest* request) {
    if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request))
        return FALSE; // the engine's default: deny
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    const char* uri = webkit_web_view_get_uri(view);
    const bool local = uri && std::string_view(uri).starts_with(std::string(kLocalScheme) + "://");
    if (local && webkit_user_media_permission_is_for_audio_device(media) &&
        !webkit_user_media_permission_is_for_video_device(media))
        webkit_permission_request_allow(request);
    else
        webkit_permission_request_deny(request);
    return TRUE;
}

void place(GtkWindow* window, const WindowOptions& options) {
    switch (options.placement.kind) {
    case Placement::Kind::centred:
        gtk_window_set_position(window, GTK_WIN_POS_CENTER);
        break;
    case Placement::Kind::at:
        gtk_window_move(window, options.placement.x, options.placement.y);
        break;
    case Placement::Kind::bottom_left_of_work_area: {
        GdkDisplay* display = gdk_display_get_default();
        GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
        if (!monitor && display) monitor = gdk_display_get_monitor(display, 0);
        if (!monitor) break;
        GdkRectangle area;
        gdk_monitor_get_workarea(monitor, &area);
        gtk_window_move(window, area.x + options.placement.margin,
                        area.y + area.height - options.height - options.placement.margin);
        break;
    }
    }
}

void make_transparent(GtkWindow* window, WebKitWebView* view) {
    GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen))
        gtk_widget_set_visual(GTK_WIDGET(window), visual);
    gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
    GdkRGBA clear = {0, 0, 0, 0};
    webkit_web_view_set_background_color(view, &clear);
}

} // namespace

namespace {

void fix_if_settled(ShellWindow& window) {
    if (window.pending_size || !window.fix_when_resized) return;
    window.fix_when_resized = false;
    gtk_window_set_resizable(window.window, FALSE);
}

void fix_after_resize(gpointer data) {
    auto* window = static_cast<ShellWindow*>(data);
    window->fix_source = 0;
    fix_if_settled(*window);
}

gboolean fix_when_idle(gpointer data) {
    common::guarded("fixing a resized window", [data] { fix_after_resize(data); });
    return G_SOURCE_REMOVE;
}

enum class Fixing { now, after_this_event };

// The resize on its way has landed, or will not come: a window freed for it is fixed again.
// Inside a configure event that waits until GTK has taken the event in: a change of its
// size hints before then can leave GTK waiting for an answer that never comes.
void end_resize_wait(ShellWindow& window, Fixing fixing) {
    window.pending_size.reset();
    window.resizes_on_their_way = 0;
    if (fixing == Fixing::now)
        fix_if_settled(window);
    else if (window.fix_when_resized && window.fix_source == 0)
        window.fix_source = g_idle_add(fix_when_idle, &window);
}

// Connected before GtkWindow's own handler, which ends the signal's emission. The event's
// size is the one the window manager gave, in logical pixels.
gboolean configured(GdkEventConfigure* event, gpointer data) {
    auto* window = static_cast<ShellWindow*>(data);
    if (!window->pending_size) return FALSE;
    const std::pair size{event->width, event->height};
    // Each request is answered by one configure event (the ICCCM's rule, and GTK's). With a
    // single request on its way, a real one of another size than before is the window
    // manager's own choice, and the size asked will not come; with several, it may answer
    // an older one.
    const bool chosen_otherwise = !event->send_event && window->resizes_on_their_way == 1 &&
                                  size != window->size_before_resize;
    if (size == *window->pending_size || chosen_otherwise)
        end_resize_wait(*window, Fixing::after_this_event);
    return FALSE;
}

void placement_done(ShellWindow& window) {
    window.awaiting_placement = false;
    if (window.placement_timeout) g_source_remove(std::exchange(window.placement_timeout, 0));
    auto waiting = std::exchange(window.on_placed, {}); // a handler may wait again
    for (auto& then : waiting)
        then();
}

} // namespace

void when_placed(ShellWindow& window, std::function<void()> then) {
    if (window.awaiting_placement)
        window.on_placed.push_back(std::move(then));
    else
        then();
}

std::pair<int, int> max_logical_size(GtkWindow* window) {
    const int native =
        kMaxNativeWindowSide / std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window)));
    // A window is no larger than the screen it is on: beyond that it cannot be seen whole,
    // and the X server and the web view each keep a picture of it, 4 GiB apiece at the
    // largest native size.
    GdkWindow* root = gdk_screen_get_root_window(gtk_widget_get_screen(GTK_WIDGET(window)));
    const int screen_width = root ? gdk_window_get_width(root) : native;
    const int screen_height = root ? gdk_window_get_height(root) : native;
    return {std::clamp(screen_width, 1, native), std::clamp(screen_height, 1, native)};
}

void resize_window_to(ShellWindow& window, int width, int height) {
    // GTK gives the window no less than its content's minimum (and asks nothing of the window
    // manager when that is the size it has); GDK refuses a native window beyond its largest
    // side and GTK would then wait for ever on a configure event.
    GtkRequisition minimum{};
    gtk_widget_get_preferred_size(GTK_WIDGET(window.window), &minimum, nullptr);
    const auto [max_width, max_height] = max_logical_size(window.window);
    width = std::clamp(width, std::clamp(minimum.width, 1, max_width), max_width);
    height = std::clamp(height, std::clamp(minimum.height, 1, max_height), max_height);
    const std::pair target{width, height};

    std::pair<int, int> current;
    gtk_window_get_size(window.window, &current.first, &current.second);
    const bool first_on_its_way = !window.pending_size;
    if (first_on_its_way) window.size_before_resize = current;
    window.pending_size = target;
    ++window.resizes_on_their_way;
    if (!gtk_window_get_resizable(window.window)) {
        window.fix_when_resized = true;
        gtk_window_set_resizable(window.window, TRUE);
    }
    gtk_window_set_default_size(window.window, width, height);
    gtk_window_resize(window.window, width, height);
    // Nothing changes, so no configure event will come.
    if (first_on_its_way && target == current) end_resize_wait(window, Fixing::now);
}

std::pair<int, int> intended_size(const ShellWindow& window) {
    if (window.pending_size) return *window.pending_size;
    int width = 0, height = 0;
    gtk_window_get_size(window.window, &width, &height);
    return {width, height};
}

ShellWindow* find_window(AppState& state, GtkWindow* gtk) {
    for (const auto& [label, window] : state.windows)
        if (window->window == gtk) return window.get();
    return nullptr;
}

ShellWindow* find_window(AppState& state, std::string_view label) {
    auto it = state.windows.find(label);
    return it == state.windows.end() ? nullptr : it->second.get();
}

std::string label_of_view(AppState& state, WebKitWebView* view) {
    for (const auto& [label, window] : state.windows)
        if (window->view == view) return label;
    return {};
}

namespace {

// The windows' signal handlers. A throwing handler leaves the window as it is: a close
// request is not carried out, a permission request gets the engine's answer (deny), GTK's
// own configure handler still runs.
gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
    return common::guarded(
        "window close request", [data] { return close_requested(data); },
        [] { return gboolean(TRUE); });
}

void on_destroy(GtkWidget*, gpointer data) {
    common::guarded("window destruction", [data] { forget_window(data); });
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    common::guarded("page load change", [&] { load_changed(view, event, data); });
}

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
    return common::guarded(
        "permission request", [&] { return decide_permission(view, request); },
        [] { return gboolean(FALSE); });
}

// The window manager maps a window it manages only once it has placed it; a window hidden
// before that has no placement to wait for.
gboolean placement_waited_long_enough(gpointer data) {
    auto* window = static_cast<ShellWindow*>(data);
    window->placement_timeout = 0;
    common::guarded("waiting for a window's placement", [window] { placement_done(*window); });
    return G_SOURCE_REMOVE;
}

void on_show(GtkWidget*, gpointer data) {
    auto* window = static_cast<ShellWindow*>(data);
    window->awaiting_placement = true;
    if (!window->placement_timeout)
        window->placement_timeout =
            g_timeout_add(kPlacementWaitMs, placement_waited_long_enough, window);
}

gboolean on_map_event(GtkWidget*, GdkEvent*, gpointer data) {
    common::guarded("window map event",
                    [data] { placement_done(*static_cast<ShellWindow*>(data)); });
    return FALSE;
}

void on_unmap(GtkWidget*, gpointer data) {
    common::guarded("window unmap", [data] { placement_done(*static_cast<ShellWindow*>(data)); });
}

gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
    return common::guarded(
        "window configure event", [&] { return configured(event, data); },
        [] { return gboolean(FALSE); });
}

} // namespace

App::Status App::create_window(const WindowOptions& options) {
    AppState& state = *m_state;
    if (options.label.empty()) return std::unexpected("a window needs a label");
    if (find_window(state, options.label))
        return std::unexpected("a window with label `" + options.label + "` already exists");
    std::string url = options.url.starts_with("/") ? own_page_url(state.context.record, options.url)
                                                   : options.url;
    {
        const GUnique<char> scheme(g_uri_parse_scheme(url.c_str()));
        if (!scheme) return std::unexpected("invalid window address: " + url);
    }

    auto window = std::make_unique<ShellWindow>();
    window->label = options.label;
    window->content_manager =
        GRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    install_page_scripts(state, window->content_manager.get(), options.init_scripts);
    connect_bridge(state, window->content_manager.get());

    window->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                                state.web_context.get(), "user-content-manager",
                                                window->content_manager.get(), nullptr));
    startup_mark("web-view");
    WebKitSettings* settings = webkit_web_view_get_settings(window->view);
    webkit_settings_set_enable_media_stream(settings, TRUE);
    // A page restored from the page cache keeps its listeners' handler ids, but the shell
    // forgot them when the next document committed, and the ids of the page shown since
    // may be the same numbers: going back must load the page again, so that it listens anew.
    webkit_settings_set_enable_page_cache(settings, FALSE);
    g_signal_connect(window->view, "permission-request", G_CALLBACK(on_permission_request),
                     nullptr);
    window->window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    GtkWindow* gtk = window->window;
    if (state.toolkit_application) gtk_window_set_application(gtk, state.toolkit_application.get());
    gtk_window_set_title(gtk, options.title.c_str());
    gtk_window_set_default_size(gtk, options.width, options.height);
    gtk_window_set_resizable(gtk, options.resizable == Resizable::yes);
    // A window that cannot be resized takes its content's natural size, not its default
    // size; the web view's would be 200x200.
    if (options.resizable == Resizable::no)
        gtk_widget_set_size_request(GTK_WIDGET(window->view), options.width, options.height);
    gtk_window_set_decorated(gtk, options.decorations == Decorations::shown);
    if (options.stacking == Stacking::above) gtk_window_set_keep_above(gtk, TRUE);
    if (options.taskbar == TaskbarEntry::skipped) {
        gtk_window_set_skip_taskbar_hint(gtk, TRUE);
        gtk_window_set_skip_pager_hint(gtk, TRUE);
    }
    if (!state.icon_pixbufs.empty()) gtk_window_set_icon(gtk, state.icon_pixbufs.front().get());
    if (options.transparency == Transparency::transparent) make_transparent(gtk, window->view);
    place(gtk, options);
    gtk_container_add(GTK_CONTAINER(gtk), GTK_WIDGET(window->view));

    ShellWindow* raw = window.get();
    g_signal_connect(gtk, "delete-event", G_CALLBACK(on_delete_event), raw);
    g_signal_connect(gtk, "configure-event", G_CALLBACK(on_configure), raw);
    g_signal_connect(gtk, "show", G_CALLBACK(on_show), raw);
    g_signal_connect(gtk, "map-event", G_CALLBACK(on_map_event), raw);
    g_signal_connect(gtk, "unmap", G_CALLBACK(on_unmap), raw);
    g_signal_connect_data(gtk, "destroy", G_CALLBACK(on_destroy),
                          new DestroyContext{&state, options.label}, free_destroy_context,
                          GConnectFlags(0));
    g_signal_connect(window->view, "load-changed", G_CALLBACK(on_load_changed), &state);
    state.windows.emplace(options.label, std::move(window));

    webkit_web_view_load_uri(raw->view, url.c_str());
    gtk_widget_show(GTK_WIDGET(raw->view));
    if (options.visibility == Visibility::shown) gtk_window_present(gtk);
    startup_mark("window-shown");
    return {};
}

bool App::has_window(std::string_view label) const {
    return find_window(*m_state, label) != nullptr;
}

App::Status App::show(std::string_view label) {
    ShellWindow* w = find_window(*m_state, label);
    if (!w) return not_found();
    gtk_widget_show(GTK_WIDGET(w->window));
    return {};
}

App::Status App::hide(std::string_view label) {
    ShellWindow* w = find_window(*m_state, label);
    if (!w) return not_found();
    gtk_widget_hide(GTK_WIDGET(w->window));
    return {};
}

App::Status App::set_focus(std::string_view label) {
    ShellWindow* w = find_window(*m_state, label);
    if (!w) return not_found();
    gtk_window_present_with_time(w->window, GDK_CURRENT_TIME);
    gtk_widget_grab_focus(GTK_WIDGET(w->view));
    return {};
}

std::expected<bool, std::string> App::is_visible(std::string_view label) const {
    ShellWindow* w = find_window(*m_state, label);
    if (!w) return not_found();
    return static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(w->window)));
}

App::Status App::set_inner_size(std::string_view label, double width, double height) {
    ShellWindow* w = find_window(*m_state, label);
    if (!w) return not_found();
    // GTK sizes are whole logical pixels; a fraction rounds to the nearest, sizes below one
    // pixel become one, and sizes beyond what the window can have are clamped before they
    // are turned into integers (a size of 3e9 does not fit one).
    const auto [max_width, max_height] = max_logical_size(w->window);
    auto whole = [](double v, int max_side) {
        if (!(v >= 1)) return 1;
        return static_cast<int>(std::min(v + 0.5, static_cast<double>(max_side)));
    };
    resize_window_to(*w, whole(width, max_width), whole(height, max_height));
    return {};
}

App::Status App::set_inner_size_in_order(std::string_view label, double width, double height,
                                         std::uint64_t order) {
    ShellWindow* w = find_window(*m_state, label);
    if (!w) return not_found();
    if (order < w->newest_resize_order) return {};
    w->newest_resize_order = order;
    return set_inner_size(label, width, height);
}

App::Status App::eval(std::string_view label, std::string_view script) {
    ShellWindow* w = find_window(*m_state, label);
    if (!w) return not_found();
    webkit_web_view_evaluate_javascript(w->view, script.data(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
    return {};
}

void App::on_close_requested(std::string_view label, std::function<void()> handler) {
    if (ShellWindow* w = find_window(*m_state, label)) w->on_close_requested = std::move(handler);
}

void App::on_page_loaded(std::string_view label, std::function<void()> handler) {
    if (ShellWindow* w = find_window(*m_state, label))
        w->on_page_loaded.push_back(std::move(handler));
}

App* App::lasting() const {
    return &m_state->handle;
}

std::optional<RgbaImage> App::default_window_icon() const {
    return m_state->context.default_window_icon;
}

} // namespace shell
