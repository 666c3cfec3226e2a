/*
 * Keeps one process per data folder with flock on a lock file, and carries a one-line request from
 * a later start to the holder over a Unix socket beside it. The lock is taken before listening,
 * because listening unlinks the socket file. Each connection becomes a heap Request, whose
 * asynchronous read ends by calling the show function. ask_to_show is the other end: it connects,
 * writes the id with a newline and closes. Requests are handled only while the GLib main loop
 * runs.
 */
#include "platform/single_instance.hpp"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/un.h>
#include <thread>

#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>

#include "base/unique_fd.hpp"

namespace tess::platform {

namespace {

constexpr char const* lock_name = "instance.lock";
constexpr char const* socket_name = "instance.socket";
// A startup-notification id is short printable ASCII; anything else is
// dropped and the window is shown without it.
constexpr std::size_t startup_id_limit = 200;

std::string valid_startup_id(std::string_view text)
{
    if (text.size() > startup_id_limit)
        return {};
    for (char c : text) {
        // Bytes from 0x80 up are refused whether char is signed or not: they are negative or above
        // 0x7e.
        if (c < 0x20 || c > 0x7e)
            return {};
    }
    return std::string(text);
}

// GIO cuts a path longer than the socket address holds, which would name
// another file: such a folder gets no socket.
Result<GSocketAddress*> socket_address(std::filesystem::path const& folder)
{
    auto const path = (folder / socket_name).string();
    // The >= keeps room for the closing NUL: with Linux's 108 bytes the longest path is 107.
    if (path.size() >= sizeof(sockaddr_un {}.sun_path))
        return std::unexpected(DesktopToolError::io_error("the data folder's path is too long for a socket"));
    // The caller owns this reference and must drop it.
    return g_unix_socket_address_new(path.c_str());
}

using ShowFunction = std::function<void(std::string const&)>;

// One later start's request, read without blocking the main loop.
struct Request {
    GSocketConnection* connection;
    GCancellable* cancellable;
    ShowFunction show;
    // Larger than the longest valid id, so an overlong one still reads as more than 200 characters
    // and is refused instead of being cut to fit.
    std::array<char, startup_id_limit + 2> buffer {};
};

void on_request_read(GObject* stream, GAsyncResult* result, gpointer data)
{
    // Takes over the Request made in on_incoming, so it is freed on return; its two GObject
    // references are dropped by hand below.
    std::unique_ptr<Request> request(static_cast<Request*>(data));
    gssize const got = g_input_stream_read_finish(G_INPUT_STREAM(stream), result, nullptr);
    // Once listening has stopped, show must not run. A failed or empty read still shows the
    // window, with an empty id.
    if (!g_cancellable_is_cancelled(request->cancellable)) {
        std::string_view text(request->buffer.data(), got > 0 ? static_cast<std::size_t>(got) : 0);
        request->show(valid_startup_id(text.substr(0, text.find('\n'))));
    }
    g_object_unref(request->connection);
    g_object_unref(request->cancellable);
}

}

struct SingleInstance::State {
    UniqueFd lock;
    GSocketService* service { nullptr };
    GCancellable* cancellable { g_cancellable_new() };
    ShowFunction show;

    ~State()
    {
        // Members are destroyed after this body, so listening ends while the lock member still
        // stands.
        stop_listening();
        g_object_unref(cancellable);
    }

    // Runs a second time from the destructor after a failed listen; the null service ends that
    // call early.
    void stop_listening()
    {
        g_cancellable_cancel(cancellable);
        if (!service)
            return;
        g_socket_service_stop(service);
        g_socket_listener_close(G_SOCKET_LISTENER(service));
        g_object_unref(service);
        service = nullptr;
    }
};

namespace {

gboolean on_incoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer data)
{
    auto& state = *static_cast<SingleInstance::State*>(data);
    // The read may end after the State is gone, so the request holds its own references and a copy
    // of show.
    auto* request = new Request { G_SOCKET_CONNECTION(g_object_ref(connection)),
        G_CANCELLABLE(g_object_ref(state.cancellable)), state.show };
    g_input_stream_read_async(g_io_stream_get_input_stream(G_IO_STREAM(connection)), request->buffer.data(),
        request->buffer.size(), G_PRIORITY_DEFAULT, request->cancellable, on_request_read, request);
    return TRUE;
}

// Only the lock's holder gets here, so a socket file left by an earlier run
// is its own to replace.
Result<void> listen(SingleInstance::State& state, std::filesystem::path const& folder)
{
    auto address = socket_address(folder);
    if (!address)
        return std::unexpected(address.error());
    ::unlink((folder / socket_name).c_str());
    state.service = g_socket_service_new();
    GError* error = nullptr;
    bool const added = g_socket_listener_add_address(G_SOCKET_LISTENER(state.service), *address, G_SOCKET_TYPE_STREAM,
        G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, &error);
    g_object_unref(*address);
    if (!added) {
        auto failure = DesktopToolError::io_error(error->message);
        g_error_free(error);
        state.stop_listening();
        return std::unexpected(failure);
    }
    // Connected before the start so that no connection arrives without a handler. The handler
    // keeps a bare pointer: the State must stay at its address, which moving its unique_ptr does
    // not change.
    g_signal_connect(state.service, "incoming", G_CALLBACK(on_incoming), &state);
    g_socket_service_start(state.service);
    return {};
}

}

SingleInstance::SingleInstance(std::unique_ptr<State> state)
    : m_state(std::move(state))
{
}

SingleInstance::~SingleInstance() = default;

Result<std::unique_ptr<SingleInstance>> SingleInstance::claim(std::filesystem::path const& folder, ShowFunction show,
    std::chrono::milliseconds wait)
{
    // An flock lock belongs to the open file description, which a child's inherited descriptor
    // would share; O_CLOEXEC keeps a spawned program from holding the lock on.
    UniqueFd lock(::open((folder / lock_name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!lock.is_open())
        return std::unexpected(DesktopToolError::io_error_from_errno(errno));
    auto const until = std::chrono::steady_clock::now() + wait;
    while (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK)
            return std::unexpected(DesktopToolError::io_error_from_errno(errno));
        // Checked after a failed try, so a wait of zero still tries once. With 120 ms the tries
        // come at about 0, 50, 100 and 150 ms.
        if (std::chrono::steady_clock::now() >= until)
            return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    auto state = std::make_unique<State>();
    state->lock = std::move(lock);
    state->show = std::move(show);
    // Without the socket the program still runs alone; a later start then
    // cannot bring this window forward.
    if (auto listening = listen(*state, folder); !listening)
        std::fprintf(stderr, "Tessellarium cannot listen for later starts: %s\n", listening.error().text().c_str());
    // The constructor is private, out of make_unique's reach.
    return std::unique_ptr<SingleInstance>(new SingleInstance(std::move(state)));
}

Result<void> ask_to_show(std::filesystem::path const& folder, std::string_view startup_id)
{
    auto address = socket_address(folder);
    if (!address)
        return std::unexpected(address.error());
    GSocketClient* client = g_socket_client_new();
    // In seconds; it bounds the socket's blocking calls, so a hung program cannot hold up this
    // start for good.
    g_socket_client_set_timeout(client, 2);
    GSocketConnection* connection = nullptr;
    GError* error = nullptr;
    // The running program takes its lock a moment before it listens.
    for (int attempt = 0; attempt < 20 && !connection; ++attempt) {
        // Twenty tries have 19 pauses, about 1.9 seconds when each connection is refused at once.
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // GLib wants the error null before each call; only the last try's error is left to report.
        g_clear_error(&error);
        connection = g_socket_client_connect(client, G_SOCKET_CONNECTABLE(*address), nullptr, &error);
    }
    g_object_unref(*address);
    g_object_unref(client);
    if (!connection) {
        auto failure = DesktopToolError::io_error(error->message);
        g_error_free(error);
        return std::unexpected(failure);
    }
    // An invalid id leaves just the newline, which still asks for the window.
    std::string const line = valid_startup_id(startup_id) + "\n";
    bool const sent = g_output_stream_write_all(g_io_stream_get_output_stream(G_IO_STREAM(connection)), line.data(),
        line.size(), nullptr, nullptr, &error);
    g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
    g_object_unref(connection);
    if (!sent) {
        auto failure = DesktopToolError::io_error(error->message);
        g_error_free(error);
        return std::unexpected(failure);
    }
    return {};
}

}
