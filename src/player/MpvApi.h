#pragma once
// libmpv opened at run time: linking it would load its ~200 libraries before main.
// Only libmpv's headers are used at build time, for its types and constants.
#include <QFuture>
#include <mpv/client.h>
#include <mpv/render_gl.h>

// Every libmpv function the movie control calls, resolved from one loaded library.
struct MpvApi {
    decltype(&::mpv_create) create = nullptr;
    decltype(&::mpv_initialize) initialize = nullptr;
    decltype(&::mpv_terminate_destroy) terminate_destroy = nullptr;
    decltype(&::mpv_set_option_string) set_option_string = nullptr;
    decltype(&::mpv_request_log_messages) request_log_messages = nullptr;
    decltype(&::mpv_observe_property) observe_property = nullptr;
    decltype(&::mpv_set_wakeup_callback) set_wakeup_callback = nullptr;
    decltype(&::mpv_wait_event) wait_event = nullptr;
    decltype(&::mpv_command_ret) command_ret = nullptr;
    decltype(&::mpv_command_async) command_async = nullptr;
    decltype(&::mpv_command_node_async) command_node_async = nullptr;
    decltype(&::mpv_free_node_contents) free_node_contents = nullptr;
    decltype(&::mpv_get_property) get_property = nullptr;
    decltype(&::mpv_get_property_string) get_property_string = nullptr;
    decltype(&::mpv_set_property) set_property = nullptr;
    decltype(&::mpv_set_property_string) set_property_string = nullptr;
    decltype(&::mpv_set_property_async) set_property_async = nullptr;
    decltype(&::mpv_free) free = nullptr;
    decltype(&::mpv_error_string) error_string = nullptr;
    decltype(&::mpv_render_context_create) render_context_create = nullptr;
    decltype(&::mpv_render_context_set_update_callback) render_context_set_update_callback = nullptr;
    decltype(&::mpv_render_context_update) render_context_update = nullptr;
    decltype(&::mpv_render_context_render) render_context_render = nullptr;
    decltype(&::mpv_render_context_free) render_context_free = nullptr;

    // Opens the first of `names` that loads (a null-terminated list) and resolves every
    // function. False, with the library closed again, when none loads or one is missing.
    static bool Load(const char *const *names, MpvApi &out);
};

// The process's table, loaded on the first call and kept for the life of the process:
// null when libmpv or one of its functions is missing. ZEMBRIN_MPV_LIBRARY replaces the
// library names tried (for the tests of a missing engine). Any thread; a call during the
// load waits for it.
const MpvApi *Mpv();

// Loads the table on a pool thread (the first call starts it); the future finishes when
// Mpv() has its answer. Opening libmpv takes about 100 ms, which the GUI thread need not wait.
QFuture<void> LoadMpvInBackground();
