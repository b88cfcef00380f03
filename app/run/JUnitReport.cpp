// JUnit XML of one run, written with pugixml.
#include "run/JUnitReport.h"

#include <charconv>
#include <cstdio>
#include <sstream>

#include <pugixml.hpp>

#include "ReplacingFile.h"
#include "script/Condition.h"

namespace app {

// Gathers the outcome of a run in memory and turns it into one XML text on request. Expectation
// and Error append to cases_ and errors_, while Collect reads the asked quantities out of the
// simulation, so it has to run while that still holds the final state. Text builds the document
// from these lists without changing them, and Write puts that text into the file, so what is added
// after Write is missing there.
JUnitReport::JUnitReport(std::string suite, std::vector<std::string> collect, uint64_t seed)
    : suite_(std::move(suite)), collect_(std::move(collect)), seed_(seed) {}

void JUnitReport::Expectation(const Command& command, bool held, const std::string& expected,
                              const std::string& found, double simTime) {
    Case c;
    // File and line lead the name, which keeps apart the same command written twice in a script.
    c.name = command.file + ":" + std::to_string(command.line) + " " + command.name;
    for (const Arg& arg : command.args) c.name += " " + arg.text;
    c.file = command.file;
    c.line = command.line;
    c.held = held;
    if (!held) {
        char at[48];
        std::snprintf(at, sizeof at, "t=%.2f", simTime);
        c.message = command.file + ":" + std::to_string(command.line) + ": " + command.name + " failed at " + at +
                    ": expected " + expected + ", found " + found;
    }
    cases_.push_back(std::move(c));
}

void JUnitReport::Error(const std::string& message) { errors_.push_back(message); }

bool SplitCollect(const std::string& text, std::string& quantity, std::string& vessel) {
    const size_t open = text.find('(');
    // The shortest text that passes is like "q(v)": open is 1 and the size 4. A leading
    // parenthesis leaves no quantity and is refused.
    if (open == std::string::npos || open == 0 || text.size() < open + 3 || text.back() != ')') return false;
    quantity = text.substr(0, open);
    // The 2 taken off are the parentheses: "alt(GL)" has size 7 and open 3, which leaves 2
    // characters.
    vessel = text.substr(open + 1, text.size() - open - 2);
    // Both outputs are already overwritten when a nested parenthesis makes this false.
    return !vessel.empty() && vessel.find_first_of("()") == std::string::npos;
}

std::string CollectedNumber(double value) {
    char buf[64];
    // Without a precision to_chars picks the shortest digits, so 0.1 stays "0.1"; the buffer has
    // room for any double in that form.
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, result.ptr);
}

void JUnitReport::Collect(sim::Simulation& sim) {
    // A second call replaces the values of the first. Each pass pushes one entry, value or not, so
    // that collected_[i] belongs to collect_[i] as Text expects.
    collected_.clear();
    for (const std::string& text : collect_) {
        std::string quantity, vessel, error;
        double value = 0;
        if (SplitCollect(text, quantity, vessel) && QuantityValue(sim, quantity, vessel, value, error)) {
            collected_.push_back(CollectedNumber(value));
        } else {
            collected_.push_back(std::string());
        }
    }
    hasCollected_ = true;
}

std::string JUnitReport::Text() const {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    int failures = 0;
    for (const Case& c : cases_) failures += c.held ? 0 : 1;
    // An error counts as a test too: three expectations, one of them failed, and one error give
    // tests 4, failures 1, errors 1.
    const int tests = static_cast<int>(cases_.size() + errors_.size());
    const int errors = static_cast<int>(errors_.size());
    pugi::xml_node suites = doc.append_child("testsuites");
    suites.append_attribute("name") = "korvan-sim";
    suites.append_attribute("tests") = tests;
    suites.append_attribute("failures") = failures;
    suites.append_attribute("errors") = errors;
    pugi::xml_node suite = suites.append_child("testsuite");
    suite.append_attribute("name") = suite_.c_str();
    suite.append_attribute("tests") = tests;
    suite.append_attribute("failures") = failures;
    suite.append_attribute("errors") = errors;
    pugi::xml_node properties = suite.append_child("properties");
    auto property = [&properties](const std::string& name, const std::string& value) {
        pugi::xml_node p = properties.append_child("property");
        p.append_attribute("name") = name.c_str();
        p.append_attribute("value") = value.c_str();
    };
    property("seed", std::to_string(seed_));
    for (size_t i = 0; i < collect_.size(); ++i) {
        // Until Collect has run collected_ has no entries to index, so the flag is asked first.
        property("collect " + collect_[i], hasCollected_ ? collected_[i] : std::string());
    }
    for (const Case& c : cases_) {
        pugi::xml_node test = suite.append_child("testcase");
        test.append_attribute("name") = c.name.c_str();
        test.append_attribute("classname") = suite_.c_str();
        test.append_attribute("file") = c.file.c_str();
        test.append_attribute("line") = c.line;
        if (!c.held) {
            pugi::xml_node failure = test.append_child("failure");
            failure.append_attribute("message") = c.message.c_str();
            failure.append_attribute("type") = "expect";
            failure.text() = c.message.c_str();
        }
    }
    // Each error becomes a test case of its own, which keeps the number of testcase elements equal
    // to `tests`.
    for (const std::string& message : errors_) {
        pugi::xml_node test = suite.append_child("testcase");
        test.append_attribute("name") = "run";
        test.append_attribute("classname") = suite_.c_str();
        pugi::xml_node error = test.append_child("error");
        error.append_attribute("message") = message.c_str();
        error.append_attribute("type") = "error";
        error.text() = message.c_str();
    }
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

bool JUnitReport::Write(const std::string& path, platform::ReplacingFile::OnDisk when, std::string& error) const {
    return platform::ReplaceFileText(path, Text(), error, when);
}

}  // namespace app
