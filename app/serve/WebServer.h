// The HTTP server of `serve`, `fly --serve` and `view`: the viewer page and
// its files, and the API over a live simulation or a recorded trace. Safe by
// default: it listens on the loopback address only, every API request needs
// the token printed at start, and a request whose Host or Origin is not the
// server's own is refused, so that no other web page can drive it.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "serve/LiveLink.h"

namespace httplib {
class Server;
}

namespace app {

// What a server shows: a live simulation (its link) or a replay.
class ViewSource {
public:
    virtual ~ViewSource() = default;
    // {"mode": "live"|"replay", ...}
    virtual std::string Info() = 0;
    // `time`: the query's t (replay: the time to show; "" the start).
    virtual LinkReply State(const std::string& time) = 0;
    virtual LinkReply Command(const std::string& body) = 0;
    virtual LinkReply Until(const std::string& body, double wallSeconds) = 0;
    // The ground track of a vessel over its body (replay: the whole trace).
    virtual LinkReply Track(const std::string& vessel) = 0;
    // The live link behind the stream; null for a replay.
    virtual LiveLink* Live() = 0;
};

// A live simulation's source: everything goes through its link.
class LiveSource : public ViewSource {
public:
    explicit LiveSource(LiveLink& link) : link_(link) {}
    std::string Info() override;
    LinkReply State(const std::string& time) override;
    LinkReply Command(const std::string& body) override { return link_.Command(body); }
    LinkReply Until(const std::string& body, double wallSeconds) override { return link_.Until(body, wallSeconds); }
    LinkReply Track(const std::string& vessel) override;
    LiveLink* Live() override { return &link_; }

private:
    LiveLink& link_;
};

struct ServerOptions {
    std::string listen = "127.0.0.1";  // the address listened on
    int port = 0;                      // 0: any free port
    std::string token;                 // empty: a fresh random one
};

// The folder of the viewer page: installed beside the program, or the
// source tree's web/; empty when neither exists.
std::string WebDir();

class WebServer {
public:
    WebServer(const ServerOptions& options, ViewSource& source);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Binds and starts serving on a thread of its own. False with a message
    // when the address or port cannot be had or the page is missing.
    bool Start(std::string& error);
    // http://ADDRESS:PORT/?token=TOKEN
    std::string Url() const;
    int Port() const { return port_; }
    // Ends every request and the server's threads.
    void Stop();

private:
    void Routes();

    ServerOptions options_;
    ViewSource& source_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    std::string token_;
    std::atomic<int> openStreams_{0};
};

// The ServerOptions of the command line: --port, --listen; a warning on
// standard error for an address other than a loopback one. False with a
// message for a port outside 0..65535.
bool CheckServerOptions(const ServerOptions& options, std::string& error);

// For the command lines of serve, fly and view.
constexpr const char* kListenHelp =
    "Address to listen on (default 127.0.0.1, this machine only; another address lets other machines "
    "reach the simulation, and a warning says so).";
constexpr const char* kPortHelp = "Port to listen on (default: a free one, printed at start).";

}  // namespace app
