// libmicrohttpd, loaded the first time a server starts instead of with the program:
// archery-tool's commands that serve nothing (all but serve) then neither load it nor the
// TLS libraries it draws in, which took some 2 ms of every start (a quarter of a
// Save-mode add's whole process). The functions server.cpp uses, found by name in the
// library the build was made against.
//
// Threads: LoadMicrohttpd may be called from any thread; it loads once.
#pragma once

#include <microhttpd.h>

#include <string>

namespace http {

struct Microhttpd {
  decltype(&MHD_start_daemon) start_daemon;
  decltype(&MHD_stop_daemon) stop_daemon;
  decltype(&MHD_run) run;
  decltype(&MHD_get_timeout) get_timeout;
  decltype(&MHD_get_daemon_info) get_daemon_info;
  decltype(&MHD_add_connection) add_connection;
  decltype(&MHD_get_connection_info) get_connection_info;
  decltype(&MHD_lookup_connection_value) lookup_connection_value;
  decltype(&MHD_queue_response) queue_response;
  decltype(&MHD_create_response_from_buffer) create_response_from_buffer;
  decltype(&MHD_create_response_from_buffer_with_free_callback_cls) create_response_from_buffer_with_free_callback_cls;
  decltype(&MHD_add_response_header) add_response_header;
  decltype(&MHD_destroy_response) destroy_response;
};

// The library's functions; null, with error saying why, when it cannot be loaded.
const Microhttpd* LoadMicrohttpd(std::string& error);

}  // namespace http
