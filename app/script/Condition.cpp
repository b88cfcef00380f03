// Reading conditions and the quantities they compare.
#include "script/Condition.h"

#include <algorithm>
#include <cstdio>

#include "korvan/BodyFacts.h"
#include "run/CrewLines.h"
#include "run/Output.h"
#include "script/Script.h"

namespace app {

namespace {

// Turns the text of a wait condition into groups of terms and later decides, from the simulation
// and the counted flight events, whether they hold. ParseCondition cuts off the timeout, splits
// the rest at and/or and hands each piece to ParseTerm, which makes it an event, a body test or a
// number comparison. ArmCondition has to run when a wait starts, so that ConditionHolds counts
// just the events that come after. Numbers are read through QuantityValue, which shares its lookup
// by short name or trace column with IsQuantity, used while parsing. Failures come back as false
// with a message in `error`.
struct Operator {
    const char* text;
    Compare compare;
};
// Two-character operators first, so that "<=" is not read as "<".
const Operator kOperators[] = {
    {"<=", Compare::LessEqual}, {">=", Compare::GreaterEqual}, {"==", Compare::Equal},
    {"!=", Compare::NotEqual},  {"<", Compare::Less},          {">", Compare::Greater},
};

// Short names of the quantities and the trace column each one reads.
struct Alias {
    const char* name;
    const char* column;
};
// A short name and its column read the same value, so altitude(KV1) and altitude_m(KV1) are
// interchangeable. A column without an entry here can still be used under its own name.
const Alias kAliases[] = {
    {"altitude", "altitude_m"},  {"vy", "vspeed_m_s"},         {"hspeed", "hspeed_m_s"},
    {"airspeed", "airspeed_m_s"}, {"lat", "lat_deg"},          {"lon", "lon_deg"},
    {"pitch", "pitch_deg"},       {"bank", "bank_deg"},        {"heading", "heading_deg"},
    {"sma", "sma_m"},             {"ecc", "ecc"},              {"inc", "inc_deg"},
    {"apoapsis", "apoapsis_alt_m"}, {"periapsis", "periapsis_alt_m"}, {"period", "period_s"},
    {"propellant", "propellant_kg"}, {"empty-mass", "empty_mass_kg"}, {"dynamic-pressure", "dynamic_pressure_pa"},
};
// Quantities that are not a trace column.
const char* const kSpeed = "speed";
const char* const kCrew = "crew";
// The reference body's name, compared as a text.
const char* const kBody = "body";
// Text for error messages alone: what ParseTerm accepts is decided by kFlightEventKinds, so a new
// event kind has to be added in both places.
const char* const kEventList = "liftoff, touchdown, crash, body, apoapsis, periapsis, air, air-exit";
const char* const kQuantityList =
    "altitude, vy, hspeed, speed, airspeed, dynamic-pressure, lat, lon, pitch, bank, heading, sma, ecc, inc, apoapsis, periapsis, "
    "period, propellant, empty-mass, crew, ground, body (== NAME), or a trace column such as x or altitude_m";

std::string Trim(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    const size_t last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// A name that is no alias is passed on unchanged, as a possible column name. In that case the
// pointer points into `quantity` itself, so the string given must outlive the use of the result.
const char* ColumnOf(const std::string& quantity) {
    for (const Alias& a : kAliases) {
        if (quantity == a.name) return a.column;
    }
    return quantity.c_str();
}

std::string Lower(const std::string& text) {
    std::string out = text;
    for (char& ch : out) {
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    return out;
}

bool Holds(const ConditionTerm& c, double value);

}  // namespace

bool IsQuantity(const std::string& quantity) {
    if (quantity == kSpeed || quantity == kCrew) return true;
    sim::VesselInfo info;
    sim::FlightData flight;
    double value = 0;
    // Reads from default-constructed records, because only the name matters here: a column that is
    // empty at the moment is still a known quantity. So a script may name apoapsis before the
    // vessel has an orbit.
    return ReadTraceColumn(info, flight, ColumnOf(quantity), value) != TraceValue::Unknown;
}

// One term: "EVENT(VESSEL)", "body(VESSEL) == NAME" or
// "QUANTITY(VESSEL) OP NUMBER".
bool ParseTerm(const std::string& written, ConditionTerm& c, std::string& error) {
    c = ConditionTerm();
    const std::string text = Trim(written);
    c.text = text;
    const std::string form =
        " (write QUANTITY(VESSEL) OP NUMBER, e.g. altitude(KV1) < 10, or EVENT(VESSEL), e.g. touchdown(KV1))";
    const size_t open0 = text.find('(');
    // Several event kinds share their name with a quantity, so the shape of the text decides:
    // apoapsis(KV1) is an event, while apoapsis(KV1) > 200000 is a comparison. The test on open0
    // comes first because text.back() needs a text that is not empty.
    if (open0 != std::string::npos && text.back() == ')' && text.find_first_of("<>=!") == std::string::npos) {
        c.quantity = Trim(text.substr(0, open0));
        // The 2 takes off both parentheses: touchdown(KV1) has 14 characters with "(" at 9, which
        // leaves 3 characters from position 10, "KV1".
        c.vessel = Trim(text.substr(open0 + 1, text.size() - open0 - 2));
        bool known = false;
        for (const char* k : kFlightEventKinds) known = known || c.quantity == k;
        if (!known) {
            error = "\"" + text + "\" is no flight event (" + kEventList + ") nor a comparison" + form;
            return false;
        }
        if (c.vessel.empty()) {
            error = "condition \"" + text + "\" names no vessel" + form;
            return false;
        }
        c.event = true;
        return true;
    }
    const size_t open = text.find('(');
    // The operator is looked for after the "(" and the closing parenthesis backwards from the
    // operator. In "speed(KV1) <= 10" these are found at 5, 11 and 9; whatever but blanks stands
    // between 9 and 11 is refused below.
    const size_t op = text.find_first_of("<>=!", open == std::string::npos ? 0 : open);
    const size_t close = op == std::string::npos ? text.rfind(')') : text.rfind(')', op);
    if (open == std::string::npos || close == std::string::npos || close < open || op == std::string::npos) {
        error = "condition \"" + text + "\" is not QUANTITY(VESSEL) OP NUMBER" + form;
        return false;
    }
    c.quantity = Trim(text.substr(0, open));
    c.vessel = Trim(text.substr(open + 1, close - open - 1));
    if (!Trim(text.substr(close + 1, op - close - 1)).empty()) {
        error = "condition \"" + text + "\": unexpected \"" + Trim(text.substr(close + 1, op - close - 1)) +
                "\" before the comparison" + form;
        return false;
    }
    if (c.quantity != kBody && !IsQuantity(c.quantity)) {
        error = "unknown quantity \"" + c.quantity + "\" in \"" + text + "\" (" + kQuantityList + ")";
        return false;
    }
    if (c.vessel.empty()) {
        error = "condition \"" + text + "\" names no vessel" + form;
        return false;
    }
    size_t length = 0;
    for (const Operator& o : kOperators) {
        const std::string sign = o.text;
        if (text.compare(op, sign.size(), sign) == 0) {
            c.compare = o.compare;
            length = sign.size();
            break;
        }
    }
    // Reached by a lone "=" or "!", which the search for operator characters finds but no entry of
    // kOperators matches.
    if (length == 0) {
        error = "condition \"" + text + "\": \"" + text.substr(op, 1) + "\" is not a comparison (< <= > >= == !=)";
        return false;
    }
    const std::string number = Trim(text.substr(op + length));
    if (c.quantity == kBody) {
        if (c.compare != Compare::Equal && c.compare != Compare::NotEqual) {
            error = "condition \"" + text + "\": a body compares with == or != only";
            return false;
        }
        // The name is kept as written, and ConditionHolds ignores the case of ASCII letters when
        // it compares. "none" has to be let through here because it stands for a negative body
        // index, which FindBody gives no name to.
        if (sim::FindBody(number) < 0 && Lower(number) != "none") {
            error = "condition \"" + text + "\": \"" + number + "\" is no known body (Earth, Moon... or none, the flat world)";
            return false;
        }
        c.name = number;
        return true;
    }
    if (!ParseNumber(number, c.value)) {
        error = "condition \"" + text + "\": \"" + number + "\" is not a number";
        return false;
    }
    return true;
}

bool ParseCondition(const std::string& written, Condition& c, std::string& error) {
    c = Condition();
    std::string text = Trim(written);
    c.timeout = kDefaultUntilTimeout;
    // The last " timeout " counts, and the 9 below is its length with both blanks. The default set
    // above stays when there is none. The range test is written as a negation so that a NaN, which
    // fails every ordered comparison, is refused as well.
    const size_t timeoutAt = text.rfind(" timeout ");
    if (timeoutAt != std::string::npos) {
        const std::string seconds = Trim(text.substr(timeoutAt + 9));
        // As long as the longest run at most: a longer wait never ends.
        if (!ParseNumber(seconds, c.timeout) || !(c.timeout > 0 && c.timeout <= kMaxRunSeconds)) {
            char limit[32];
            std::snprintf(limit, sizeof limit, "%g", kMaxRunSeconds);
            error = "timeout \"" + seconds + "\" is not a number of seconds above 0 and at most " + limit;
            return false;
        }
        text = Trim(text.substr(0, timeoutAt));
    }
    c.text = text;
    // Words "and" and "or" join terms; "and" binds first.
    c.anyOf.emplace_back();
    std::string part;
    // Closes the term gathered in `part` and adds it to the newest group. An empty part means that
    // an and/or has nothing before it, after it, or between it and the next one.
    auto endTerm = [&]() {
        ConditionTerm term;
        if (Trim(part).empty()) {
            error = "condition \"" + text + "\": nothing on one side of an and/or";
            return false;
        }
        if (!ParseTerm(part, term, error)) return false;
        term.text = Trim(part);
        c.anyOf.back().push_back(term);
        part.clear();
        return true;
    };
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        at = end + 1;
        if (word == "and" || word == "or") {
            if (!endTerm()) return false;
            // "or" opens a new group while "and" stays in the current one, which is what makes
            // "and" bind first. "A and B or C" gives the groups {A, B} and {C}. The term before
            // the word must be closed first, or it would land in the new group.
            if (word == "or") c.anyOf.emplace_back();
        } else {
            part += (part.empty() ? "" : " ") + word;
        }
    }
    // No and/or follows the last term, so it is closed here; this also catches a condition that is
    // empty or ends in "and".
    if (!endTerm()) return false;
    return true;
}

std::vector<std::string> ConditionVessels(const Condition& c) {
    std::vector<std::string> vessels;
    for (const auto& group : c.anyOf) {
        for (const ConditionTerm& t : group) {
            if (std::find(vessels.begin(), vessels.end(), t.vessel) == vessels.end()) vessels.push_back(t.vessel);
        }
    }
    return vessels;
}

void ArmCondition(const Output& output, Condition& c) {
    for (auto& group : c.anyOf) {
        for (ConditionTerm& t : group) {
            // The count is the baseline for this wait. With 2 touchdowns so far, touchdown(KV1)
            // holds from the third one on, and goes on holding after it.
            if (t.event) t.seenBefore = output.FlightEventCount(t.quantity, t.vessel);
        }
    }
}

bool ConditionHolds(sim::Simulation& sim, const Output& output, const Condition& c, bool& holds, std::string& now,
                    std::string& error) {
    holds = false;
    now.clear();
    // Every term is read even when the outcome is already settled, so that `now` lists them all
    // for the timeout's message. It also means that one term that cannot be read fails the whole
    // check, even if another group holds.
    for (const auto& group : c.anyOf) {
        bool all = true;
        for (const ConditionTerm& t : group) {
            bool held = false;
            std::string reads;
            if (t.event) {
                // Events are handled before the body test because "body" is also an event kind. A
                // vessel that no longer exists gives an error instead of reading as "not yet"
                // until the timeout.
                if (!sim.Exists(t.vessel)) {
                    error = "no vessel named \"" + t.vessel + "\"";
                    return false;
                }
                held = output.FlightEventCount(t.quantity, t.vessel) > t.seenBefore;
                reads = t.text + (held ? " happened" : " not yet");
            } else if (t.quantity == kBody) {
                sim::FlightData flight;
                if (!sim.Flight(t.vessel, flight)) {
                    error = "no vessel named \"" + t.vessel + "\"";
                    return false;
                }
                const std::string body = flight.bodyIndex < 0 ? "none" : flight.body;
                // The outer == turns the result round for "!=": over the Moon, body(KV1) != Earth
                // gives false == false, which holds.
                held = (Lower(body) == Lower(t.name)) == (t.compare == Compare::Equal);
                reads = "body(" + t.vessel + ") = " + body;
            } else {
                double value = 0;
                if (!QuantityValue(sim, t.quantity, t.vessel, value, error)) return false;
                held = Holds(t, value);
                char text[64];
                std::snprintf(text, sizeof text, " = %.9g", value);
                reads = t.quantity + "(" + t.vessel + ")" + text;
            }
            now += (now.empty() ? "" : ", ") + reads;
            all = all && held;
        }
        holds = holds || all;
    }
    return true;
}

bool QuantityValue(sim::Simulation& sim, const std::string& quantity, const std::string& vessel, double& value,
                   std::string& error) {
    sim::VesselInfo info;
    sim::FlightData flight;
    if (!sim.Info(vessel, info) || !sim.Flight(vessel, flight)) {
        error = "no vessel named \"" + vessel + "\"";
        return false;
    }
    if (quantity == kSpeed) {
        value = flight.speed;
        return true;
    }
    if (quantity == kCrew) {
        std::vector<std::pair<std::string, std::string>> lines;
        sim.SavedLines(vessel, lines);
        value = static_cast<double>(CrewAboard(lines).size());
        return true;
    }
    switch (ReadTraceColumn(info, flight, ColumnOf(quantity), value)) {
    case TraceValue::Number:
        return true;
    case TraceValue::Empty:
        // The column is known but has nothing to show at this moment. This is an error and not a
        // false comparison, so a condition on an orbit cannot be read while the vessel has none.
        error = quantity + " of " + vessel + " has no value now" +
                (flight.bodyIndex < 0 ? " (the flat world has no globe nor orbit)" : " (on the ground there is no orbit)");
        return false;
    case TraceValue::Unknown:
        break;
    }
    error = "unknown quantity \"" + quantity + "\" (" + kQuantityList + ")";
    return false;
}

namespace {

// Compares exactly, without a tolerance, so == suits whole numbers such as crew(KV1) == 2 better
// than measured values. A NaN value fails every comparison except !=.
bool Holds(const ConditionTerm& c, double value) {
    switch (c.compare) {
    case Compare::Less: return value < c.value;
    case Compare::LessEqual: return value <= c.value;
    case Compare::Greater: return value > c.value;
    case Compare::GreaterEqual: return value >= c.value;
    case Compare::Equal: return value == c.value;
    case Compare::NotEqual: return value != c.value;
    }
    return false;
}

}  // namespace

}  // namespace app
