// Bringing a window forward on X11 on behalf of a program the user has just started.
#include "app/X11Activation.h"

#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {

// Asks the server for the atom of `name` and creates it when it does not exist yet (only_if_exists
// is 0). It returns XCB_ATOM_NONE when no reply comes. xcb allocates the reply with malloc, and
// free of a null reply does nothing.
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    xcb_atom_t atom = XCB_ATOM_NONE;
    if (reply != nullptr)
        atom = reply->atom;
    std::free(reply);
    return atom;
}

// True only when the root window's _NET_SUPPORTED property lists `feature`. A missing property,
// another format or no reply all give false.
bool windowManagerSupports(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t feature)
{
    const xcb_atom_t supported = internAtom(connection, "_NET_SUPPORTED");
    // The length argument counts 32-bit units, so this reads up to 4096 atoms.
    const auto cookie = xcb_get_property(connection, 0, root, supported, XCB_ATOM_ATOM, 0, 4096);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    bool found = false;
    if (reply && reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        // The value length is in bytes: 40 bytes give 10 atoms.
        const int count = xcb_get_property_value_length(reply) / 4;
        found = std::find(atoms, atoms + count, feature) != atoms + count;
    }
    std::free(reply);
    return found;
}

}  // namespace

// Through the window manager when there is one; without one, the input focus is set directly.
void activateOnX11(QWidget* window)
{
    // winId() below would create a native window for a widget that has none yet, so an uncreated
    // window is left alone.
    if (QGuiApplication::platformName() != QLatin1String("xcb")
        || !window->testAttribute(Qt::WA_WState_Created))
        return;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (connection == nullptr)
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    // Only the root window of the window's screen is needed from this reply, as the target of the
    // message.
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
    if (geometry == nullptr)
        return;
    const xcb_window_t root = geometry->root;
    std::free(geometry);

    const xcb_atom_t activeWindow = internAtom(connection, "_NET_ACTIVE_WINDOW");
    if (activeWindow != XCB_ATOM_NONE && windowManagerSupports(connection, root, activeWindow)) {
        xcb_client_message_event_t message = {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = activeWindow;
        message.data.data32[0] = 2;  // source: a pager, acting for the user
        message.data.data32[1] = XCB_CURRENT_TIME;
        // It goes to the root with substructure redirect and notify, the events a window manager
        // selects there, so the manager receives it.
        xcb_send_event(connection, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    } else {
        // Without such a window manager the server sets the focus directly; it falls back to the
        // parent if the window becomes unviewable.
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME);
    }
    // The requests above are only buffered until flushed.
    xcb_flush(connection);
}
