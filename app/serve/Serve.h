// korvan-sim serve: a scenario flown live, paced as in the cockpit, with an
// HTTP server beside it (the viewer page, the state, a stream, commands and
// waits); korvan-sim view: the same page over a recorded trace. The cockpit
// (fly --serve) runs a LiveServer of its own.
#pragma once

#include <memory>
#include <string>

#include "serve/LiveLink.h"
#include "serve/WebServer.h"

namespace app {

// A live simulation's server: its link, the source over the link and the
// HTTP server, started together and stopped together.
class LiveServer {
public:
    LiveServer() : source_(link_) {}
    // Starts listening and prints the URL on standard output (`where`
    // names the command in messages). False with a message.
    bool Start(const ServerOptions& options, const std::string& where, std::string& error);
    LiveLink& Link() { return link_; }
    const std::string& Url() const { return url_; }
    void Stop() {
        if (server_) server_->Stop();
    }

private:
    LiveLink link_;
    LiveSource source_;
    std::unique_ptr<WebServer> server_;
    std::string url_;
};

// korvan-sim serve with its command line (argv[1] is "serve"); the exit status.
int ServeMain(int argc, const char* const* argv);
// korvan-sim view with its command line (argv[1] is "view").
int ViewMain(int argc, const char* const* argv);

}  // namespace app
