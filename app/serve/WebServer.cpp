// The HTTP server, with cpp-httplib.
#include "serve/WebServer.h"

#include <httplib.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <random>

#include <nlohmann/json.hpp>

#include "Executable.h"
#include "script/Script.h"

namespace app {

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Threads that answer requests: every open stream and wait holds one.
constexpr size_t kWorkerThreads = 96;
// Streams open at once; more are refused (503) so that plain requests
// always find a thread.
constexpr int kMaxStreams = 64;
// Stream rates a client may ask for, states a second.
constexpr double kMinStreamRate = 0.1;
constexpr double kMaxStreamRate = 60;
constexpr double kDefaultStreamRate = 10;
// Wall time /api/until waits at most, s (its own timeout is simulation time).
constexpr double kDefaultUntilWall = 600;
constexpr double kMaxUntilWall = 3600;
// Largest request body: one script line, or one condition.
constexpr size_t kMaxBody = 64 * 1024;
// Random bits of the token.
constexpr int kTokenBytes = 16;

std::string RandomToken() {
    std::random_device random;
    std::string token;
    char hex[3];
    for (int i = 0; i < kTokenBytes; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned>(random() & 0xff));
        token += hex;
    }
    return token;
}

// Compares in a time that does not depend on where the texts differ.
bool SameSecret(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char differ = 0;
    for (size_t i = 0; i < a.size(); ++i) differ |= static_cast<unsigned char>(a[i] ^ b[i]);
    return differ == 0;
}

bool IsLoopback(const std::string& address) {
    return address == "localhost" || address == "::1" || address.rfind("127.", 0) == 0;
}

// A host that no name resolves to: an IPv4 or bracketed IPv6 literal. A
// page of another site cannot reach the server under such a host by
// changing what its own name resolves to.
bool IsAddressLiteral(const std::string& host) {
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        return host.find_first_not_of("0123456789abcdefABCDEF:.", 1) == host.size() - 1;
    }
    return !host.empty() && host.find_first_not_of("0123456789.") == std::string::npos;
}

void Reply(httplib::Response& res, const LinkReply& reply) {
    res.status = reply.status;
    res.set_content(reply.body, "application/json");
}

void Refuse(httplib::Response& res, int status, const std::string& message) {
    Reply(res, {status, ErrorJson(message)});
}

// The number of a query parameter, with a default and a range.
bool ParamNumber(const httplib::Request& req, const char* name, double fallback, double low, double high,
                 double& value, std::string& error) {
    value = fallback;
    if (!req.has_param(name)) return true;
    const std::string text = req.get_param_value(name);
    if (!ParseNumber(text, value) || value < low || value > high) {
        char range[96];
        std::snprintf(range, sizeof range, " is not a number from %g to %g", low, high);
        error = std::string(name) + "=" + text + range;
        return false;
    }
    return true;
}

}  // namespace

std::string WebDir() {
    std::error_code ec;
    const std::string exe = platform::ExecutablePath();
    if (!exe.empty()) {
        const fs::path installed = (fs::path(exe).parent_path() / KORVAN_INSTALL_WEB_FROM_BIN).lexically_normal();
        if (fs::is_regular_file(installed / "index.html", ec)) return installed.string();
    }
    return fs::is_regular_file(fs::path(KORVAN_SOURCE_WEB_DIR) / "index.html", ec) ? std::string(KORVAN_SOURCE_WEB_DIR)
                                                                                   : std::string();
}

std::string LiveSource::Info() { return json{{"mode", "live"}}.dump(); }

LinkReply LiveSource::State(const std::string& time) {
    if (!time.empty()) return {400, ErrorJson("t= is for replays: a live simulation shows its present")};
    const std::shared_ptr<const StateText> state = link_.State();
    if (!state) return {503, ErrorJson("no state published yet")};
    return {200, state->Json()};
}

LinkReply LiveSource::Track(const std::string&) {
    return {404, ErrorJson("a live simulation keeps no track: the page draws it from the stream")};
}

bool CheckServerOptions(const ServerOptions& options, std::string& error) {
    if (options.port < 0 || options.port > 65535) {
        error = "--port " + std::to_string(options.port) + ": a port is 0 (any free one) to 65535";
        return false;
    }
    if (!IsLoopback(options.listen)) {
        std::cerr << "korvan-sim: warning: listening on " << options.listen
                  << ", not on this machine's loopback address alone: whoever reaches it and has the token can "
                     "drive the simulation and write files where it runs.\n";
    }
    return true;
}

WebServer::WebServer(const ServerOptions& options, ViewSource& source)
    : options_(options), source_(source), server_(std::make_unique<httplib::Server>()) {
    token_ = options_.token.empty() ? RandomToken() : options_.token;
}

WebServer::~WebServer() { Stop(); }

std::string WebServer::Url() const {
    const std::string host = options_.listen.find(':') != std::string::npos ? "[" + options_.listen + "]"
                             : options_.listen == "0.0.0.0"                ? std::string("127.0.0.1")
                                                                           : options_.listen;
    return "http://" + host + ":" + std::to_string(port_) + "/?token=" + token_;
}

bool WebServer::Start(std::string& error) {
    const std::string web = WebDir();
    if (web.empty()) {
        error = "the viewer's page is missing (neither installed beside the program nor in the source tree)";
        return false;
    }
    server_->new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
    server_->set_payload_max_length(kMaxBody);
    server_->set_mount_point("/", web);
    // In a build tree three.js comes from the system's copy and the maps
    // from the build; an install ships both in the page's own folder.
    std::error_code ec;
    if (!fs::is_directory(fs::path(web) / "three", ec)) server_->set_mount_point("/three", KORVAN_THREE_DIR);
    if (!fs::is_directory(fs::path(web) / "maps", ec)) server_->set_mount_point("/maps", KORVAN_MAPS_DIR);
    server_->set_file_extension_and_mimetype_mapping("js", "text/javascript");
    server_->set_file_extension_and_mimetype_mapping("czml", "application/json");
    server_->set_default_headers({{"X-Content-Type-Options", "nosniff"},
                                  {"Cache-Control", "no-store"},
                                  {"Content-Security-Policy", "default-src 'self'; style-src 'self' 'unsafe-inline'"}});
    Routes();
    if (options_.port == 0) {
        port_ = server_->bind_to_any_port(options_.listen);
        if (port_ < 0) port_ = 0;
    } else if (server_->bind_to_port(options_.listen, options_.port)) {
        port_ = options_.port;
    }
    if (port_ <= 0) {
        error = "cannot listen on " + options_.listen + (options_.port ? ":" + std::to_string(options_.port) : "") +
                " (the address is not this machine's, or the port is taken)";
        return false;
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    return true;
}

void WebServer::Stop() {
    if (!thread_.joinable()) return;
    // Waits end first, so that the threads answering them are free to go.
    if (LiveLink* live = source_.Live()) live->Stop();
    server_->stop();
    thread_.join();
}

void WebServer::Routes() {
    httplib::Server& s = *server_;
    // Before everything, files too: the Host must be the server's own
    // (a page of another site that renamed itself to this address is
    // refused), and so must an Origin given; the API needs the token.
    s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        const std::string port = ":" + std::to_string(port_);
        const std::string host = req.get_header_value("Host");
        const bool hostOk = host.size() > port.size() && host.compare(host.size() - port.size(), port.size(), port) == 0 &&
                            [&] {
                                const std::string name = host.substr(0, host.size() - port.size());
                                return name == "localhost" || IsAddressLiteral(name);
                            }();
        if (!hostOk) {
            Refuse(res, 403, "refused: the Host \"" + host + "\" is not this server's own address");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (req.has_header("Origin") && req.get_header_value("Origin") != "http://" + host) {
            Refuse(res, 403, "refused: requests from the page of another site (Origin \"" +
                                 req.get_header_value("Origin") + "\") cannot drive the simulation");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (req.path.rfind("/api/", 0) != 0) return httplib::Server::HandlerResponse::Unhandled;
        std::string given = req.get_param_value("token");
        const std::string authorization = req.get_header_value("Authorization");
        if (given.empty() && authorization.rfind("Bearer ", 0) == 0) given = authorization.substr(7);
        if (given.empty()) {
            Refuse(res, 401, "a token is needed: open the URL korvan-sim printed at start (?token=...) or send "
                             "\"Authorization: Bearer TOKEN\"");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (!SameSecret(given, token_)) {
            Refuse(res, 403, "wrong token: use the one korvan-sim printed at start");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    s.Get("/api/info", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(source_.Info(), "application/json");
    });
    s.Get("/api/state", [this](const httplib::Request& req, httplib::Response& res) {
        Reply(res, source_.State(req.get_param_value("t")));
    });
    s.Get("/api/track", [this](const httplib::Request& req, httplib::Response& res) {
        Reply(res, source_.Track(req.get_param_value("vessel")));
    });
    s.Post("/api/command", [this](const httplib::Request& req, httplib::Response& res) {
        Reply(res, source_.Command(req.body));
    });
    s.Post("/api/until", [this](const httplib::Request& req, httplib::Response& res) {
        double wall = 0;
        std::string error;
        if (!ParamNumber(req, "wait", kDefaultUntilWall, 0, kMaxUntilWall, wall, error)) {
            Refuse(res, 400, error);
            return;
        }
        Reply(res, source_.Until(req.body, wall));
    });
    s.Get("/api/stream", [this](const httplib::Request& req, httplib::Response& res) {
        LiveLink* link = source_.Live();
        if (!link) {
            Refuse(res, 404, "a replay has no stream: the page asks for the states at the times it shows");
            return;
        }
        double rate = 0;
        std::string error;
        if (!ParamNumber(req, "rate", kDefaultStreamRate, kMinStreamRate, kMaxStreamRate, rate, error)) {
            Refuse(res, 400, error);
            return;
        }
        if (++openStreams_ > kMaxStreams) {
            --openStreams_;
            Refuse(res, 503, "too many streams open (" + std::to_string(kMaxStreams) + ")");
            return;
        }
        link->AddStream(rate);
        struct Position {
            uint64_t seq = 0, eventSeq = 0;
            LinkClock::time_point due = LinkClock::now();
            std::string text;  // the events a turn writes
        };
        auto at = std::make_shared<Position>();
        const auto period = std::chrono::duration_cast<LinkClock::duration>(std::chrono::duration<double>(1 / rate));
        res.set_header("X-Accel-Buffering", "no");
        // The stream ends when the connection does: no length and no chunks,
        // so that each state goes out as the link built it, shared by every
        // stream and copied by none.
        res.set_header("Connection", "close");
        res.set_content_provider(
            "text/event-stream",
            [link, at, period](size_t, httplib::DataSink& sink) {
                std::shared_ptr<const StateText> state;
                std::deque<std::string> events;
                if (!link->NextForStream(at->due, at->seq, state, at->eventSeq, events)) {
                    sink.done();
                    return true;
                }
                at->due = std::max(at->due + period, LinkClock::now());
                std::string& out = at->text;
                out.clear();
                for (const std::string& e : events) out.append("event: event\ndata: ").append(e).append("\n\n");
                // A comment when nothing is new: a client gone shows at the write.
                if (!state) out.append(": nothing new\n\n");
                if (!out.empty() && !sink.write(out.data(), out.size())) return false;
                return !state || sink.write(state->Text().data(), state->Text().size());
            },
            [this, link, rate](bool) {
                link->RemoveStream(rate);
                --openStreams_;
            });
    });
    s.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        if (!res.body.empty()) return;
        if (res.status == 404) {
            Refuse(res, 404, "nothing at " + req.path + " (the API: GET /api/state, GET /api/stream, "
                                                        "POST /api/command, POST /api/until)");
        } else {
            Refuse(res, res.status, "the request could not be served");
        }
    });
    s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        Refuse(res, 500, "the server failed on this request; the simulation goes on");
    });
}

}  // namespace app
