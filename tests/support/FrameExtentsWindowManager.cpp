#include "tests/support/FrameExtentsWindowManager.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <xcb/xcb.h>

namespace qv::test {
namespace {

std::uint32_t internAtom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const std::uint32_t atom = reply != nullptr ? reply->atom : std::uint32_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

}  // namespace

FrameExtentsWindowManager::~FrameExtentsWindowManager() { stop(); }

bool FrameExtentsWindowManager::start(std::string& error) {
    stop();
    int screenNumber = 0;
    connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection) != 0) {
        error = "cannot connect to the X server of DISPLAY";
        xcb_disconnect(connection);
        connection = nullptr;
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
    root = screens.data->root;

    requestAtom = internAtom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    extentsAtom = internAtom(connection, "_NET_FRAME_EXTENTS");
    checkAtom = internAtom(connection, "_NET_SUPPORTING_WM_CHECK");
    supportedAtom = internAtom(connection, "_NET_SUPPORTED");
    const std::uint32_t nameAtom = internAtom(connection, "_NET_WM_NAME");
    const std::uint32_t utf8Atom = internAtom(connection, "UTF8_STRING");

    // The check window that tells clients a window manager runs: never
    // mapped, naming itself in its own property as in the root window's.
    checkWindow = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, checkWindow, root, -10, -10, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, checkWindow, checkAtom, XCB_ATOM_WINDOW, 32, 1,
                        &checkWindow);
    const char name[] = "qv-frame-extents";
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, checkWindow, nameAtom, utf8Atom, 8, sizeof name - 1, name);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, checkAtom, XCB_ATOM_WINDOW, 32, 1, &checkWindow);
    const std::uint32_t supported[] = {requestAtom, extentsAtom};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, supportedAtom, XCB_ATOM_ATOM, 32, 2, supported);
    // The window manager's masks: map and configure requests come here
    // instead of being carried out, and so do the frame-extents requests
    // clients send to the root window. Only one client may hold them.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_generic_error_t* refused =
        xcb_request_check(connection, xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &mask));
    if (refused != nullptr) {
        std::free(refused);
        error = "another window manager runs on this X server";
        stop();
        return false;
    }

    if (::pipe2(wakeFds, O_CLOEXEC) != 0) {
        error = "cannot make a pipe";
        stop();
        return false;
    }
    server = std::thread([this] { serve(); });
    return true;
}

void FrameExtentsWindowManager::stop() {
    if (server.joinable()) {
        const char wake = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakeFds[1], &wake, 1);
        server.join();
    }
    for (int& fd : wakeFds) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    if (connection == nullptr) return;
    xcb_delete_property(connection, root, checkAtom);
    xcb_delete_property(connection, root, supportedAtom);
    xcb_destroy_window(connection, checkWindow);
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
    connection = nullptr;
}

void FrameExtentsWindowManager::tellWhere(std::uint32_t window) {
    // What a window manager tells a client it has not moved or resized
    // (ICCCM 4.1.5): a synthetic configure notification with the window's
    // size as it stands and its place inside the frame. For a window that
    // has not been shown yet that is the size it was made with.
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    if (geometry == nullptr) return;
    xcb_configure_notify_event_t notification{};
    notification.response_type = XCB_CONFIGURE_NOTIFY;
    notification.event = window;
    notification.window = window;
    notification.above_sibling = XCB_NONE;
    notification.x = static_cast<std::int16_t>(geometry->x + static_cast<int>(kLeft));
    notification.y = static_cast<std::int16_t>(geometry->y + static_cast<int>(kTop));
    notification.width = geometry->width;
    notification.height = geometry->height;
    notification.border_width = geometry->border_width;
    std::free(geometry);
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&notification));
}

void FrameExtentsWindowManager::serve() {
    const std::uint32_t extents[] = {kLeft, kRight, kTop, kBottom};
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            // Errors (a window gone before its request was carried out) come
            // here too, as events of type 0, and are let go.
            switch (event->response_type & 0x7f) {
                case XCB_MAP_REQUEST:
                    xcb_map_window(connection, reinterpret_cast<const xcb_map_request_event_t*>(event)->window);
                    break;
                case XCB_CONFIGURE_REQUEST: {
                    // Exactly what the client asked for, in the order the
                    // request's mask bits give the values.
                    const auto* request = reinterpret_cast<const xcb_configure_request_event_t*>(event);
                    std::vector<std::uint32_t> values;
                    const std::uint16_t mask = request->value_mask;
                    if ((mask & XCB_CONFIG_WINDOW_X) != 0) values.push_back(static_cast<std::uint32_t>(request->x));
                    if ((mask & XCB_CONFIG_WINDOW_Y) != 0) values.push_back(static_cast<std::uint32_t>(request->y));
                    if ((mask & XCB_CONFIG_WINDOW_WIDTH) != 0) values.push_back(request->width);
                    if ((mask & XCB_CONFIG_WINDOW_HEIGHT) != 0) values.push_back(request->height);
                    if ((mask & XCB_CONFIG_WINDOW_BORDER_WIDTH) != 0) values.push_back(request->border_width);
                    if ((mask & XCB_CONFIG_WINDOW_SIBLING) != 0) values.push_back(request->sibling);
                    if ((mask & XCB_CONFIG_WINDOW_STACK_MODE) != 0) values.push_back(request->stack_mode);
                    xcb_configure_window(connection, request->window, mask, values.data());
                    break;
                }
                case XCB_CIRCULATE_REQUEST: {
                    const auto* request = reinterpret_cast<const xcb_circulate_request_event_t*>(event);
                    xcb_circulate_window(connection, request->place, request->window);
                    break;
                }
                case XCB_CLIENT_MESSAGE: {
                    const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
                    if (message->type == requestAtom) {
                        // In the order window managers use: the client
                        // hears where it is before it learns the extents.
                        tellWhere(message->window);
                        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, message->window, extentsAtom,
                                            XCB_ATOM_CARDINAL, 32, 4, extents);
                        ++answers;
                    }
                    break;
                }
                default: break;
            }
            std::free(event);
            xcb_flush(connection);
        }
        if (xcb_connection_has_error(connection) != 0) return;
        pollfd fds[2] = {{xcb_get_file_descriptor(connection), POLLIN, 0}, {wakeFds[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        if ((fds[1].revents & POLLIN) != 0) return;
    }
}

}  // namespace qv::test
