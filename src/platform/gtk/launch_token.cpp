/*
 * Passes a launch token from a second launch to the running instance through a GtkApplication
 * subclass. The launching process reads the token from its environment and stores it as
 * `outgoing`, which add_platform_data puts into the call. In the running instance before_emit
 * copies it to `incoming`, the activate or open handler reads it with incoming_launch_token(), and
 * after_emit drops it. The handler can then give it to present_with_token().
 */
#include "platform/gtk/launch_token.h"

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

namespace veltrano::platform::gtk {
namespace {

constexpr const char* activation_token_key = "activation-token";
constexpr const char* startup_id_key = "desktop-startup-id";

// The parent instance must stay the first field, since GObject uses one pointer for both types.
// Both strings are owned here and may be null.
struct TokenApplication {
  GtkApplication parent;
  gchar* outgoing;
  gchar* incoming;
};

struct TokenApplicationClass {
  GtkApplicationClass parent_class;
};

GType token_application_get_type();
G_DEFINE_TYPE(TokenApplication, token_application, GTK_TYPE_APPLICATION)

TokenApplication* as_token_application(gpointer object) {
  return G_TYPE_CHECK_INSTANCE_CAST(object, token_application_get_type(), TokenApplication);
}

// GObject hands out zeroed instances, so both strings already start as null.
void token_application_init(TokenApplication*) {}

void token_application_finalize(GObject* object) {
  TokenApplication* self = as_token_application(object);
  g_free(self->outgoing);
  g_free(self->incoming);
  // The parent's finalize comes last, since our fields must still be there while they are freed.
  G_OBJECT_CLASS(token_application_parent_class)->finalize(object);
}

// Sending side: the call to the running instance carries the token.
void token_application_add_platform_data(GApplication* application, GVariantBuilder* builder) {
  G_APPLICATION_CLASS(token_application_parent_class)->add_platform_data(application, builder);
  const TokenApplication* self = as_token_application(application);
  // With no token the entry is left out altogether, so the receiver's lookup falls through to the
  // startup id.
  if (self->outgoing != nullptr && *self->outgoing != '\0') {
    g_variant_builder_add(builder, "{sv}", activation_token_key, g_variant_new_string(self->outgoing));
  }
}

// Receiving side: kept while the call is handled.
void token_application_before_emit(GApplication* application, GVariant* platform_data) {
  G_APPLICATION_CLASS(token_application_parent_class)->before_emit(application, platform_data);
  TokenApplication* self = as_token_application(application);
  const gchar* token = nullptr;
  // "&s" lends a pointer into platform_data, which is why the token is duplicated below. When
  // neither key is there, token stays null and so does the copy.
  if (!g_variant_lookup(platform_data, activation_token_key, "&s", &token)) {
    g_variant_lookup(platform_data, startup_id_key, "&s", &token);
  }
  g_free(self->incoming);
  self->incoming = g_strdup(token);
}

void token_application_after_emit(GApplication* application, GVariant* platform_data) {
  TokenApplication* self = as_token_application(application);
  // Ends the token's life with the call, so a later activation that brings none cannot reuse it.
  g_clear_pointer(&self->incoming, g_free);
  G_APPLICATION_CLASS(token_application_parent_class)->after_emit(application, platform_data);
}

void token_application_class_init(TokenApplicationClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = token_application_finalize;
  G_APPLICATION_CLASS(klass)->add_platform_data = token_application_add_platform_data;
  G_APPLICATION_CLASS(klass)->before_emit = token_application_before_emit;
  G_APPLICATION_CLASS(klass)->after_emit = token_application_after_emit;
}

}  // namespace

GtkApplication* token_carrying_application_new(const char* id, GApplicationFlags flags,
                                              const std::string& outgoing_token) {
  auto* application = static_cast<TokenApplication*>(
      g_object_new(token_application_get_type(), "application-id", id, "flags", flags, nullptr));
  // Set after construction and before the caller can run the application, so it is in place when
  // platform data is first gathered.
  application->outgoing = g_strdup(outgoing_token.c_str());
  return GTK_APPLICATION(application);
}

std::string incoming_launch_token(GtkApplication* application) {
  // A plain GtkApplication has no `incoming` field, so the type is checked before the cast.
  if (!G_TYPE_CHECK_INSTANCE_TYPE(application, token_application_get_type())) return {};
  const TokenApplication* self = as_token_application(application);
  return self->incoming != nullptr ? self->incoming : "";
}

std::string launcher_token_from_environment() {
  for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
    const gchar* token = g_getenv(name);
    // An empty variable counts as unset: with the first one "" and the second "abc", the result is
    // "abc".
    if (token != nullptr && *token != '\0') return token;
  }
  return {};
}

void present_with_token(GtkWindow* window, const std::string& token) {
  if (!token.empty()) {
#ifdef GDK_WINDOWING_WAYLAND
    // GTK 3 on Wayland activates the window with the display's startup id
    // when it presents it; a window's own id is not looked at there.
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    if (GDK_IS_WAYLAND_DISPLAY(display)) {
      G_GNUC_BEGIN_IGNORE_DEPRECATIONS
      gdk_wayland_display_set_startup_notification_id(display, token.c_str());
      G_GNUC_END_IGNORE_DEPRECATIONS
    } else
#endif
    {
      // The token is the desktop's permission to take focus; set first, the
      // present below is made with it.
      gtk_window_set_startup_id(window, token.c_str());
    }
  }
  // Runs with or without a token; an empty one merely leaves the startup id untouched.
  gtk_window_deiconify(window);
  gtk_window_present(window);
}

}  // namespace veltrano::platform::gtk
