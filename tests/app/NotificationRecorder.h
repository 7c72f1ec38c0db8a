/*
 * Runs a small D-Bus service on a background thread and lets the test's thread read what was sent
 * to it. start() launches run() and blocks until run() has published success or a reason for
 * failure. From then on, method calls arrive inside the main loop and go through onMethodCall() to
 * answer(), which appends to the list that received() and count() read. stop() quits the loop and
 * joins the thread, and run() undoes its set-up on the way out. One mutex covers what the two
 * threads share.
 */
#pragma once

// A notification service of the test's own: it owns the name
// org.freedesktop.Notifications on a session bus (the test's private one),
// answers the desktop notification interface as a notification daemon does,
// shows nothing and keeps every notification it was sent. It runs on a
// thread of its own with a GLib main context of its own, so it answers
// while the test waits. Header-only; the includer links gio-2.0.

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qv::test {

class NotificationRecorder {
public:
    // answer() fills this by position with a braced list, so the field order has to match the
    // order used there.
    struct Notification {
        std::string appName;
        std::uint32_t replacesId = 0;
        std::string icon;
        std::string summary;
        std::string body;
        std::int32_t expireTimeout = 0;
    };

    NotificationRecorder() = default;
    ~NotificationRecorder() { stop(); }
    NotificationRecorder(const NotificationRecorder&) = delete;
    NotificationRecorder& operator=(const NotificationRecorder&) = delete;

    // Connects to the bus at address and takes the service's name; false
    // with the reason when it cannot.
    bool start(const std::string& address, std::string& error) {
        // Taken before the thread exists: run() needs the same mutex to publish its result, so it
        // cannot do so until the wait below releases it. Call start() once per object, since state
        // never goes back to Starting and assigning over a joinable thread ends the process.
        std::unique_lock lock(guard);
        serviceThread = std::thread([this, address] { run(address); });
        started.wait(lock, [this] { return state != State::Starting; });
        error = startError;
        return state == State::Serving;
    }

    void stop() {
        {
            // The lock keeps the loop valid during the quit call, because run() clears mainLoop
            // under it before dropping the loop's reference. After a failed start mainLoop is null
            // and only the join is left.
            std::lock_guard lock(guard);
            if (mainLoop != nullptr) g_main_loop_quit(mainLoop);
        }
        // Joined with the mutex released: run() locks it once more on its way out, and holding it
        // here would deadlock.
        if (serviceThread.joinable()) serviceThread.join();
    }

    // Returns a copy, in order of arrival, so later notifications do not change what the caller
    // holds.
    std::vector<Notification> received() const {
        std::lock_guard lock(guard);
        return notifications;
    }

    std::size_t count() const {
        std::lock_guard lock(guard);
        return notifications.size();
    }

private:
    enum class State { Starting, Serving, Failed };

    // GDBus checks the argument types of incoming calls against this description before the
    // handler runs. Change the arguments of Notify here and the format string in answer()
    // together.
    static constexpr const char* kIntrospection =
        "<node>"
        " <interface name='org.freedesktop.Notifications'>"
        "  <method name='GetCapabilities'><arg type='as' name='capabilities' direction='out'/></method>"
        "  <method name='Notify'>"
        "   <arg type='s' name='app_name' direction='in'/>"
        "   <arg type='u' name='replaces_id' direction='in'/>"
        "   <arg type='s' name='app_icon' direction='in'/>"
        "   <arg type='s' name='summary' direction='in'/>"
        "   <arg type='s' name='body' direction='in'/>"
        "   <arg type='as' name='actions' direction='in'/>"
        "   <arg type='a{sv}' name='hints' direction='in'/>"
        "   <arg type='i' name='expire_timeout' direction='in'/>"
        "   <arg type='u' name='id' direction='out'/>"
        "  </method>"
        "  <method name='CloseNotification'><arg type='u' name='id' direction='in'/></method>"
        "  <method name='GetServerInformation'>"
        "   <arg type='s' name='name' direction='out'/>"
        "   <arg type='s' name='vendor' direction='out'/>"
        "   <arg type='s' name='version' direction='out'/>"
        "   <arg type='s' name='spec_version' direction='out'/>"
        "  </method>"
        "  <signal name='NotificationClosed'><arg type='u' name='id'/><arg type='u' name='reason'/></signal>"
        "  <signal name='ActionInvoked'><arg type='u' name='id'/><arg type='s' name='action_key'/></signal>"
        " </interface>"
        "</node>";

    void run(const std::string& address) {
        GMainContext* context = g_main_context_new();
        // GDBus delivers calls to the context that is the thread's default when the object is
        // registered. Without this push they would go to the global default context, which this
        // thread does not run.
        g_main_context_push_thread_default(context);
        GMainLoop* loop = g_main_loop_new(context, FALSE);
        GError* failure = nullptr;
        GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &failure);
        GDBusNodeInfo* node = nullptr;
        guint registration = 0;
        std::string why;
        if (connection == nullptr) {
            why = std::string("cannot connect to the bus: ") + (failure ? failure->message : "?");
        } else {
            node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
            // The two empty slots are the property getter and setter; the interface declares no
            // properties.
            static const GDBusInterfaceVTable table{&NotificationRecorder::onMethodCall, nullptr, nullptr, {}};
            // Registered before the name is requested, so a client that finds the name also finds
            // the object.
            registration = g_dbus_connection_register_object(connection, "/org/freedesktop/Notifications",
                                                             node->interfaces[0], &table, this, nullptr, &failure);
            if (registration == 0) {
                why = std::string("cannot register the object: ") + (failure ? failure->message : "?");
            } else {
                // 4: do not queue; the answer 1 means the name is ours.
                GVariant* reply = g_dbus_connection_call_sync(
                    connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                    g_variant_new("(su)", "org.freedesktop.Notifications", 4u), G_VARIANT_TYPE("(u)"),
                    G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &failure);
                guint32 answer = 0;
                if (reply != nullptr) {
                    g_variant_get(reply, "(u)", &answer);
                    g_variant_unref(reply);
                }
                // answer stays 0 when the call itself fails, so one test covers both cases. If
                // another connection holds the name, the bus replies 3 without a GError and the
                // reason ends in "3".
                if (answer != 1) {
                    why = std::string("cannot own the notification service's name: ") +
                          (failure ? failure->message : std::to_string(answer));
                }
            }
        }
        if (failure != nullptr) g_error_free(failure);

        {
            std::lock_guard lock(guard);
            startError = why;
            state = why.empty() ? State::Serving : State::Failed;
            // Set only on success, so stop() never sees a loop that will not be run.
            if (why.empty()) mainLoop = loop;
        }
        started.notify_all();
        if (why.empty()) g_main_loop_run(loop);
        {
            std::lock_guard lock(guard);
            mainLoop = nullptr;
        }

        // A failed start comes through here too, hence the checks for steps that were never
        // reached.
        if (registration != 0) g_dbus_connection_unregister_object(connection, registration);
        if (node != nullptr) g_dbus_node_info_unref(node);
        if (connection != nullptr) {
            g_dbus_connection_close_sync(connection, nullptr, nullptr);
            g_object_unref(connection);
        }
        g_main_loop_unref(loop);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    static void onMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
        static_cast<NotificationRecorder*>(self)->answer(method, parameters, invocation);
    }

    // Each branch completes the invocation exactly once; a branch that did not would leave the
    // caller waiting for its timeout.
    void answer(const std::string& method, GVariant* parameters, GDBusMethodInvocation* invocation) {
        if (method == "GetCapabilities") {
            const gchar* capabilities[] = {"body", nullptr};
            g_dbus_method_invocation_return_value(invocation,
                                                  g_variant_new("(^as)", const_cast<gchar**>(capabilities)));
        } else if (method == "GetServerInformation") {
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "recorder", "test", "1", "1.2"));
        } else if (method == "CloseNotification") {
            // A null value sends an empty reply. The recorded notification stays in the list, so
            // closing one does not lower count().
            g_dbus_method_invocation_return_value(invocation, nullptr);
        } else if (method == "Notify") {
            const gchar* appName = nullptr;
            guint32 replacesId = 0;
            const gchar* icon = nullptr;
            const gchar* summary = nullptr;
            const gchar* body = nullptr;
            gint32 expire = 0;
            // The & formats borrow strings owned by parameters, so nothing is freed here, and
            // push_back copies them. The two nulls skip actions and hints.
            g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &appName, &replacesId, &icon, &summary, &body, nullptr,
                          nullptr, &expire);
            guint32 id = 0;
            {
                std::lock_guard lock(guard);
                notifications.push_back({appName, replacesId, icon, summary, body, expire});
                // The new size serves as the id: the first notification gets 1, and 0 is not
                // handed out. A second one with replacesId 1 is stored as a separate entry and
                // gets id 2.
                id = static_cast<guint32>(notifications.size());
            }
            // Sent after the entry is stored, so a client that has its reply can rely on count()
            // including it.
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
        } else {
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                                       method.c_str());
        }
    }

    // Guards state, startError, mainLoop and notifications; mutable so that the const readers can
    // lock it.
    mutable std::mutex guard;
    std::condition_variable started;
    State state = State::Starting;
    std::string startError;
    GMainLoop* mainLoop = nullptr;
    std::vector<Notification> notifications;
    std::thread serviceThread;
};

}  // namespace qv::test
