// Requests of the HTTP threads carried out by the simulation's thread.
#include "serve/LiveLink.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <nlohmann/json.hpp>

#include "cockpit/Cockpit.h"
#include "run/Output.h"
#include "script/Expectations.h"
#include "script/Script.h"

namespace app {

namespace {

using json = nlohmann::json;

// Longest wall time a request waits for the simulation's thread to take up
// a command (it may be running a long `run`), s.
constexpr double kCommandWait = 30;
// Longest wall time /api/state waits for a fresh state, s.
constexpr double kFreshStateWait = 2;
// Longest wall time a stream waits for a state newer than its last, s: a
// paused simulation still publishes when asked, so this only bounds a busy one.
constexpr double kStreamStateWait = 1;
// Events kept for the streams.
constexpr size_t kEventBacklog = 256;
// States a second built while no stream asks for any (the page's first look
// and /api/state ask on their own).
constexpr double kIdleStateRate = 0;

// Turns seconds held in a double into whole nanoseconds; the cast drops what is left below one.
// Seconds(0.5) is 500,000,000 ns, and Seconds(1 / rate) for a rate of 30 is 33,333,333 ns.
std::chrono::nanoseconds Seconds(double s) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(s));
}

// "pause", "resume", "accel N|faster|slower", "quit": what the cockpit does
// with its own keys, which are not script commands.
enum class PacingCommand { None, Pause, Resume, Accel, Quit };

// Looks at the first token alone; RunJob checks the number and the words of the arguments. A
// quoted "pause" is no pacing command and falls through to the script parser, as does an empty
// token list.
PacingCommand PacingOf(const std::vector<Token>& tokens) {
    if (tokens.empty()) return PacingCommand::None;
    const std::string& word = tokens[0].text;
    if (tokens[0].quoted) return PacingCommand::None;
    if (word == "pause") return PacingCommand::Pause;
    if (word == "resume") return PacingCommand::Resume;
    if (word == "accel") return PacingCommand::Accel;
    if (word == "quit") return PacingCommand::Quit;
    return PacingCommand::None;
}

// Strips the line end a client may send after its command, so that Command's check for inner line
// breaks does not trip on it: "  key G\r\n" becomes "key G". Text of blanks alone becomes empty.
std::string Trimmed(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return std::string();
    const size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

}  // namespace

// Cuts the event framing off by length, without looking at the characters. The prefix takes 19
// characters and the suffix 2, so a state "{}" is stored as 23 characters and substr(19, 2) gives
// it back. A text shorter than 21 gives an empty string.
std::string StateText::Json() const {
    const size_t prefix = std::char_traits<char>::length(kPrefix), suffix = std::char_traits<char>::length(kSuffix);
    return text_.size() < prefix + suffix ? std::string() : text_.substr(prefix, text_.size() - prefix - suffix);
}

// The message goes through the JSON library so that quotes and backslashes in it are escaped.
std::string ErrorJson(const std::string& message) { return json{{"error", message}}.dump(); }

// Leaves the line in jobs_ and sleeps until Service has carried it out, Stop is called or
// kCommandWait runs out. The job is shared: if this thread gives up while the command runs, the
// simulation's thread still has a live Job to write its reply into.
LinkReply LiveLink::Command(const std::string& body) {
    const std::string line = Trimmed(body);
    if (line.empty()) return {400, ErrorJson("the body holds no command: send one script line, e.g. \"key G\"")};
    if (line.find('\n') != std::string::npos || line.find('\r') != std::string::npos) {
        return {400, ErrorJson("the body holds more than one line: send one script line per request")};
    }
    auto job = std::make_shared<Job>();
    job->line = line;
    std::unique_lock<std::mutex> lock(mutex_);
    // Checked under the lock that Stop takes as well, so a job is either refused here or already
    // queued when Stop empties the queue.
    if (stopped_) return {503, ErrorJson("the simulation has ended")};
    jobs_.push_back(job);
    work_.notify_all();
    // Waiting releases mutex_, which Service needs to take the job. The wake-up is shared with
    // states and with the answers of other requests, so the predicate looks at this job's own
    // flag.
    const bool done = changed_.wait_for(lock, Seconds(kCommandWait), [&] { return job->done || stopped_.load(); });
    if (!done || !job->done) {
        // Taken back, unless the simulation's thread has it already.
        const auto at = std::find(jobs_.begin(), jobs_.end(), job);
        // A job still queued is removed, so a command reported as not taken up is not carried out
        // later. Once Service has popped it, it is no longer found here and runs to its end;
        // job->started tells the two cases apart in the answer.
        if (at != jobs_.end()) jobs_.erase(at);
        if (stopped_) return {503, ErrorJson("the simulation has ended")};
        return {503, ErrorJson(job->started ? "the command is still running after " + std::to_string(static_cast<int>(kCommandWait)) +
                                                  " s (its frames run at once, as in a script); it goes on"
                                            : "the simulation did not take the command up in time (it is busy)")};
    }
    return job->reply;
}

// Registers a condition and sleeps; AfterFrame judges it on the simulation's thread and writes the
// reply. Two clocks bound the wait: wallSeconds here, answered with 504, and the condition's own
// timeout in simulation time, answered with 408 by CheckWait.
LinkReply LiveLink::Until(const std::string& text, double wallSeconds) {
    auto wait = std::make_shared<Wait>();
    std::string error;
    // Parsed before the lock is taken, on an object no other thread knows yet; bad text is
    // answered with 400 without troubling the simulation.
    if (!ParseCondition(Trimmed(text), wait->condition, error)) return {400, ErrorJson(error)};
    std::unique_lock<std::mutex> lock(mutex_);
    if (stopped_) return {503, ErrorJson("the simulation has ended")};
    waits_.push_back(wait);
    // Kept in step with waits_ under the lock, but atomic so that AfterFrame and WantsEveryFrame
    // can read it without locking.
    ++waitCount_;
    work_.notify_all();
    const auto decided = [&] {
        return stopped_.load() || wait->state == WaitState::Held || wait->state == WaitState::Failed;
    };
    changed_.wait_for(lock, Seconds(wallSeconds), decided);
    // The state is read again rather than the result of wait_for, so an answer that came together
    // with the deadline or with Stop is still delivered.
    if (wait->state == WaitState::Held || wait->state == WaitState::Failed) return wait->reply;
    // The simulation's thread drops it at its next look.
    wait->state = WaitState::GivenUp;
    char message[160];
    std::snprintf(message, sizeof message, " did not hold within %g s of wall time", wallSeconds);
    return {stopped_ ? 503 : 504,
            json{{"held", false}, {"condition", wait->condition.text},
                 {"error", stopped_ ? std::string("the simulation has ended") : wait->condition.text + message}}
                .dump()};
}

// Asks for the state after the one published now and waits for it. On a timeout or a stop it
// returns the latest one, which is null if nothing has been published yet.
std::shared_ptr<const StateText> LiveLink::State() {
    std::unique_lock<std::mutex> lock(mutex_);
    const uint64_t seq = stateSeq_;
    // max keeps a higher number another reader asked for. Readers that ask during the same state
    // want the same number, so one Publish serves them all: at stateSeq_ 7 each of them asks for
    // 8.
    wantedSeq_ = std::max(wantedSeq_, seq + 1);
    work_.notify_all();
    changed_.wait_for(lock, Seconds(kFreshStateWait), [&] { return stateSeq_ != seq || stopped_.load(); });
    return state_;
}

// seq and eventSeq are the stream's own place, passed in and moved forward here. The call first
// sleeps until the stream's turn, then asks for a state only if none newer than seq exists. Events
// are handed over even when no new state came in time.
bool LiveLink::NextForStream(LinkClock::time_point due, uint64_t& seq, std::shared_ptr<const StateText>& state,
                             uint64_t& eventSeq, std::deque<std::string>& events) {
    std::unique_lock<std::mutex> lock(mutex_);
    stopping_.wait_until(lock, due, [&] { return stopped_.load(); });
    if (stopped_) return false;
    if (stateSeq_ == seq) {
        wantedSeq_ = std::max(wantedSeq_, seq + 1);
        work_.notify_all();
        changed_.wait_for(lock, Seconds(kStreamStateWait), [&] { return stateSeq_ != seq || stopped_.load(); });
        if (stopped_) return false;
    }
    // Null tells the stream that there is no state it has not already sent.
    state = stateSeq_ != seq ? state_ : nullptr;
    seq = stateSeq_;
    events.clear();
    // The events the stream has not seen, of those still kept.
    const uint64_t oldest = eventSeq_ - events_.size() + 1;
    // events_ holds the numbers oldest to eventSeq_ without gaps, so s - oldest is the index. With
    // eventSeq_ 300 and 256 kept, oldest is 45: a stream that stopped at 40 gets 45 to 300, and 41
    // to 44 are lost to it. With no events yet, oldest is 1 and the loop does not run.
    for (uint64_t s = std::max(eventSeq + 1, oldest); s <= eventSeq_; ++s) events.push_back(events_[s - oldest]);
    eventSeq = eventSeq_;
    return true;
}

void LiveLink::AddStream(double rate) {
    std::lock_guard<std::mutex> lock(mutex_);
    streamRates_.push_back(rate);
}

// Takes away one entry equal to rate, so the caller must pass the very value it gave AddStream. Of
// two streams at the same rate the other one keeps its entry; an unknown rate changes nothing.
void LiveLink::RemoveStream(double rate) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto at = std::find(streamRates_.begin(), streamRates_.end(), rate);
    if (at != streamRates_.end()) streamRates_.erase(at);
}

// Answers the queued jobs itself, since they leave the queue before Service can take them. Waits
// need no such step: Until sees stopped_ when it wakes. Each of the three condition variables is
// notified because streams, requests and the simulation's thread sleep on different ones.
void LiveLink::Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under mutex_ although it is atomic: a thread that has just tested its predicate and is
    // about to sleep holds the lock, so it cannot miss the notification below.
    stopped_ = true;
    for (const auto& job : jobs_) {
        job->reply = {503, ErrorJson("the simulation has ended")};
        job->done = true;
    }
    jobs_.clear();
    changed_.notify_all();
    work_.notify_all();
    stopping_.notify_all();
}

void LiveLink::WaitForWork(LinkClock::time_point until) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate is tested before sleeping, so a command queued or a state wanted before this
    // call makes it return at once.
    work_.wait_until(lock, until, [&] { return !jobs_.empty() || wantedSeq_ > stateSeq_ || stopped_.load(); });
}

void LiveLink::OnEvent(const sim::Event& e) {
    // Keys come named as pressed ("Shift+E"), as the output writes them.
    json event = {{"t", e.simTime}, {"frame", e.frame}, {"kind", e.kind}, {"vessel", e.vessel},
                  {"text", e.text}, {"value", e.value}, {"line", FormatEvent(e)}};
    std::lock_guard<std::mutex> lock(mutex_);
    // Serialized when the event comes, once for all streams. The replace handler puts a substitute
    // character for invalid UTF-8, where the default one would throw on the simulation's thread.
    events_.push_back(event.dump(-1, ' ', false, json::error_handler_t::replace));
    // Counts every event ever added, also those dropped from the front below; NextForStream
    // derives the oldest number kept from it and the size of events_.
    ++eventSeq_;
    while (events_.size() > kEventBacklog) events_.pop_front();
}

// Works in a fixed order: commands first, then the waits, then the state, so that waits are judged
// and the state is built after the commands have taken effect.
void LiveLink::Service(Pilot& pilot, RunContext& ctx, Pacing& pacing) {
    sim::Simulation& sim = ctx.sim;
    // Set before anything looks at a wait. It is a plain pointer, so the run's output must outlive
    // the later calls of AfterFrame.
    output_ = &ctx.output;
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Leaves the loop when the queue is empty. Commands that arrive while another one runs
            // are therefore carried out in this same call, in the order they came.
            if (jobs_.empty()) break;
            job = jobs_.front();
            jobs_.pop_front();
            job->started = true;
        }
        // Carried out without the lock: a command may run frames, whose
        // events come back here.
        LinkReply reply = RunJob(job->line, pilot, ctx, pacing);
        builder_.LinesMayHaveChanged();
        // Reply and flag change together under the lock, so Command cannot see done without the
        // finished reply.
        std::lock_guard<std::mutex> lock(mutex_);
        job->reply = std::move(reply);
        job->done = true;
        changed_.notify_all();
    }
    bool wanted = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto w = waits_.begin(); w != waits_.end();) {
            if ((*w)->state == WaitState::GivenUp) {
                w = waits_.erase(w);
                --waitCount_;
                continue;
            }
            ++w;
        }
        // The fastest stream sets the pace: with streams at 5 and 20 a state is due 50 ms after
        // the last one. Without streams the idle rate of 0 holds, and the test for rate > 0 keeps
        // 1 / rate from dividing by zero.
        double rate = kIdleStateRate;
        for (double r : streamRates_) rate = std::max(rate, r);
        const LinkClock::time_point now = LinkClock::now();
        wanted = wantedSeq_ > stateSeq_ || (rate > 0 && now - lastPublish_ >= Seconds(1 / rate));
    }
    // New waits are looked at once before their first frame: one that holds
    // already is answered at once.
    AfterFrame(sim);
    // Publish takes mutex_ itself, as AfterFrame does, so both are called after the block above
    // has released it; a std::mutex cannot be locked twice by one thread.
    if (wanted) Publish(sim, pacing);
}

void LiveLink::AfterFrame(sim::Simulation& sim) {
    // Lets a frame without waits go by without taking the lock.
    if (waitCount_.load() == 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    bool answered = false;
    for (auto w = waits_.begin(); w != waits_.end();) {
        Wait& wait = **w;
        // Until runs on a server thread and must not touch the simulation, so the start time is
        // read here, at the first look. The condition's timeout counts from this moment and not
        // from the arrival of the request.
        if (wait.state == WaitState::Registering) {
            wait.start = sim.SimTime();
            wait.state = WaitState::Waiting;
            // Flight events had before the wait began do not count.
            if (output_) ArmCondition(*output_, wait.condition);
        }
        // A wait given up goes without being checked, as its thread has already answered.
        // Otherwise CheckWait has filled in reply and state; Until shares ownership of the object,
        // so erasing it from the list does not destroy it before it is read.
        if (wait.state == WaitState::GivenUp || CheckWait(wait, sim)) {
            answered = answered || wait.state != WaitState::GivenUp;
            w = waits_.erase(w);
            --waitCount_;
            continue;
        }
        ++w;
    }
    if (answered) changed_.notify_all();
}

// Runs with mutex_ held by AfterFrame, so nothing here may take that lock. A true result means
// that state and reply are both set and the wait can leave the list.
bool LiveLink::CheckWait(Wait& wait, sim::Simulation& sim) {
    const Condition& c = wait.condition;
    std::string error, now;
    bool holds = false;
    if (!output_) {
        wait.state = WaitState::Failed;
        wait.reply = {503, json{{"held", false}, {"condition", c.text}, {"error", "the run's output is not ready"}}.dump()};
        return true;
    }
    // Checked at every look, not just the first: a wait also fails when a vessel it names stops
    // existing while it runs.
    for (const std::string& vessel : ConditionVessels(c)) {
        if (sim.Exists(vessel)) continue;
        wait.state = WaitState::Failed;
        wait.reply = {422, json{{"held", false}, {"condition", c.text}, {"error", "unknown vessel \"" + vessel + "\""}}.dump()};
        return true;
    }
    // A false return means that the condition could not be evaluated, not that it does not hold;
    // the latter comes back in holds.
    if (!ConditionHolds(sim, *output_, c, holds, now, error)) {
        wait.state = WaitState::Failed;
        wait.reply = {422, json{{"held", false}, {"condition", c.text}, {"error", error}, {"t", sim.SimTime()}}.dump()};
        return true;
    }
    // A lone comparison also answers with the value it read.
    json value = nullptr;
    // One alternative with one term. With several terms there would be no single value to report.
    // An event term, or a quantity that cannot be read, leaves value null and out of the reply.
    if (c.anyOf.size() == 1 && c.anyOf[0].size() == 1) {
        const ConditionTerm& t = c.anyOf[0][0];
        double v = 0;
        std::string why;
        if (!t.event && QuantityValue(sim, t.quantity, t.vessel, v, why)) value = v;
    }
    // Comes before the timeout, so a condition that becomes true at the very look where its time
    // runs out still counts as held.
    if (holds) {
        wait.state = WaitState::Held;
        json reply{{"held", true}, {"condition", c.text}, {"t", sim.SimTime()}, {"frame", sim.Frame()}};
        if (!value.is_null()) reply["value"] = value;
        wait.reply = {200, reply.dump()};
        return true;
    }
    // The time spent is simulation time since the first look: a wait begun at t=15 has used 60 s
    // at t=75, however fast the simulation is running.
    if (c.TimedOut(sim.SimTime() - wait.start)) {
        char within[64], at[32];
        std::snprintf(within, sizeof within, " did not hold within %g s of simulation time (", c.timeout);
        std::snprintf(at, sizeof at, " at t=%.2f)", sim.SimTime());
        wait.state = WaitState::Failed;
        json reply{{"held", false}, {"condition", c.text}, {"t", sim.SimTime()}, {"error", c.text + within + now + at}};
        if (!value.is_null()) reply["value"] = value;
        wait.reply = {408, reply.dump()};
        return true;
    }
    return false;
}

// Pacing commands are handled here, expectations are evaluated here, and the rest goes to the
// pilot. Status 400 stands for a line that is refused before it runs, 422 for one the pilot could
// not carry out.
LinkReply LiveLink::RunJob(const std::string& line, Pilot& pilot, RunContext& ctx, Pacing& pacing) {
    sim::Simulation& sim = ctx.sim;
    std::vector<Token> tokens;
    std::string error;
    if (!Tokenize(line, tokens, error)) return {400, json{{"line", line}, {"error", error}}.dump()};
    // Reads time, frame and pacing when it is called, after the command has acted, so the answer
    // shows the situation the command left behind.
    auto done = [&](json extra) {
        extra["ok"] = true;
        extra["line"] = line;
        extra["t"] = sim.SimTime();
        extra["frame"] = sim.Frame();
        extra["paused"] = pacing.paused;
        extra["acceleration"] = pacing.acceleration;
        return LinkReply{200, extra.dump(-1, ' ', false, json::error_handler_t::replace)};
    };
    auto refuse = [&](const std::string& message) {
        return LinkReply{400, json{{"line", line}, {"error", message}}.dump()};
    };
    switch (PacingOf(tokens)) {
    case PacingCommand::Pause:
    case PacingCommand::Resume:
    case PacingCommand::Quit:
        if (tokens.size() != 1) return refuse(tokens[0].text + " takes no arguments");
        if (PacingOf(tokens) == PacingCommand::Quit) {
            // Only raises a flag that QuitAsked reports; the loop that runs the simulation has to
            // look at it. The client still gets its normal answer.
            quit_ = true;
            return done(json::object());
        }
        pacing.paused = PacingOf(tokens) == PacingCommand::Pause;
        // Back to "not measured": the rate reached under the former pace says nothing about the
        // new one.
        pacing.rateReached = 0;
        return done(json::object());
    case PacingCommand::Accel: {
        const int count = static_cast<int>(sizeof kAccelerations / sizeof kAccelerations[0]);
        // First the place of the current acceleration in the table, from which faster and slower
        // move one entry and stop at the ends: at 100, faster gives 1000. A current value not in
        // the table counts as the last entry.
        int at = 0;
        while (at < count - 1 && kAccelerations[at] != pacing.acceleration) ++at;
        long wanted = 0;
        if (tokens.size() == 2 && tokens[1].text == "faster") {
            at = std::min(count - 1, at + 1);
        } else if (tokens.size() == 2 && tokens[1].text == "slower") {
            at = std::max(0, at - 1);
        } else if (tokens.size() == 2 && ParseInteger(tokens[1].text, wanted)) {
            // A number must be an entry of the table itself and is not rounded to the nearest one:
            // accel 50 is refused and the pacing stays as it was.
            at = 0;
            while (at < count && kAccelerations[at] != wanted) ++at;
            if (at == count) return refuse("accel " + tokens[1].text + ": the time acceleration is one of 1, 10, 100, 1000, 10000");
        } else {
            return refuse("write accel N (1, 10, 100, 1000 or 10000), accel faster or accel slower");
        }
        pacing.acceleration = kAccelerations[at];
        pacing.rateReached = 0;
        return done(json::object());
    }
    case PacingCommand::None:
        break;
    }
    std::vector<app::Command> commands;
    ScriptError scriptError;
    if (!ParseScript(line, "<command>", commands, scriptError)) return refuse(scriptError.message);
    if (commands.empty()) return refuse("the line holds no command (only a comment)");
    // An expectation that is not met is still answered with 200; the client has to read "held" to
    // learn the outcome.
    if (IsExpectation(commands[0].op)) {
        const ExpectResult r = CheckExpectation(commands[0], ctx);
        return done(json{{"held", r.held}, {"expected", r.expected}, {"found", r.found}});
    }
    std::string report;
    if (!pilot.Do(line, report, error)) {
        return LinkReply{422, json{{"line", line}, {"error", error}}.dump(-1, ' ', false, json::error_handler_t::replace)};
    }
    return done(json::object());
}

// Builds the text without the lock, so that readers can go on fetching the previous state
// meanwhile, and then swaps it in under the lock. Runs on the simulation's thread, since the
// builder reads the simulation.
void LiveLink::Publish(sim::Simulation& sim, const Pacing& pacing) {
    // The text of a state no reader holds any more is written over: a
    // state of many vessels is large, and fresh room for each costs more
    // than filling it.
    std::shared_ptr<StateText> text;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A count of 1 means that spare_ itself is the last owner. No reader can join in later,
        // because State and NextForStream hand out state_, which already points to a newer text.
        // If a stream is still sending the old one, a new text is made.
        if (spare_ && spare_.use_count() == 1) text = std::move(spare_);
    }
    if (!text) text = std::make_shared<StateText>();
    std::string& out = text->Text();
    out.assign(StateText::kPrefix);
    builder_.Json(sim, pacing, out);
    out += StateText::kSuffix;
    std::lock_guard<std::mutex> lock(mutex_);
    // The texts move down one place: the one published until now becomes the spare, the new one is
    // held by written_ and state_. A spare still being read is simply let go here and lives on
    // with its reader.
    spare_ = std::move(written_);
    written_ = text;
    state_ = std::move(text);
    // Raised together with state_ under the lock, so the number and the text belong together;
    // sleeping readers compare it with the number they started from.
    ++stateSeq_;
    lastPublish_ = LinkClock::now();
    changed_.notify_all();
}

}  // namespace app
