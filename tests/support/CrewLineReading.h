// The crew line of a saved craft as the test reads it, on its own, from the
// documented form "<code>-<name>-<age>-<pulse>-<weight>" (a first word of at
// most 399 characters; "_" for every blank of the name): what a craft takes
// aboard from it and how it writes that member back. The checks of saved
// texts use it so that a fault in the crew layer's own reader or writer
// cannot hide itself on both sides of a comparison.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>

namespace crewline {

enum class Reading { kMember, kKilled, kUnreadable };

struct Member {
    std::string function, name;  // name with blanks
    int age = 0, pulse = 0, weight = 0;
};

// Limits of a member in a crew line: ages in years, weights in kg. A pulse of
// 0 marks a member killed in a crash landing, whose line is not read back.
const int kAgeMin = 1, kAgeMax = 140;
const int kPulseMin = 1, kPulseMax = 180;
const int kWeightMin = 5, kWeightMax = 300;
const size_t kTextMax = 399;
const size_t kFunctionMax = 4, kNameMax = 25, kNumberMax = 5;

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
inline bool IsLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The number after the hyphen at `hyphen`: at most five characters, up to the
// next hyphen, read as C's atoi reads a number.
inline int NumberAfter(const std::string& text, size_t hyphen) {
    std::string field = text.substr(hyphen + 1, kNumberMax);
    field = field.substr(0, field.find('-'));
    return static_cast<int>(std::strtol(field.c_str(), nullptr, 10));
}

// Reads a crew line's value (the text after "UMMUCREW", blanks before it
// allowed).
inline Reading Read(const std::string& value, Member& member) {
    member = Member();
    size_t begin = 0;
    while (begin < value.size() && IsBlank(value[begin])) ++begin;
    size_t end = begin;
    while (end < value.size() && !IsBlank(value[end]) && end - begin < kTextMax) ++end;
    const std::string text = value.substr(begin, end - begin);

    const size_t first = text.find('-');
    if (first == std::string::npos) return Reading::kUnreadable;
    if (first > 0) member.function = text.substr(0, std::min(first, kFunctionMax));
    std::string name = text.substr(first + 1, kNameMax);
    name = name.substr(0, name.find('-'));
    for (char& c : name)
        if (!IsLetterOrDigit(c)) c = ' ';  // "_" and every other sign become blanks
    member.name = name;
    const size_t second = text.find('-', first + 1);
    const size_t third = second == std::string::npos ? second : text.find('-', second + 1);
    const size_t fourth = third == std::string::npos ? third : text.find('-', third + 1);
    if (name.empty() || fourth == std::string::npos) return Reading::kUnreadable;
    member.age = NumberAfter(text, second);
    member.pulse = NumberAfter(text, third);
    member.weight = NumberAfter(text, fourth);
    const bool ageRead = member.age >= kAgeMin && member.age <= kAgeMax;
    const bool weightRead = member.weight >= kWeightMin && member.weight <= kWeightMax;
    if (!ageRead || !weightRead) return Reading::kUnreadable;
    if (member.pulse >= kPulseMin && member.pulse <= kPulseMax) return Reading::kMember;
    // Dead: the pulse written as a lone 0.
    return text.compare(third, 3, "-0-") == 0 ? Reading::kKilled : Reading::kUnreadable;
}

// The member text a craft writes for a member it holds aboard.
inline std::string Written(const Member& member) {
    std::string text = member.function + "-" + member.name + "-" + std::to_string(member.age) + "-" +
                       std::to_string(member.pulse) + "-" + std::to_string(member.weight);
    for (char& c : text)
        if (c == ' ') c = '_';
    return text;
}

}  // namespace crewline
