#include "platform/gtk/gtk_page_recovery.h"

#include <array>
#include <string>

namespace veltrano::platform::gtk {
namespace {

constexpr std::string_view shell_page_scheme_prefix = "shell-page:";
constexpr const gchar* shell_page_block_list[] = {"shell-page://*/*", nullptr};

// WebKit's and GLib's error domains, as the shell sees them.
LoadErrorKind kind_of(const GError* error) {
  if (!error) return LoadErrorKind::other;
  if (error->domain == WEBKIT_NETWORK_ERROR) {
    if (error->code == WEBKIT_NETWORK_ERROR_CANCELLED) return LoadErrorKind::cancelled;
    if (error->code == WEBKIT_NETWORK_ERROR_TRANSPORT) return LoadErrorKind::connection;
    return LoadErrorKind::other;
  }
  // Refused by a decision or handed over as a download. The engine's other
  // policy errors are failures of their own: it reports a redirect it will
  // not follow (to data:, say) as a restricted port.
  if (error->domain == WEBKIT_POLICY_ERROR) {
    return error->code == WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE ? LoadErrorKind::interrupted
                                                                                      : LoadErrorKind::other;
  }
  if (error->domain == WEBKIT_PLUGIN_ERROR && error->code == WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD) {
    return LoadErrorKind::interrupted;
  }
  if (error->domain == G_RESOLVER_ERROR) return LoadErrorKind::name_resolution;
  if (error->domain == G_TLS_ERROR) return LoadErrorKind::tls;
  if (error->domain == G_IO_ERROR) {
    return error->code == G_IO_ERROR_CANCELLED ? LoadErrorKind::cancelled : LoadErrorKind::connection;
  }
  return LoadErrorKind::other;
}

struct TlsProblem {
  GTlsCertificateFlags flag;
  const char* text;
};

constexpr std::array<TlsProblem, 7> tls_problems{{
    {G_TLS_CERTIFICATE_UNKNOWN_CA, "its issuer is not trusted"},
    {G_TLS_CERTIFICATE_BAD_IDENTITY, "it does not belong to this site"},
    {G_TLS_CERTIFICATE_NOT_ACTIVATED, "it is not valid yet"},
    {G_TLS_CERTIFICATE_EXPIRED, "it has expired"},
    {G_TLS_CERTIFICATE_REVOKED, "it has been revoked"},
    {G_TLS_CERTIFICATE_INSECURE, "its algorithm is not secure"},
    {G_TLS_CERTIFICATE_GENERIC_ERROR, "it could not be checked"},
}};

std::string tls_reason(GTlsCertificateFlags errors) {
  std::string reason = "The site's certificate was not accepted";
  const char* separator = ": ";
  for (const auto& problem : tls_problems) {
    if (errors & problem.flag) {
      reason += separator;
      reason += problem.text;
      separator = "; ";
    }
  }
  return reason + ".";
}

ProcessEndReason end_reason(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return ProcessEndReason::memory_limit;
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return ProcessEndReason::terminated;
    default: return ProcessEndReason::crashed;
  }
}

}  // namespace

bool is_shell_page(std::string_view uri) {
  // Schemes are case-insensitive, but WebKit hands them over lower-cased.
  return uri.starts_with(shell_page_scheme_prefix);
}

const gchar* const* shell_page_patterns() { return shell_page_block_list; }

void Timeout::start(std::chrono::milliseconds after, std::function<void()> fire) {
  stop();
  fire_ = std::move(fire);
  id_ = g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(after.count()),
      [](gpointer data) -> gboolean {
        auto* self = static_cast<Timeout*>(data);
        self->id_ = 0;
        // The task may start this timeout again: run a copy.
        auto fire = std::move(self->fire_);
        fire();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
}

void Timeout::stop() {
  if (id_) g_source_remove(id_);
  id_ = 0;
}

PageRecoveryAdapter::PageRecoveryAdapter(WebKitWebView* view, const WindowRequest& request)
    : view_(view), request_(request) {
  connections_.emplace_back(view, "load-failed", G_CALLBACK(on_load_failed), this);
  connections_.emplace_back(view, "load-failed-with-tls-errors", G_CALLBACK(on_tls_errors), this);
  connections_.emplace_back(view, "web-process-terminated", G_CALLBACK(on_process_terminated), this);
  connections_.emplace_back(view, "load-changed", G_CALLBACK(on_load_changed), this);
  connections_.emplace_back(g_network_monitor_get_default(), "network-changed", G_CALLBACK(on_network_changed), this);
}

gboolean PageRecoveryAdapter::on_load_failed(WebKitWebView*, WebKitLoadEvent event, gchar* uri, GError* error,
                                             gpointer data) {
  return static_cast<PageRecoveryAdapter*>(data)->failed(
      LoadFailure{.address = uri ? uri : "", .kind = kind_of(error), .reason = error ? error->message : ""},
      event == WEBKIT_LOAD_COMMITTED);
}

gboolean PageRecoveryAdapter::on_tls_errors(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags errors,
                                            gpointer data) {
  // Handled here, so no exception for the certificate is ever offered.
  return static_cast<PageRecoveryAdapter*>(data)->failed(
      LoadFailure{.address = uri ? uri : "", .kind = LoadErrorKind::tls, .reason = tls_reason(errors)}, false);
}

gboolean PageRecoveryAdapter::failed(LoadFailure failure, bool after_commit) {
  // A window without the hook keeps WebKit's own error text.
  if (!request_.load_failure_hook) return FALSE;
  failure.requested = requested_;
  if (after_commit) {
    // The engine committed the load (a redirect's empty response) before
    // it failed: whatever was on screen when it started is gone already.
    failure.replaced = true;
    failure.blank = !page_before_load_;
  } else {
    // A load that fails before it commits leaves the page that was there.
    failure.blank = !page_committed_ || shown_.has_value();
  }
  failed_ = true;
  retrying_ = false;
  apply(request_.load_failure_hook(failure));
  return TRUE;
}

void PageRecoveryAdapter::on_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                                gpointer data) {
  auto* self = static_cast<PageRecoveryAdapter*>(data);
  if (!self->request_.process_end_hook) return;
  const char* uri = webkit_web_view_get_uri(view);
  const bool shell_page = uri && is_shell_page(uri);
  self->retrying_ = false;
  self->apply(self->request_.process_end_hook(
      ProcessEnd{.reason = end_reason(reason), .address = uri && !shell_page ? uri : "", .shell_page = shell_page}));
}

void PageRecoveryAdapter::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<PageRecoveryAdapter*>(data);
  if (event == WEBKIT_LOAD_STARTED) {
    self->failed_ = false;
    self->page_before_load_ = self->page_committed_ && !self->shown_;
    const char* uri = webkit_web_view_get_uri(view);
    self->requested_ = uri ? uri : "";
  } else if (event == WEBKIT_LOAD_COMMITTED) {
    const char* uri = webkit_web_view_get_uri(view);
    if (uri && !is_shell_page(uri)) {
      self->page_committed_ = true;
      // A page took the shell's page's place: nothing left to retry.
      self->shown_.reset();
      self->retrying_ = false;
      self->page_loading_ = false;
      self->retry_timer_.stop();
    }
  } else if (event == WEBKIT_LOAD_FINISHED && self->page_loading_ && !self->failed_) {
    // The pause runs from when the page is on screen, so a short one never
    // replaces the page before it was shown. (The "finished" of the load
    // that failed comes first, while failed_ is still set.)
    self->page_loading_ = false;
    if (self->shown_ && self->shown_->retry_after) {
      self->retry_timer_.start(*self->shown_->retry_after, [self] { self->retry(); });
    }
  }
}

void PageRecoveryAdapter::on_network_changed(GNetworkMonitor*, gboolean available, gpointer data) {
  auto* self = static_cast<PageRecoveryAdapter*>(data);
  // The monitor reports every change of route; one retry at a time.
  if (available && self->shown_ && self->shown_->retry_when_online && !self->retrying_) self->retry();
}

void PageRecoveryAdapter::apply(FailureAnswer answer) {
  WebKitWebView* view = view_.get();
  if (!view) return;
  if (answer.page) {
    shown_ = std::move(*answer.page);
    retry_timer_.stop();
    // The alternate HTML asks no navigation decision and is not added to
    // the history; its address is the shell's own, blocked for the scripts.
    page_loading_ = true;
    webkit_web_view_load_alternate_html(view, shown_->html.c_str(), shell_page_address, shell_page_address);
  } else if (answer.load) {
    retry_timer_.stop();
    webkit_web_view_load_uri(view, answer.load->c_str());
  } else if (answer.back && webkit_web_view_can_go_back(view)) {
    webkit_web_view_go_back(view);
  }
}

bool PageRecoveryAdapter::retry_shown_page() {
  if (!shown_ || !view_) return false;
  retry();
  return true;
}

void PageRecoveryAdapter::retry() {
  if (!shown_ || !view_) return;
  retry_timer_.stop();
  retrying_ = true;
  page_loading_ = false;
  webkit_web_view_load_uri(view_.get(), shown_->retry_address.c_str());
}

}  // namespace veltrano::platform::gtk
