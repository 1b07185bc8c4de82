/*
 * Finds a file's default application: it guesses the content type from the name alone and asks GIO
 * for that type's default, and any step that yields nothing gives an empty string.
 */
#include "ui/DefaultApplication.h"

#include <gio/gio.h>

#include <memory>

namespace {

struct GFreeDeleter {
    void operator()(gchar* text) const { g_free(text); }
};
struct GObjectDeleter {
    void operator()(gpointer object) const { g_object_unref(object); }
};

}  // namespace

std::string defaultApplicationName(const std::string& path)
{
    if (path.empty())
        return {};
    gboolean uncertain = FALSE;
    // The deleters free the type string and release the app info on every return.
    const std::unique_ptr<gchar, GFreeDeleter> type(
        g_content_type_guess(path.c_str(), nullptr, 0, &uncertain));
    if (!type)
        return {};
    const std::unique_ptr<GAppInfo, GObjectDeleter> app(g_app_info_get_default_for_type(type.get(), FALSE));
    if (!app)
        return {};
    const char* name = g_app_info_get_display_name(app.get());
    return name ? name : "";
}
