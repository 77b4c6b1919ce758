#pragma once
// Owning handles for GLib, GObject and GIO values, so no branch frees by
// hand. Each release function is named here and nowhere else. WebKit and
// libsoup values are held with g_autoptr: those libraries declare their own
// cleanups, and this header stays usable by programs built on GIO alone.
#include <gio/gio.h>

#include <memory>
#include <utility>

// Shared by the two Linux layers (platform/gtk and platform/freedesktop); the
// neutral interface itself never includes this header.
namespace veltrano::platform {

// Releases a held value with its type's own function.
template <auto Release>
struct Releaser {
  template <typename T>
  void operator()(T* value) const {
    if (value) Release(value);
  }
};
template <typename T, auto Release>
using Owner = std::unique_ptr<T, Releaser<Release>>;

template <typename T>
using GObjectPtr = Owner<T, g_object_unref>;
using GCharPtr = Owner<gchar, g_free>;
using GErrorPtr = Owner<GError, g_error_free>;
using GVariantPtr = Owner<GVariant, g_variant_unref>;
using GBytesPtr = Owner<GBytes, g_bytes_unref>;
using GMainContextPtr = Owner<GMainContext, g_main_context_unref>;
using GMainLoopPtr = Owner<GMainLoop, g_main_loop_unref>;
using GSourcePtr = Owner<GSource, g_source_unref>;
using GUriPtr = Owner<GUri, g_uri_unref>;
using GDBusNodeInfoPtr = Owner<GDBusNodeInfo, g_dbus_node_info_unref>;
// The list's cells only; the elements stay with whoever owns them.
using GListPtr = Owner<GList, g_list_free>;

// Lets a C function store a new value straight into an owner:
//   GErrorPtr error;
//   GCharPtr text(g_file_read_link(path, out_ptr(error)));
// The owner takes what the call stored (null included) at the end of the
// full expression. Not for variadic functions, which cannot convert it.
template <typename Ptr>
class OutPtr {
 public:
  explicit OutPtr(Ptr& owner) : owner_(owner) {}
  OutPtr(const OutPtr&) = delete;
  OutPtr& operator=(const OutPtr&) = delete;
  ~OutPtr() { owner_.reset(value_); }
  operator typename Ptr::pointer*() { return &value_; }

 private:
  Ptr& owner_;
  typename Ptr::pointer value_ = nullptr;
};
template <typename Ptr>
OutPtr<Ptr> out_ptr(Ptr& owner) {
  return OutPtr<Ptr>(owner);
}

// C++ values handed to GLib as user data, released from a unique_ptr. From
// then on GLib owns the value: the matching destroy notify deletes it when
// GLib lets go, whether or not the callback ever ran.
template <typename T>
void delete_user_data(gpointer data) {
  delete static_cast<T*>(data);
}
template <typename T>
void delete_closure_data(gpointer data, GClosure*) {
  delete static_cast<T*>(data);
}

// A pointer to a GObject that becomes null when the object is finalized,
// without keeping it alive. Main thread only, like the objects it watches.
template <typename T>
class WeakRef {
 public:
  explicit WeakRef(T* object = nullptr) : object_(object) { watch(); }
  WeakRef(const WeakRef&) = delete;
  WeakRef& operator=(const WeakRef&) = delete;
  WeakRef(WeakRef&& other) noexcept { take(other); }
  WeakRef& operator=(WeakRef&& other) noexcept {
    if (this != &other) {
      unwatch();
      take(other);
    }
    return *this;
  }
  ~WeakRef() { unwatch(); }

  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  void watch() {
    if (object_) g_object_add_weak_pointer(G_OBJECT(object_), reinterpret_cast<gpointer*>(&object_));
  }
  void unwatch() {
    if (object_) g_object_remove_weak_pointer(G_OBJECT(object_), reinterpret_cast<gpointer*>(&object_));
  }
  void take(WeakRef& other) {
    other.unwatch();
    object_ = std::exchange(other.object_, nullptr);
    watch();
  }

  T* object_ = nullptr;
};

// A signal handler connected for as long as its owner lives: disconnected
// when the owner goes, unless the instance went first.
class SignalConnection {
 public:
  SignalConnection() = default;
  SignalConnection(gpointer instance, gulong id) : instance_(static_cast<GObject*>(instance)), id_(id) {}
  SignalConnection(gpointer instance, const char* detailed_signal, GCallback handler, gpointer data)
      : SignalConnection(instance, g_signal_connect(instance, detailed_signal, handler, data)) {}
  SignalConnection(SignalConnection&& other) noexcept
      : instance_(std::move(other.instance_)), id_(std::exchange(other.id_, 0)) {}
  SignalConnection& operator=(SignalConnection&& other) noexcept {
    if (this != &other) {
      disconnect();
      instance_ = std::move(other.instance_);
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  ~SignalConnection() { disconnect(); }

  void disconnect() {
    // A disposed instance has dropped its handlers already.
    if (GObject* instance = instance_.get(); instance && g_signal_handler_is_connected(instance, id_)) {
      g_signal_handler_disconnect(instance, id_);
    }
    instance_ = WeakRef<GObject>();
    id_ = 0;
  }

 private:
  WeakRef<GObject> instance_;
  gulong id_ = 0;
};

// A D-Bus signal subscription, dropped when its owner goes. It keeps the
// connection it was made on.
class DbusSignalSubscription {
 public:
  DbusSignalSubscription() = default;
  DbusSignalSubscription(GDBusConnection* connection, guint id)
      : connection_(G_DBUS_CONNECTION(g_object_ref(connection))), id_(id) {}
  DbusSignalSubscription(DbusSignalSubscription&& other) noexcept
      : connection_(std::move(other.connection_)), id_(std::exchange(other.id_, 0)) {}
  DbusSignalSubscription& operator=(DbusSignalSubscription&& other) noexcept {
    if (this != &other) {
      unsubscribe();
      connection_ = std::move(other.connection_);
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  ~DbusSignalSubscription() { unsubscribe(); }

  void unsubscribe() {
    if (connection_ && id_ != 0) g_dbus_connection_signal_unsubscribe(connection_.get(), id_);
    connection_.reset();
    id_ = 0;
  }

 private:
  GObjectPtr<GDBusConnection> connection_;
  guint id_ = 0;
};

}  // namespace veltrano::platform
