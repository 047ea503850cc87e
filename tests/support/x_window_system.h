// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

// What the X server and the window manager know of a window, read and asked
// for through the application's own X connection.
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QWidget>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace x11 {

inline xcb_connection_t* Connection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

inline xcb_window_t Root() { return xcb_setup_roots_iterator(xcb_get_setup(Connection())).data->root; }

inline xcb_atom_t Atom(const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        Connection(), xcb_intern_atom(Connection(), 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// A property's 32-bit values; empty when it is not set.
inline std::vector<uint32_t> Property(xcb_window_t window, const char* name)
{
    std::vector<uint32_t> values;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        Connection(), xcb_get_property(Connection(), 0, window, Atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
        nullptr);
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

inline xcb_window_t Of(const QWidget& window) { return xcb_window_t(window.winId()); }

inline std::optional<xcb_window_t> TransientFor(const QWidget& window)
{
    const std::vector<uint32_t> value = Property(Of(window), "WM_TRANSIENT_FOR");
    return value.empty() ? std::nullopt : std::optional<xcb_window_t>(value[0]);
}

// Where the window's top-left corner is on the screen, in its own pixels.
inline QPoint RootPosition(const QWidget& window)
{
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        Connection(), xcb_translate_coordinates(Connection(), Of(window), Root(), 0, 0), nullptr);
    const QPoint at = reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint(-1, -1);
    std::free(reply);
    return at;
}

enum class State { Withdrawn = 0, Normal = 1, Iconic = 3, Unknown = -1 };

// WM_STATE, as the window manager keeps it.
inline State WmState(const QWidget& window)
{
    const std::vector<uint32_t> value = Property(Of(window), "WM_STATE");
    return value.empty() ? State::Unknown : State(value[0]);
}

inline void SendToRoot(xcb_window_t window, const char* type, uint32_t d0, uint32_t d1 = 0)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = Atom(type);
    message.data.data32[0] = d0;
    message.data.data32[1] = d1;
    xcb_send_event(Connection(), 0, Root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(Connection());
}

// What XIconifyWindow asks, as a task bar or the user's title-bar button would.
inline void Iconify(const QWidget& window) { SendToRoot(Of(window), "WM_CHANGE_STATE", 3); }

// Iconifies `window` and waits until `done`. The manager passes over a
// request that comes while it is still busy with the last one (seen with
// openbox under load), so the request is sent again until it is taken.
template <typename Condition>
bool IconifyUntil(const QWidget& window, Condition done)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        Iconify(window);
        if (QTest::qWaitFor(done, 500))
            return true;
    }
    return false;
}

// What a task bar asks when the user clicks a window's button.
inline void Activate(const QWidget& window) { SendToRoot(Of(window), "_NET_ACTIVE_WINDOW", 2, XCB_CURRENT_TIME); }

// The managed windows, bottom to top.
inline std::vector<uint32_t> Stacking() { return Property(Root(), "_NET_CLIENT_LIST_STACKING"); }

// The X window through which dbus-launch offers a session bus it launched
// for this display, if any.
inline xcb_window_t AutolaunchedBusOwner()
{
    QFile machine(QStringLiteral("/etc/machine-id"));
    if (!machine.open(QIODevice::ReadOnly)) {
        machine.setFileName(QStringLiteral("/var/lib/dbus/machine-id"));
        if (!machine.open(QIODevice::ReadOnly))
            return XCB_NONE;
    }
    const passwd* user = getpwuid(getuid());
    const QByteArray selection = QByteArray("_DBUS_SESSION_BUS_SELECTION_") + (user ? user->pw_name : "") + "_"
        + machine.readAll().trimmed();
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
        Connection(), xcb_get_selection_owner(Connection(), Atom(selection.constData())), nullptr);
    const xcb_window_t owner = reply ? reply->owner : XCB_NONE;
    std::free(reply);
    return owner;
}

// Sets the screen to `width` x `height` as xrandr does, with a mode made for
// it (Xvfb has only the one it started with); the mode lives as long as this
// connection. False if the server refuses.
inline bool ResizeScreen(uint16_t width, uint16_t height)
{
    xcb_connection_t* c = Connection();
    xcb_randr_get_screen_resources_current_reply_t* resources = xcb_randr_get_screen_resources_current_reply(
        c, xcb_randr_get_screen_resources_current(c, Root()), nullptr);
    if (!resources || xcb_randr_get_screen_resources_current_outputs_length(resources) < 1
        || xcb_randr_get_screen_resources_current_crtcs_length(resources) < 1) {
        std::free(resources);
        return false;
    }
    const xcb_randr_output_t output = xcb_randr_get_screen_resources_current_outputs(resources)[0];
    const xcb_randr_crtc_t crtc = xcb_randr_get_screen_resources_current_crtcs(resources)[0];
    const xcb_timestamp_t configured = resources->config_timestamp;
    std::free(resources);

    const std::string name = std::to_string(width) + "x" + std::to_string(height) + "-lumarek-test";
    xcb_randr_mode_info_t mode{};
    mode.width = width;
    mode.height = height;
    mode.dot_clock = uint32_t(width + 160) * uint32_t(height + 45) * 60;
    mode.hsync_start = uint16_t(width + 16);
    mode.hsync_end = uint16_t(width + 112);
    mode.htotal = uint16_t(width + 160);
    mode.vsync_start = uint16_t(height + 10);
    mode.vsync_end = uint16_t(height + 12);
    mode.vtotal = uint16_t(height + 45);
    mode.name_len = uint16_t(name.size());
    xcb_randr_create_mode_reply_t* created = xcb_randr_create_mode_reply(
        c, xcb_randr_create_mode(c, Root(), mode, uint32_t(name.size()), name.c_str()), nullptr);
    if (!created)
        return false;
    const xcb_randr_mode_t id = created->mode;
    std::free(created);
    xcb_randr_add_output_mode(c, output, id);

    // A larger screen first, then the mode; a smaller one the other way round.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const auto setSize = [&] {
        xcb_randr_set_screen_size(c, Root(), width, height, uint32_t(width) * 254 / 960, uint32_t(height) * 254 / 960);
    };
    const bool growing = width > screen->width_in_pixels || height > screen->height_in_pixels;
    if (growing)
        setSize();
    xcb_randr_set_crtc_config_reply_t* set = xcb_randr_set_crtc_config_reply(
        c,
        xcb_randr_set_crtc_config(c, crtc, XCB_CURRENT_TIME, configured, 0, 0, id, XCB_RANDR_ROTATION_ROTATE_0, 1,
                                  &output),
        nullptr);
    const bool done = set && set->status == XCB_RANDR_SET_CONFIG_SUCCESS;
    std::free(set);
    if (!growing)
        setSize();
    xcb_flush(c);
    return done;
}

inline bool WindowManagerRuns() { return !Property(Root(), "_NET_SUPPORTING_WM_CHECK").empty(); }

// Starts a window manager on the display, if one is installed, and waits
// until it manages a window; false if there is none. A window mapped while
// the manager is still starting may be passed over, so the probe window is
// mapped again until it is taken.
inline bool StartWindowManager(QProcess& manager)
{
    manager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!manager.waitForStarted(5000) || !QTest::qWaitFor([] { return WindowManagerRuns(); }, 10000))
        return false;
    QWidget probe;
    for (int attempt = 0; attempt < 20; ++attempt) {
        probe.show();
        if (QTest::qWaitFor([&] { return WmState(probe) == State::Normal; }, 500))
            return true;
        probe.hide();
    }
    return false;
}

} // namespace x11
