// The meeting point of a running simulation and the HTTP server's threads.
// The simulation belongs to one thread (the loop of `serve`, or the cockpit
// of `fly --serve`); the server's threads never touch it. They leave
// commands and waits here and sleep on condition variables; the simulation's
// thread carries them out between frames, publishes states as JSON texts and
// wakes whoever waits. A bad request is answered with an error and changes
// nothing else: the simulation goes on.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "cockpit/Pilot.h"
#include "korvan/Simulation.h"
#include "script/Condition.h"
#include "serve/Pacing.h"
#include "serve/StateJson.h"

namespace app {

// An answer to an HTTP request: a status and a JSON body.
struct LinkReply {
    int status = 200;
    std::string body;
};

using LinkClock = std::chrono::steady_clock;

// A published state as a stream sends it, a Server-Sent Event
// ("event: state\ndata: {...}\n\n"), built once for every reader.
class StateText {
public:
    std::string& Text() { return text_; }
    const std::string& Text() const { return text_; }
    // The state's JSON within the event.
    std::string Json() const;
    static constexpr const char* kPrefix = "event: state\ndata: ";
    static constexpr const char* kSuffix = "\n\n";

private:
    std::string text_;
};

class LiveLink {
public:
    LiveLink() = default;
    LiveLink(const LiveLink&) = delete;
    LiveLink& operator=(const LiveLink&) = delete;

    // ---- the server's threads ----

    // One script line (or a pacing command: pause, resume, accel), carried
    // out by the simulation's thread; answered with what it did or a JSON
    // error naming what was wrong.
    LinkReply Command(const std::string& line);
    // Waits until the condition (the `until` language) holds, its timeout of
    // simulation time passes, or `wallSeconds` of wall time pass.
    LinkReply Until(const std::string& text, double wallSeconds);
    // A state published after this call (the latest one when the
    // simulation's thread is busy for longer than kFreshStateWait).
    std::shared_ptr<const StateText> State();

    // A stream's turn: waits until `due`, then for a state newer than `seq`
    // (at most kStreamStateWait); gives the state and the events since
    // `eventSeq`, each a JSON text. False once the link stops.
    bool NextForStream(LinkClock::time_point due, uint64_t& seq, std::shared_ptr<const StateText>& state,
                       uint64_t& eventSeq, std::deque<std::string>& events);
    // Streams say how often they want states, so that states are built only
    // as often as someone reads them.
    void AddStream(double rate);
    void RemoveStream(double rate);

    // Ends every wait (the server is going down).
    void Stop();
    bool Stopped() const { return stopped_.load(); }
    // True once a client asked the simulation to end (the `quit` command).
    bool QuitAsked() const { return quit_.load(); }

    // ---- the simulation's thread ----

    // Between frames: carries out the commands that came, answers the waits
    // that were given up, and publishes a state when one is wanted.
    void Service(Pilot& pilot, RunContext& ctx, Pacing& pacing);
    // After every frame, while WantsEveryFrame: answers the waits that hold
    // or whose time ran out.
    void AfterFrame(sim::Simulation& sim);
    bool WantsEveryFrame() const { return waitCount_.load() > 0; }
    // Sleeps until `until` or until a request comes in.
    void WaitForWork(LinkClock::time_point until);
    // Events of the simulation as the output writes them (keys named as
    // pressed), for the streams.
    void OnEvent(const sim::Event& event);

private:
    struct Job {
        std::string line;
        bool started = false;  // the simulation's thread took it up
        bool done = false;
        LinkReply reply;
    };
    enum class WaitState { Registering, Waiting, Held, Failed, GivenUp };
    struct Wait {
        Condition condition;
        double start = 0;  // simulation time it began, s
        WaitState state = WaitState::Registering;
        LinkReply reply;
    };

    LinkReply RunJob(const std::string& line, Pilot& pilot, RunContext& ctx, Pacing& pacing);
    void Publish(sim::Simulation& sim, const Pacing& pacing);
    // Answers a wait that holds, failed or ran out of time; false while it
    // still waits.
    bool CheckWait(Wait& wait, sim::Simulation& sim);

    std::mutex mutex_;
    std::condition_variable changed_;  // a state, an answer or an event came
    std::condition_variable work_;     // a request came for the simulation's thread
    // The link stops: what a stream waits on until its turn, so that the
    // states published for faster streams do not wake it.
    std::condition_variable stopping_;
    std::deque<std::shared_ptr<Job>> jobs_;
    std::list<std::shared_ptr<Wait>> waits_;
    std::atomic<int> waitCount_{0};
    // The run's output, for the flight events a wait counts (set by Service,
    // on the simulation's thread, as every wait is looked at).
    const Output* output_ = nullptr;
    std::shared_ptr<const StateText> state_;
    // The state's text as the builder wrote it, and the one before, whose
    // room the next state takes once no reader holds it.
    std::shared_ptr<StateText> written_, spare_;
    // Of the simulation's thread.
    LiveState builder_;
    uint64_t stateSeq_ = 0;
    uint64_t wantedSeq_ = 0;  // a reader waits for the state of this number (or a later one)
    std::deque<std::string> events_;
    uint64_t eventSeq_ = 0;  // of the newest event in events_
    std::deque<double> streamRates_;
    LinkClock::time_point lastPublish_{};
    std::atomic<bool> stopped_{false};
    std::atomic<bool> quit_{false};
};

// A JSON error body: {"error": message} with what else is given.
std::string ErrorJson(const std::string& message);

}  // namespace app
