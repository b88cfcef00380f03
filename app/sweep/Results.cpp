/*
 * Turns what one run leaves behind into a stored case result, and many stored results into a CSV
 * table and a merged JUnit report. ReadRunReport takes counts and collected values from a run's
 * XML; RunCases calls it before WriteCaseResult, which saves them as JSON that ReadCaseResult can
 * load again. ResultsTable and SweepJUnit build text from results that run parallel to
 * sweep.cases, an empty optional standing for a case with no result. SweepJUnit also reopens the
 * runs' own reports, so those must still be in the case folders.
 */
#include "sweep/Results.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "ReadFile.h"
#include "ReplacingFile.h"
#include "run/JUnitReport.h"
#include "run/Output.h"

namespace app {

const char* const kCaseJUnit = "junit.xml";

// r.collected must hold at least as many entries as collect, since the two are paired by index;
// ReadRunReport sizes it so.
bool WriteCaseResult(const std::string& path, const CaseResult& r, const std::vector<std::string>& collect,
                     platform::ReplacingFile::OnDisk when, std::string& error) {
    nlohmann::ordered_json j;
    j["case"] = r.name;
    // Kept as a string because many JSON readers hold numbers as doubles, which are exact only up
    // to 2^53: 9007199254740993 would come back as 9007199254740992.
    j["seed"] = std::to_string(r.seed);
    j["values"] = r.values;
    j["exit_status"] = r.exitStatus;
    j["counted"] = r.counted;
    j["passed"] = r.passed;
    j["failed"] = r.failed;
    nlohmann::ordered_json values = nlohmann::ordered_json::array();
    for (size_t i = 0; i < collect.size(); ++i) values.push_back({{"quantity", collect[i]}, {"value", r.collected[i]}});
    j["collected"] = values;
    j["wall_time_s"] = r.wallSeconds;
    j["fingerprint"] = r.fingerprint;
    return platform::ReplaceFileText(path, j.dump(2) + "\n", error, when);
}

// When there is no file, error stays as it came, so a caller that tells the two failures apart
// must pass it in empty. After a failed parse, r and collect may be partly filled and are not to
// be used.
bool ReadCaseResult(const std::string& path, CaseResult& r, std::vector<std::string>& collect, std::string& error) {
    std::string text;
    std::string reason;
    if (!platform::ReadWholeFile(path, text, reason)) {
        // None yet is no error; a result that is there and unreadable is.
        std::error_code ec;
        if (std::filesystem::exists(path, ec)) error = path + ": cannot read the case result: " + reason;
        return false;
    }
    try {
        const nlohmann::json j = nlohmann::json::parse(text);
        // Starts from a blank result because the loop below appends to r.collected.
        r = CaseResult();
        r.name = j.at("case").get<std::string>();
        r.seed = std::stoull(j.at("seed").get<std::string>());
        r.values = j.at("values").get<std::vector<std::string>>();
        r.exitStatus = j.at("exit_status").get<std::string>();
        r.counted = j.at("counted").get<bool>();
        r.passed = j.at("passed").get<int>();
        r.failed = j.at("failed").get<int>();
        collect.clear();
        for (const nlohmann::json& c : j.at("collected")) {
            collect.push_back(c.at("quantity").get<std::string>());
            r.collected.push_back(c.at("value").get<std::string>());
        }
        r.wallSeconds = j.at("wall_time_s").get<double>();
        r.fingerprint = j.at("fingerprint").get<std::string>();
    } catch (const std::exception& e) {
        // Malformed JSON, a missing key, a wrong type and a seed that std::stoull rejects all
        // arrive here as exceptions.
        error = path + ": not a case result: " + e.what();
        return false;
    }
    return true;
}

void ReadRunReport(const std::string& path, const std::vector<std::string>& collect, CaseResult& result) {
    // The defaults come first, so that each early return leaves an uncounted result that still has
    // one empty value per quantity.
    result.counted = false;
    result.passed = result.failed = 0;
    result.collected.assign(collect.size(), std::string());
    pugi::xml_document doc;
    if (!doc.load_file(path.c_str())) return;
    const pugi::xml_node suite = doc.child("testsuites").child("testsuite");
    if (!suite) return;
    result.counted = true;
    // A testcase counts once however many failures it holds: one plain, one with a failure and one
    // with an error give passed 1, failed 1.
    for (pugi::xml_node test = suite.child("testcase"); test; test = test.next_sibling("testcase")) {
        if (test.child("error")) continue;  // the run's own error, not an expectation
        (test.child("failure") ? result.failed : result.passed) += 1;
    }
    const pugi::xml_node properties = suite.child("properties");
    for (size_t i = 0; i < collect.size(); ++i) {
        const std::string name = "collect " + collect[i];
        // A quantity the report lacks keeps its empty string.
        const pugi::xml_node p = properties.find_child_by_attribute("property", "name", name.c_str());
        if (p) result.collected[i] = p.attribute("value").value();
    }
}

std::string ResultsTable(const Sweep& sweep, const std::vector<std::optional<CaseResult>>& results,
                         const std::vector<std::string>& collect) {
    std::string out = "case";
    for (const std::string& p : sweep.parameters) out += "," + CsvField(p);
    out += ",seed,exit_status,expectations_passed,expectations_failed";
    for (const std::string& c : collect) out += "," + CsvField(c);
    out += ",wall_time_s\n";
    for (size_t i = 0; i < sweep.cases.size(); ++i) {
        const SweepCase& c = sweep.cases[i];
        out += CsvField(c.name);
        for (const std::string& v : c.values) out += "," + CsvField(v);
        out += "," + std::to_string(c.seed);
        const std::optional<CaseResult>& r = results[i];
        if (!r) {
            // Keeps the columns aligned: with two collected quantities the row ends in ",not
            // run,,,,,", which leaves both counts, both quantities and the wall time empty.
            out += ",not run,,";
            for (size_t k = 0; k < collect.size(); ++k) out += ",";
            out += ",\n";
            continue;
        }
        out += "," + CsvField(r->exitStatus);
        // Without a report the counts stay empty, which sets them apart from a real 0.
        out += r->counted ? "," + std::to_string(r->passed) + "," + std::to_string(r->failed) : std::string(",,");
        for (const std::string& v : r->collected) out += "," + CsvField(v);
        char wall[32];
        std::snprintf(wall, sizeof wall, "%.3f", r->wallSeconds);
        out += std::string(",") + wall + "\n";
    }
    return out;
}

std::string SweepJUnit(const Sweep& sweep, const SweepPaths& paths,
                       const std::vector<std::optional<CaseResult>>& results) {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node suites = doc.append_child("testsuites");
    suites.append_attribute("name") = ("korvan-sim sweep " + sweep.file).c_str();
    int tests = 0, failures = 0, errors = 0;
    for (size_t i = 0; i < sweep.cases.size(); ++i) {
        const SweepCase& c = sweep.cases[i];
        const std::optional<CaseResult>& r = results[i];
        pugi::xml_document run;
        pugi::xml_node suite;
        // A report counts only if the recorded result says so; append_copy copies the suite
        // deeply, so run may go at the end of each pass.
        if (r && r->counted && run.load_file((paths.CaseDir(c.name) + "/" + kCaseJUnit).c_str())) {
            suite = suites.append_copy(run.child("testsuites").child("testsuite"));
        }
        if (!suite) {
            // No report of its own: the run did not end by itself, or never ran.
            suite = suites.append_child("testsuite");
            suite.append_attribute("tests") = 1;
            suite.append_attribute("failures") = 0;
            suite.append_attribute("errors") = 1;
            pugi::xml_node test = suite.append_child("testcase");
            test.append_attribute("name") = "run";
            pugi::xml_node error = test.append_child("error");
            const std::string message = r ? "the run ended with " + r->exitStatus + " and wrote no report"
                                          : std::string("the case has not run");
            error.append_attribute("message") = message.c_str();
            error.append_attribute("type") = "error";
        }
        // Assigning to a missing pugixml attribute does nothing, so it has to exist first.
        if (!suite.attribute("name")) suite.append_attribute("name");
        suite.attribute("name") = c.name.c_str();
        for (pugi::xml_node test = suite.child("testcase"); test; test = test.next_sibling("testcase")) {
            // Removed before it is appended, as a repeated attribute would make the XML malformed.
            test.remove_attribute("classname");
            test.append_attribute("classname") = c.name.c_str();
        }
        if (r) {
            char wall[32];
            std::snprintf(wall, sizeof wall, "%.3f", r->wallSeconds);
            suite.remove_attribute("time");
            suite.append_attribute("time") = wall;
        }
        // A missing attribute adds 0. A suite of 4 tests with 1 failure plus a case that has not
        // run total 5 tests, 1 failure and 1 error.
        tests += suite.attribute("tests").as_int();
        failures += suite.attribute("failures").as_int();
        errors += suite.attribute("errors").as_int();
    }
    suites.append_attribute("tests") = tests;
    suites.append_attribute("failures") = failures;
    suites.append_attribute("errors") = errors;
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

}  // namespace app
