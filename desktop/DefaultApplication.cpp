#include "desktop/DefaultApplication.h"

// GIO before Qt: it names a field "signals", which Qt defines as a keyword.
#include <gio/gio.h>

#include <QCoreApplication>

#include <memory>

namespace {

struct GFreeDeleter {
    void operator()(gchar* text) const { g_free(text); }
};
struct GObjectDeleter {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct GErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};

using AppInfo = std::unique_ptr<GAppInfo, GObjectDeleter>;

AppInfo defaultApplication(const std::string& path)
{
    if (path.empty())
        return nullptr;
    gboolean uncertain = FALSE;
    const std::unique_ptr<gchar, GFreeDeleter> type(
        g_content_type_guess(path.c_str(), nullptr, 0, &uncertain));
    return type ? AppInfo(g_app_info_get_default_for_type(type.get(), FALSE)) : nullptr;
}

// GIO's answer to a call that reports failure through a GError.
bool succeeded(gboolean done, GError* failure, std::string& error)
{
    const std::unique_ptr<GError, GErrorDeleter> owned(failure);
    if (!done)
        error = owned ? owned->message
                      : QCoreApplication::translate("Desktop", "GIO nennt keinen Grund").toStdString();
    return done;
}

}  // namespace

std::string defaultApplicationName(const std::string& path)
{
    const AppInfo app = defaultApplication(path);
    const char* name = app ? g_app_info_get_display_name(app.get()) : nullptr;
    return name ? name : "";
}

bool launchDefaultApplication(const std::string& path, std::string& error)
{
    const AppInfo app = defaultApplication(path);
    if (!app) {
        error = QCoreApplication::translate("Desktop", "Für diesen Dateityp ist kein Programm eingerichtet")
                    .toStdString();
        return false;
    }
    const std::unique_ptr<GFile, GObjectDeleter> file(g_file_new_for_path(path.c_str()));
    GList files{file.get(), nullptr, nullptr};
    GError* failure = nullptr;
    return succeeded(g_app_info_launch(app.get(), &files, nullptr, &failure), failure, error);
}

bool launchDefaultForUri(const std::string& uri, std::string& error)
{
    GError* failure = nullptr;
    return succeeded(g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &failure), failure, error);
}
