/*
 * Finds libmpv at run time and fills a table with its functions, which the rest of the player
 * calls through. Mpv does the search once and keeps the outcome, null when no usable library was
 * found. LoadMpvInBackground starts that search early on another thread; a caller of Mpv meanwhile
 * waits for the same search.
 */
#include "player/MpvApi.h"

#include "platform/Background.h"

#include <QByteArray>
#include <QtGlobal>
#include <dlfcn.h>
#include <memory>

namespace {
// Fn is deduced from the table's field, so the field's declared type must match the library's
// function: the cast checks nothing.
template <typename Fn>
bool symbol(void *lib, const char *name, Fn &fn) {
    fn = reinterpret_cast<Fn>(dlsym(lib, name));
    return fn != nullptr;
}
}  // namespace

bool MpvApi::Load(const char *const *names, MpvApi &out) {
    void *lib = nullptr;
    // The first name that opens ends the search. If libmpv.so.2 opens but lacks a function, Load
    // fails without trying libmpv.so.1. RTLD_NOW makes unresolved functions fail here, not at a
    // later call.
    for (const char *const *n = names; *n && !lib; ++n) lib = dlopen(*n, RTLD_NOW | RTLD_LOCAL);
    if (!lib) return false;
    // Filled apart from out, which stays untouched when a function is missing.
    MpvApi api;
    const bool ok = symbol(lib, "mpv_create", api.create) && symbol(lib, "mpv_initialize", api.initialize) &&
                    symbol(lib, "mpv_terminate_destroy", api.terminate_destroy) &&
                    symbol(lib, "mpv_set_option_string", api.set_option_string) &&
                    symbol(lib, "mpv_request_log_messages", api.request_log_messages) &&
                    symbol(lib, "mpv_observe_property", api.observe_property) &&
                    symbol(lib, "mpv_set_wakeup_callback", api.set_wakeup_callback) &&
                    symbol(lib, "mpv_wait_event", api.wait_event) &&
                    symbol(lib, "mpv_command_ret", api.command_ret) &&
                    symbol(lib, "mpv_command_async", api.command_async) &&
                    symbol(lib, "mpv_command_node_async", api.command_node_async) &&
                    symbol(lib, "mpv_free_node_contents", api.free_node_contents) &&
                    symbol(lib, "mpv_get_property", api.get_property) &&
                    symbol(lib, "mpv_get_property_string", api.get_property_string) &&
                    symbol(lib, "mpv_set_property", api.set_property) &&
                    symbol(lib, "mpv_set_property_string", api.set_property_string) &&
                    symbol(lib, "mpv_set_property_async", api.set_property_async) &&
                    symbol(lib, "mpv_free", api.free) && symbol(lib, "mpv_error_string", api.error_string) &&
                    symbol(lib, "mpv_render_context_create", api.render_context_create) &&
                    symbol(lib, "mpv_render_context_set_update_callback", api.render_context_set_update_callback) &&
                    symbol(lib, "mpv_render_context_update", api.render_context_update) &&
                    symbol(lib, "mpv_render_context_render", api.render_context_render) &&
                    symbol(lib, "mpv_render_context_free", api.render_context_free);
    if (!ok) {
        dlclose(lib);
        return false;
    }
    // Never closed: libmpv's threads and atexit handlers outlive any one handle.
    out = api;
    return true;
}

const MpvApi *Mpv() {
    // Initialised once even when threads race here. A failure is kept too, so null stays null
    // until the program ends.
    static const MpvApi *const api = []() -> const MpvApi * {
        static MpvApi table;
        const QByteArray wanted = qgetenv("ZEMBRIN_MPV_LIBRARY");
        // A name from the environment replaces the usual ones, with no falling back to them. The
        // pointer is into wanted, which lives until Load returns.
        const char *const overridden[] = {wanted.constData(), nullptr};
        static const char *const usual[] = {"libmpv.so.2", "libmpv.so.1", "libmpv.so", nullptr};
        return MpvApi::Load(wanted.isEmpty() ? usual : overridden, table) ? &table : nullptr;
    }();
    return api;
}

QFuture<void> LoadMpvInBackground() {
    // Later calls get this same future, finished or not, and start no second task.
    static const QFuture<void> loaded = Background::Run([] { Mpv(); });
    return loaded;
}
