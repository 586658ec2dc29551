// The bridge's life: finding the bus (the display's AT_SPI_BUS, else the session bus's
// org.a11y.Bus), connecting and registering with the registry without ever blocking (every call
// is asynchronous, every byte moves in the display backend's one wait), answering calls through
// the object server, and once registered telling what happens (window_events.cpp).
#include "platform/accessibility/bridge.h"

#include "platform/accessibility/accessible.h"
#include "platform/accessibility/key_forwarding.h"
#include "platform/accessibility/object_server.h"
#include "platform/accessibility/window_events.h"
#include "platform/display/backend.h"

#include <dbus/dbus.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace accessibility {

namespace {

using clock = display::clock;

// Calls handled in one turn of the wait, so that a flood of calls cannot hold up input and paint.
constexpr int calls_per_turn = 32;
// How long the end of the program waits for what is still to be told to go out.
constexpr auto farewell = std::chrono::milliseconds(200);
// A local bus connects in microseconds; one that has not in this long is not one to use.
constexpr auto connect_limit = std::chrono::seconds(2);
// What the bus may leave unread of ours before it is dropped: a bus that reads nothing would
// otherwise have every reply and event kept in memory without end. Far above what a reader asks
// for at once (the notice's whole tree is a few KiB).
constexpr long unread_limit = 1 << 20;
// What is read from the bus ahead of the calls being handled (libdbus stops reading there).
constexpr long read_ahead = 1 << 20;
// The largest message taken from the bus; a larger one ends the connection.
constexpr long largest_message = 4 << 20;

// Only local buses: any other transport would make the start of a connection a network wait.
bool local_address(const std::string& address) {
    std::size_t start = 0;
    while (start <= address.size()) {
        const std::size_t end = std::min(address.find(';', start), address.size());
        const std::string entry = address.substr(start, end - start);
        if (!entry.empty() && entry.rfind("unix:", 0) != 0) return false;
        start = end + 1;
    }
    return !address.empty();
}

// libdbus opens a socket with a blocking connect(), and a listener that accepts nothing (its
// backlog full) holds that call for good. So the connection is opened on a thread of its own,
// which the program waits for only in its one wait and for `connect_limit` at most; a connection
// that comes after the program stopped waiting is closed by that thread.
class opening {
public:
    explicit opening(const std::string& address) : s_(std::make_shared<shared>()) {
        s_->event = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (s_->event < 0) return;
        ++unfinished;
        try {
            std::thread([s = s_, address] { open(*s, address); }).detach();
        } catch (const std::system_error&) {
            --unfinished;
            s_->finished = true;
        }
    }
    ~opening() {
        std::lock_guard lock(s_->m);
        s_->abandoned = true;
        if (s_->conn != nullptr) discard(s_->conn);
        s_->conn = nullptr;
    }
    opening(const opening&) = delete;
    opening& operator=(const opening&) = delete;

    int fd() const { return s_->event; }
    // The connection once the thread is done (null when it could not be opened); nothing before.
    std::optional<DBusConnection*> take() {
        std::lock_guard lock(s_->m);
        if (!s_->finished && s_->event >= 0) return std::nullopt;
        return std::exchange(s_->conn, nullptr);
    }
    // A thread still inside libdbus: the library's caches cannot be given back under it.
    static bool any_unfinished() { return unfinished.load() != 0; }

private:
    struct shared {
        std::mutex m;
        DBusConnection* conn = nullptr;
        bool finished = false;
        bool abandoned = false;
        int event = -1;
        ~shared() {
            if (event >= 0) ::close(event);
        }
    };

    static void open(shared& s, const std::string& address) {
        DBusError err;
        dbus_error_init(&err);
        DBusConnection* c = dbus_connection_open_private(address.c_str(), &err);
        dbus_error_free(&err);
        {
            std::lock_guard lock(s.m);
            s.finished = true;
            if (s.abandoned) {
                if (c != nullptr) discard(c);
            } else {
                s.conn = c;
                const std::uint64_t one = 1;
                [[maybe_unused]] const auto written = ::write(s.event, &one, sizeof one);
            }
        }
        --unfinished;
    }
    static void discard(DBusConnection* c) {
        dbus_connection_close(c);
        dbus_connection_unref(c);
    }

    std::shared_ptr<shared> s_;
    static inline std::atomic<int> unfinished{0};
};

} // namespace

struct bridge::session final : display::wait_source {
    enum class phase { unstarted, connecting, asking_session, registering, registered, done };

    phase now = phase::unstarted;
    std::unique_ptr<opening> opened; // while connecting
    phase after_connect = phase::done;
    clock::time_point connect_deadline;
    DBusConnection* conn = nullptr;
    bool lost = false;
    std::vector<DBusWatch*> watches;
    struct timer {
        DBusTimeout* timeout;
        clock::time_point start;
    };
    std::vector<timer> timers;
    application_info app;
    std::unique_ptr<window_events> events; // once registered
    std::unique_ptr<key_forwarding> keys;  // once registered
    bool used = false;                     // libdbus has been used, and has caches to give back
    std::optional<std::string> move_to;    // the accessibility bus, as the session bus named it

    session() {
        if (display::backend* b = display::current()) b->add_wait_source(this);
        else now = phase::done;
    }
    ~session() override {
        leave();
        if (display::backend* b = display::current()) b->remove_wait_source(this);
    }

    // ---- The wait ----------------------------------------------------------------------------------

    interest wanted() override {
        interest want;
        if (now == phase::done) return want;
        if (now == phase::unstarted || lost) {
            want.ready = true;
            return want;
        }
        if (now == phase::connecting) {
            want.fd = opened->fd();
            want.events = POLLIN;
            want.deadline = connect_deadline;
            return want;
        }
        for (DBusWatch* w : watches) {
            if (!dbus_watch_get_enabled(w)) continue;
            want.fd = dbus_watch_get_unix_fd(w);
            const unsigned flags = dbus_watch_get_flags(w);
            if (flags & DBUS_WATCH_READABLE) want.events |= POLLIN;
            if (flags & DBUS_WATCH_WRITABLE) want.events |= POLLOUT;
        }
        for (const timer& t : timers) {
            if (!dbus_timeout_get_enabled(t.timeout)) continue;
            const auto due = t.start + std::chrono::milliseconds(dbus_timeout_get_interval(t.timeout));
            if (!want.deadline || due < *want.deadline) want.deadline = due;
        }
        want.ready = conn != nullptr && dbus_connection_get_dispatch_status(conn) == DBUS_DISPATCH_DATA_REMAINS;
        return want;
    }

    void run(short revents) override {
        if (now == phase::unstarted) return start();
        if (now == phase::connecting) return connected();
        if (lost) return leave();
        if (conn == nullptr) return;
        if (revents != 0) {
            unsigned flags = 0;
            if (revents & POLLIN) flags |= DBUS_WATCH_READABLE;
            if (revents & POLLOUT) flags |= DBUS_WATCH_WRITABLE;
            if (revents & POLLERR) flags |= DBUS_WATCH_ERROR;
            if (revents & POLLHUP) flags |= DBUS_WATCH_HANGUP;
            // Handling a watch may add or remove watches.
            const std::vector<DBusWatch*> before = watches;
            for (DBusWatch* w : before)
                if (std::find(watches.begin(), watches.end(), w) != watches.end() && dbus_watch_get_enabled(w))
                    dbus_watch_handle(w, flags & (dbus_watch_get_flags(w) | DBUS_WATCH_ERROR | DBUS_WATCH_HANGUP));
        }
        const auto time = clock::now();
        const std::vector<timer> due = timers;
        for (const timer& t : due) {
            if (!dbus_timeout_get_enabled(t.timeout) ||
                t.start + std::chrono::milliseconds(dbus_timeout_get_interval(t.timeout)) > time)
                continue;
            for (timer& live : timers)
                if (live.timeout == t.timeout) live.start = time;
            dbus_timeout_handle(t.timeout);
        }
        for (int i = 0; i < calls_per_turn && conn != nullptr && !lost && !move_to; ++i)
            if (dbus_connection_dispatch(conn) != DBUS_DISPATCH_DATA_REMAINS) break;
        if (conn != nullptr && dbus_connection_get_outgoing_size(conn) > unread_limit) give_up();
        if (lost) return leave();
        // The session bus has said where the accessibility bus is; a connection is not closed
        // while it is being dispatched, so the move waits until here.
        if (move_to) {
            const std::string address = std::move(*move_to);
            move_to.reset();
            close();
            connect(address, phase::registering);
        }
    }

    // ---- Finding the bus --------------------------------------------------------------------------

    void start() {
        display::backend* b = display::current();
        const std::optional<std::string> address = b != nullptr ? b->accessibility_bus() : std::nullopt;
        if (address) return connect(*address, phase::registering);
        // No announcement on the display: the session bus knows where the accessibility bus is,
        // when the desktop has one.
        if (const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS"); bus != nullptr && *bus != '\0')
            return connect(bus, phase::asking_session);
        now = phase::done;
    }

    void connect(const std::string& address, phase next) {
        if (!local_address(address)) {
            now = phase::done;
            return;
        }
        used = true;
        opened = std::make_unique<opening>(address);
        if (opened->fd() < 0) {
            opened.reset();
            now = phase::done;
            return;
        }
        after_connect = next;
        connect_deadline = clock::now() + connect_limit;
        now = phase::connecting;
    }

    void connected() {
        const std::optional<DBusConnection*> c = opened->take();
        if (!c && clock::now() < connect_deadline) return;
        opened.reset(); // a connection that comes later is closed as it comes
        conn = c.value_or(nullptr);
        if (conn == nullptr) {
            now = phase::done;
            return;
        }
        now = after_connect;
        dbus_connection_set_exit_on_disconnect(conn, FALSE);
        dbus_connection_set_max_received_size(conn, read_ahead);
        dbus_connection_set_max_message_size(conn, largest_message);
        dbus_connection_set_watch_functions(conn, &session::add_watch, &session::remove_watch, &session::toggle_watch,
                                            this, nullptr);
        dbus_connection_set_timeout_functions(conn, &session::add_timeout, &session::remove_timeout,
                                              &session::toggle_timeout, this, nullptr);
        dbus_connection_add_filter(conn, &session::filter, this, nullptr);
        // Hello names us on the bus; dbus_bus_register would wait for the answer.
        call(method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello"),
             [this](DBusMessage* r) { on_hello(r); });
    }

    void on_hello(DBusMessage* reply) {
        const char* name = nullptr;
        if (!dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID)) return give_up();
        dbus_bus_set_unique_name(conn, name);
        app.bus_name = name;
        if (now == phase::asking_session) {
            call(method_call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"),
                 [this](DBusMessage* r) { on_address(r); });
            return;
        }
        app.program = bus_text(program_invocation_short_name);
        message_ptr embed = method_call("org.a11y.atspi.Registry", root_path, "org.a11y.atspi.Socket", "Embed");
        if (embed) writer(embed.get()).ref({app.bus_name, root_path});
        call(std::move(embed), [this](DBusMessage* r) { on_embedded(r); });
    }

    void on_address(DBusMessage* reply) {
        const char* address = nullptr;
        if (!dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &address, DBUS_TYPE_INVALID)) return give_up();
        move_to = address;
    }

    void on_embedded(DBusMessage* reply) {
        DBusMessageIter it, ref;
        if (!dbus_message_has_signature(reply, "(so)") || !dbus_message_iter_init(reply, &it)) return give_up();
        dbus_message_iter_recurse(&it, &ref);
        const char* bus = nullptr;
        const char* path = nullptr;
        dbus_message_iter_get_basic(&ref, &bus);
        dbus_message_iter_next(&ref);
        dbus_message_iter_get_basic(&ref, &path);
        app.desktop = {bus, path};
        now = phase::registered;
        events = std::make_unique<window_events>(conn, app);
        keys = std::make_unique<key_forwarding>(conn);
    }

    // Sends a call; `done` gets the reply, or nothing happens on an error (the bus is then of no
    // use to us, and we leave it).
    void call(message_ptr message, std::function<void(DBusMessage*)> done) {
        if (!message) return give_up();
        DBusPendingCall* pending = nullptr;
        const bool sent =
            dbus_connection_send_with_reply(conn, message.get(), &pending, DBUS_TIMEOUT_USE_DEFAULT) && pending;
        if (!sent) return give_up();
        struct waiting {
            session* self;
            std::function<void(DBusMessage*)> done;
        };
        dbus_pending_call_set_notify(
            pending,
            [](DBusPendingCall* p, void* data) {
                auto* w = static_cast<waiting*>(data);
                DBusMessage* r = dbus_pending_call_steal_reply(p);
                if (r == nullptr) return;
                if (dbus_message_get_type(r) == DBUS_MESSAGE_TYPE_METHOD_RETURN) w->done(r);
                else w->self->give_up();
                dbus_message_unref(r);
            },
            new waiting{this, std::move(done)}, [](void* data) { delete static_cast<waiting*>(data); });
        dbus_pending_call_unref(pending);
    }

    // The bus refused us or went away: the program goes on as if there had been none. What
    // was made for the bus goes at the next turn of the wait, not here: this may be called from
    // within a key's wait for the registry.
    void give_up() { lost = true; }

    void close() {
        if (conn == nullptr) return;
        dbus_connection_close(conn);
        dbus_connection_unref(conn);
        conn = nullptr;
        watches.clear();
        timers.clear();
    }

    void leave() {
        opened.reset();
        keys.reset();
        events.reset();
        if (conn != nullptr && !lost) {
            // What was told last (the window going) should still reach the readers, but the
            // program's end is not held up for a bus that does not take it.
            const auto until = clock::now() + farewell;
            while (dbus_connection_has_messages_to_send(conn) && clock::now() < until)
                dbus_connection_read_write(
                    conn, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(until - clock::now()).count()));
        }
        close();
        lost = false;
        now = phase::done;
    }

    // ---- Calls from the bus -----------------------------------------------------------------------

    static DBusHandlerResult filter(DBusConnection*, DBusMessage* message, void* data) {
        auto* self = static_cast<session*>(data);
        if (dbus_message_is_signal(message, DBUS_INTERFACE_LOCAL, "Disconnected")) {
            self->give_up();
            return DBUS_HANDLER_RESULT_HANDLED;
        }
        if (self->keys && self->keys->on_signal(message)) return DBUS_HANDLER_RESULT_HANDLED;
        if (self->now != phase::registering && self->now != phase::registered)
            return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        message_ptr r = answer(message, self->app);
        if (!r) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        // A caller that leaves the replies unread is not answered further; the turn's end drops it.
        if (dbus_connection_get_outgoing_size(self->conn) > unread_limit) return DBUS_HANDLER_RESULT_HANDLED;
        if (!dbus_message_get_no_reply(message)) dbus_connection_send(self->conn, r.get(), nullptr);
        return DBUS_HANDLER_RESULT_HANDLED;
    }

    static dbus_bool_t add_watch(DBusWatch* w, void* data) {
        static_cast<session*>(data)->watches.push_back(w);
        return TRUE;
    }
    static void remove_watch(DBusWatch* w, void* data) { std::erase(static_cast<session*>(data)->watches, w); }
    static void toggle_watch(DBusWatch*, void*) {} // asked afresh before every wait
    static dbus_bool_t add_timeout(DBusTimeout* t, void* data) {
        static_cast<session*>(data)->timers.push_back({t, clock::now()});
        return TRUE;
    }
    static void remove_timeout(DBusTimeout* t, void* data) {
        std::erase_if(static_cast<session*>(data)->timers, [&](const timer& x) { return x.timeout == t; });
    }
    static void toggle_timeout(DBusTimeout* t, void* data) {
        for (timer& x : static_cast<session*>(data)->timers)
            if (x.timeout == t) x.start = clock::now();
    }
};

bridge::bridge() : s_(std::make_unique<session>()) {}

bridge::~bridge() {
    const bool used = s_->used;
    s_.reset();
    // libdbus keeps caches for the life of the process; a program that used it gives them back,
    // unless a connection is still being opened with them.
    if (used && !opening::any_unfinished()) dbus_shutdown();
}

} // namespace accessibility
