#include "platform/gtk/gtk_window.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gtk_scripts/embedded.h"
#include "platform/gtk/gtk_bridge_transport.h"
#include "platform/gtk/gtk_context_menu.h"
#include "platform/gtk/gtk_downloads.h"
#include "platform/gtk/gtk_menu.h"
#include "platform/gtk/gtk_view_behaviour.h"
#include "scripts/template.h"

namespace veltrano::platform::gtk {
namespace {

int points(double value) { return static_cast<int>(std::lround(value)); }

void apply_window_settings(GtkWindow* window, const WindowOptions& c) {
  // The title is set once; nothing ever connects it to the page's title.
  gtk_window_set_title(window, c.title.c_str());
  gtk_window_set_default_size(window, points(c.width), points(c.height));
  GdkGeometry geometry{};
  int hints = 0;
  if (c.min_width || c.min_height) {
    geometry.min_width = points(c.min_width.value_or(0));
    geometry.min_height = points(c.min_height.value_or(0));
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (c.max_width || c.max_height) {
    geometry.max_width = c.max_width ? points(*c.max_width) : G_MAXINT;
    geometry.max_height = c.max_height ? points(*c.max_height) : G_MAXINT;
    hints |= GDK_HINT_MAX_SIZE;
  }
  if (hints) gtk_window_set_geometry_hints(window, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
  gtk_window_set_resizable(window, c.resizable);
  gtk_window_set_decorated(window, c.decorations);
  gtk_window_set_deletable(window, c.closable);
  gtk_window_set_keep_above(window, c.always_on_top);
  gtk_window_set_keep_below(window, c.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(window, c.skip_taskbar);
  gtk_window_set_accept_focus(window, c.focusable);
  gtk_window_set_focus_on_map(window, c.focus);
  if (c.visible_on_all_workspaces) gtk_window_stick(window);
  if (c.x && c.y) {
    gtk_window_move(window, points(*c.x), points(*c.y));
  } else if (c.center) {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  }
  if (c.maximized) gtk_window_maximize(window);
  if (c.fullscreen) gtk_window_fullscreen(window);
}

void apply_web_view_settings(WebKitWebView* view, const WindowOptions& c, const GtkOptions& options) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  // Calls need peer connections, which WebKit leaves off unless asked.
  webkit_settings_set_enable_webrtc(settings, TRUE);
  webkit_settings_set_enable_mock_capture_devices(settings, options.mock_capture_devices);
  webkit_settings_set_enable_developer_extras(settings, c.developer_tools);
  webkit_settings_set_enable_javascript(settings, c.javascript);
  // Pop-ups never open a window of their own.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  if (c.user_agent) webkit_settings_set_user_agent(settings, c.user_agent->c_str());
}

// The script world of the frame policy; page scripts run in another.
constexpr const char* frame_policy_world = "veltrano-frames";

// Keeps sub-frames to `sources`. WebKitGTK's navigation decisions do not
// say which frame is navigating, so the engine refuses sub-frame loads
// elsewhere itself, before it asks, and the hook hears only of the top
// document's navigations to such addresses. The policy goes into every
// document as the page's own would (subframe_policy.js): the web view's
// default-content-security-policy would do it too, but WebKit then ignores
// every policy the page sets itself. Plug-in documents (object, embed) are
// frames as well.
void add_subframe_policy(WebKitUserContentManager* content, const std::vector<std::string>& sources) {
  if (sources.empty()) return;
  std::string list;
  for (const auto& source : sources) list += " " + source;
  const std::string policy = "frame-src" + list + "; object-src" + list;
  const std::string source = scripts::fill(gtk_scripts::embedded::subframe_policy_js,
                                           {{"__TEMPLATE_SUBFRAME_POLICY__", nlohmann::json(policy).dump()}});
  g_autoptr(WebKitUserScript) script = webkit_user_script_new_for_world(
      source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      frame_policy_world, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
}

// Keeps every frame but the top one from asking the user for anything
// (frame_permissions.js): WebKitGTK's permission requests name no frame.
void add_frame_permissions(WebKitUserContentManager* content) {
  const std::string source(gtk_scripts::embedded::frame_permissions_js);
  g_autoptr(WebKitUserScript) script = webkit_user_script_new(
      source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
}

// Loads `address` once the current signal has returned: WebKit is in the
// middle of deciding about the navigation being refused.
void load_later(std::weak_ptr<GtkWebView> handle, std::string address) {
  struct Load {
    std::weak_ptr<GtkWebView> handle;
    std::string address;
  };
  auto load = std::make_unique<Load>(std::move(handle), std::move(address));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        const auto* load = static_cast<Load*>(data);
        if (auto view = load->handle.lock(); view && view->view()) {
          webkit_web_view_load_uri(view->view(), load->address.c_str());
        }
        return G_SOURCE_REMOVE;
      },
      load.release(), delete_user_data<Load>);
}

}  // namespace

GtkWindowHost::GtkWindowHost(GtkApplication* app, WebKitWebContext* context, WindowRequest request,
                             const GtkOptions& options, std::function<void(GtkWindowHost&)> on_destroyed)
    : request_(std::move(request)), options_(options), on_destroyed_(std::move(on_destroyed)) {
  window_ = GTK_WINDOW(gtk_application_window_new(app));
  apply_window_settings(window_, request_.window);

  GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  for (const auto& script : request_.init_scripts) {
    g_autoptr(WebKitUserScript) user_script = webkit_user_script_new(
        script.source.c_str(),
        script.main_frame_only ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, shell_page_patterns());
    webkit_user_content_manager_add_script(content.get(), user_script);
  }
  add_subframe_policy(content.get(), request_.subframe_sources);
  add_frame_permissions(content.get());
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                       content.get(), nullptr));
  apply_web_view_settings(view_, request_.window, options_);
  handle_ = std::make_shared<GtkWebView>(view_, request_.window.label);

  // Hooks are attached before the first load so they see every navigation;
  // the downloads' first, as they note each navigation and pass it on.
  install_downloads(view_, context, request_.downloads);
  connections_.emplace_back(view_, "decide-policy", G_CALLBACK(decide_policy), this);
  connections_.emplace_back(view_, "load-changed", G_CALLBACK(load_changed), this);
  for (auto& connection : install_view_behaviour(view_, window_)) connections_.push_back(std::move(connection));
  permissions_ = std::make_unique<PermissionBar>(view_, request_.permissions, options_.on_permission_question);
  install_bridge_transport(*this, context);
  recovery_ = std::make_unique<PageRecoveryAdapter>(view_, request_);
  if (request_.memory) memory_ = std::make_unique<WindowMemoryAdapter>(window_, view_, request_.memory);
  close_guard_ = std::make_unique<CloseGuard>(window_, view_);
  connections_.push_back(hide_menu_bar_in_full_screen(window_));
  find_bar_ = std::make_unique<FindBar>(view_, request_.controls.find_status, options_.on_find_status);
  shortcuts_ = std::make_unique<WindowShortcuts>(window_, view_, request_.controls, *find_bar_, *recovery_);
  if (request_.controls.context_menu) {
    connections_.push_back(install_context_menu(view_, request_.controls.context_menu, options_.on_context_menu));
  }

  // Questions to the user sit above the page, inside the window, and the
  // find bar above the view, hidden until asked for.
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(column), permissions_->widget(), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), find_bar_->content(), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window_), column);
  gtk_widget_show(column);
  gtk_widget_show(permissions_->widget());
  connections_.emplace_back(window_, "destroy", G_CALLBACK(destroyed), this);
  // A notification that came while the user was elsewhere marks the window
  // (desktop_services); the mark has done its job once the window has the
  // focus.
  connections_.emplace_back(window_, "notify::is-active", G_CALLBACK(+[](GtkWindow* window, GParamSpec*, gpointer) {
                              if (gtk_window_is_active(window)) gtk_window_set_urgency_hint(window, FALSE);
                            }),
                            this);
  if (options_.on_web_view_created) options_.on_web_view_created(view_);
  gtk_widget_show(GTK_WIDGET(view_));
}

GtkWindowHost::~GtkWindowHost() {
  // Nothing reaches this host while its window goes.
  memory_.reset();  // while the window is still there to be read
  shortcuts_.reset();
  find_bar_.reset();
  recovery_.reset();
  close_guard_.reset();
  permissions_.reset();
  connections_.clear();
  if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
}

void GtkWindowHost::load() {
  if (options_.initial_html) {
    webkit_web_view_load_html(view_, options_.initial_html->c_str(), request_.window.url.c_str());
  } else {
    webkit_web_view_load_uri(view_, request_.window.url.c_str());
  }
  // Read while the web process starts: the first load waits for nothing
  // but the window's size.
  if (memory_) memory_->restore();
  if (request_.window.visible) gtk_window_present(window_);
}

void GtkWindowHost::load_address(const std::string& address) { webkit_web_view_load_uri(view_, address.c_str()); }

gboolean GtkWindowHost::decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                      gpointer data) {
  auto* self = static_cast<GtkWindowHost*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      // Every frame's navigations and each server redirect come through here.
      auto* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      NavigationAnswer answer{.allow = true};
      // The shell's own page is only ever shown by the shell, which asks for
      // no decision: nothing navigates there.
      if (uri && is_shell_page(uri)) {
        answer.allow = false;
      } else if (self->request_.navigation_hook) {
        // No frame is named: the decision carries none (see add_subframe_policy).
        answer = self->request_.navigation_hook(NavigationRequest{
            .address = uri ? uri : "",
            .user_gesture = webkit_navigation_action_is_user_gesture(action) != FALSE,
            .redirect = webkit_navigation_action_is_redirect(action) != FALSE,
            .frame = NavigationFrame::unknown,
        });
      }
      if (self->options_.on_navigation) self->options_.on_navigation(uri ? uri : "", answer.allow);
      if (answer.allow) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
        if (answer.load_instead) load_later(self->handle_, std::move(*answer.load_instead));
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

void GtkWindowHost::load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<GtkWindowHost*>(data);
  PageLoadPhase phase;
  if (event == WEBKIT_LOAD_COMMITTED) {
    // What the page that went asked is no longer anyone's question.
    if (self->permissions_) self->permissions_->page_left();
    phase = PageLoadPhase::started;
  } else if (event == WEBKIT_LOAD_FINISHED) {
    // A load that failed ends too, without a page.
    if (self->recovery_ && self->recovery_->load_failed()) return;
    phase = PageLoadPhase::finished;
  } else {
    return;
  }
  const char* uri = webkit_web_view_get_uri(view);
  if (!uri) return;
  auto parsed = url::parse(uri);
  if (!parsed) return;
  // The shell's own page is none of the page's business: no hook sees it.
  if (self->request_.page_load_hook && !is_shell_page(uri)) {
    self->request_.page_load_hook(*self->handle_, PageLoad{*parsed, phase});
  }
  if (self->options_.on_page_load) self->options_.on_page_load(uri, phase);
}

void GtkWindowHost::destroyed(GtkWidget*, gpointer data) {
  auto* self = static_cast<GtkWindowHost*>(data);
  self->window_ = nullptr;
  self->view_ = nullptr;
  if (self->on_destroyed_) self->on_destroyed_(*self);
}

}  // namespace veltrano::platform::gtk
