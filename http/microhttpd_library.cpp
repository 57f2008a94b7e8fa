/*
 * Opens libmicrohttpd at run time and fills a table of function pointers from it by name. Load
 * does the work once and its outcome, good or bad, is kept in a static that later calls read.
 * Callers get a pointer into that static, valid until the program ends, or null with the stored
 * error.
 */
#include "http/microhttpd_library.h"

#include <dlfcn.h>

#include <mutex>

namespace http {
namespace {

struct Loaded {
  Microhttpd functions{};
  bool ok = false;
  std::string error;
};

// F is deduced from the table's field, so the pointer gets the type the header declares. Only one
// missing name is reported, as a message already in error is kept.
template <typename F>
bool Find(void* library, const char* name, F& out, std::string& error) {
  out = reinterpret_cast<F>(dlsym(library, name));
  if (out == nullptr && error.empty()) error = std::string("libmicrohttpd lacks ") + name;
  return out != nullptr;
}

Loaded Load() {
  Loaded loaded;
  // The library the build was made against first (its ABI), then any.
  void* library = nullptr;
  // The second name is tried only if the first cannot be opened, not if it opens but lacks a
  // function. RTLD_NOW makes unresolved symbols fail here instead of at a later call.
  for (const char* name : {ARCHERY_MICROHTTPD_SONAME, "libmicrohttpd.so"}) {
    library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (library != nullptr) break;
  }
  if (library == nullptr) {
    // Reading dlerror clears it, so its one result is kept for both the test and the message.
    const char* why = dlerror();
    loaded.error = std::string("libmicrohttpd (" ARCHERY_MICROHTTPD_SONAME ") cannot be loaded") +
                   (why != nullptr ? std::string(": ") + why : std::string());
    return loaded;
  }
  Microhttpd& f = loaded.functions;
  std::string& e = loaded.error;
  // Kept loaded for the life of the program: servers may run until its end.
  loaded.ok = Find(library, "MHD_start_daemon", f.start_daemon, e) & Find(library, "MHD_stop_daemon", f.stop_daemon, e) &
              Find(library, "MHD_run", f.run, e) & Find(library, "MHD_get_timeout", f.get_timeout, e) &
              Find(library, "MHD_get_daemon_info", f.get_daemon_info, e) &
              Find(library, "MHD_add_connection", f.add_connection, e) &
              Find(library, "MHD_get_connection_info", f.get_connection_info, e) &
              Find(library, "MHD_lookup_connection_value", f.lookup_connection_value, e) &
              Find(library, "MHD_queue_response", f.queue_response, e) &
              Find(library, "MHD_create_response_from_buffer", f.create_response_from_buffer, e) &
              Find(library, "MHD_create_response_from_buffer_with_free_callback_cls",
                   f.create_response_from_buffer_with_free_callback_cls, e) &
              Find(library, "MHD_add_response_header", f.add_response_header, e) &
              Find(library, "MHD_destroy_response", f.destroy_response, e);
  return loaded;
}

}  // namespace

const Microhttpd* LoadMicrohttpd(std::string& error) {
  // Initialising a local static is thread-safe: concurrent first callers wait for one Load. A
  // failure is remembered too, and not retried.
  static const Loaded loaded = Load();
  if (!loaded.ok) {
    error = loaded.error;
    return nullptr;
  }
  return &loaded.functions;
}

}  // namespace http
