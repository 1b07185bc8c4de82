/*
 * Finds and starts the desktop's default application for a file, a URI scheme or folders through
 * GIO. Each GIO result is held in a unique_ptr with the matching release call, so it is freed on
 * every return path. defaultApplication guesses the content type from the name alone and asks GIO
 * for that type's default application. launchWith and launchBrowser hand GIO a one-element GList
 * built on the stack, and succeeded turns GIO's gboolean and GError into a bool and a message.
 */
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
    // An empty path gives no application, so the name is empty and launching reports that no
    // program is set up.
    if (path.empty())
        return nullptr;
    gboolean uncertain = FALSE;
    // No data and size 0: GIO guesses from the name only and never opens the file.
    const std::unique_ptr<gchar, GFreeDeleter> type(
        g_content_type_guess(path.c_str(), nullptr, 0, &uncertain));
    // FALSE also accepts applications that cannot take URIs.
    return type ? AppInfo(g_app_info_get_default_for_type(type.get(), FALSE)) : nullptr;
}

std::string translated(const char* text)
{
    return QCoreApplication::translate("Desktop", text).toStdString();
}

// GIO's answer to a call that reports failure through a GError.
bool succeeded(gboolean done, GError* failure, std::string& error)
{
    // Takes ownership on success too, so any GError handed in is freed.
    const std::unique_ptr<GError, GErrorDeleter> owned(failure);
    if (!done)
        error = owned ? owned->message : translated(QT_TRANSLATE_NOOP("Desktop", "GIO nennt keinen Grund"));
    return done;
}

// Starts `app` with the file or folder at `path`.
bool launchWith(GAppInfo* app, const std::string& path, std::string& error)
{
    const std::unique_ptr<GFile, GObjectDeleter> file(g_file_new_for_path(path.c_str()));
    // The list borrows `file`, which lives until the launch call has returned.
    GList files{file.get(), nullptr, nullptr};
    GError* failure = nullptr;
    return succeeded(g_app_info_launch(app, &files, nullptr, &failure), failure, error);
}

}  // namespace

std::string defaultApplicationName(const std::string& path)
{
    const AppInfo app = defaultApplication(path);
    const char* name = app ? g_app_info_get_display_name(app.get()) : nullptr;
    // A null display name becomes an empty string, as a std::string cannot be built from a null
    // pointer.
    return name ? name : "";
}

bool launchDefaultApplication(const std::string& path, std::string& error)
{
    const AppInfo app = defaultApplication(path);
    if (!app) {
        error =
            translated(QT_TRANSLATE_NOOP("Desktop", "Für diesen Dateityp ist kein Programm eingerichtet"));
        return false;
    }
    return launchWith(app.get(), path, error);
}

bool launchBrowser(const std::string& uri, std::string& error)
{
    // Asked first: without one GIO's failure names no reason a user could act on.
    const std::unique_ptr<char, GFreeDeleter> scheme(g_uri_parse_scheme(uri.c_str()));
    // Text that yields no scheme finds no browser either, and gets the same message.
    const AppInfo browser(scheme ? g_app_info_get_default_for_uri_scheme(scheme.get()) : nullptr);
    if (!browser) {
        error = translated(QT_TRANSLATE_NOOP("Desktop", "Es ist kein Webbrowser eingerichtet"));
        return false;
    }
    // GList holds non-const data; the string outlives the launch call.
    GList uris{const_cast<char*>(uri.c_str()), nullptr, nullptr};
    GError* failure = nullptr;
    return succeeded(g_app_info_launch_uris(browser.get(), &uris, nullptr, &failure), failure, error);
}

bool launchFolderViewer(const std::string& folder, std::string& error)
{
    // "inode/directory" is the content type GIO uses for folders.
    const AppInfo viewer(g_app_info_get_default_for_type("inode/directory", FALSE));
    if (!viewer) {
        error =
            translated(QT_TRANSLATE_NOOP("Desktop", "Es ist kein Programm eingerichtet, das Ordner zeigt"));
        return false;
    }
    return launchWith(viewer.get(), folder, error);
}
