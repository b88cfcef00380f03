// OEM and CZML from the traced states, with ERFA for the frames and dates.
#include "run/Trajectories.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>

#include <erfa.h>
#include <erfam.h>
#include <nlohmann/json.hpp>

#include "korvan/BodyFacts.h"

namespace app {

namespace {

using json = nlohmann::json;

// ERFA takes a date as the sum of two doubles. Passing this and the MJD apart keeps the fine
// digits: near MJD 60000 a double resolves under a microsecond, while a full Julian date in one
// double resolves only about 40 microseconds.
constexpr double kMjdZero = 2400000.5;  // Julian date of MJD 0
constexpr double kSecondsPerDay = 86400;
constexpr double kMetresPerKm = 1000;
// Digits of the seconds in the files' dates.
constexpr int kSecondDigits = 6;
const char* const kEarth = "Earth";
// CZML: how Cesium interpolates between the samples.
constexpr int kCzmlInterpolationDegree = 5;

// Row-major 3x3 matrix times vector. out must not overlap v, because every row reads all of v
// after earlier rows have been written.
void Multiply(const double* m, const double* v, double* out) {
    for (int i = 0; i < 3; ++i) out[i] = m[3 * i] * v[0] + m[3 * i + 1] * v[1] + m[3 * i + 2] * v[2];
}

FileFrames MakeFrames() {
    // Global (left-handed ecliptic: x equinox, y north, z) to the right-handed
    // ecliptic (X = x, Y = z, Z = y), then to the equator: ICRS through ERFA's
    // ecliptic matrix (frame bias included), as the host's bodies were put in
    // the ecliptic; EME2000 is the ICRS with the frame bias taken out.
    double ecm[3][3], rb[3][3], rp[3][3], rbp[3][3];
    eraEcm06(ERFA_DJ00, 0.0, ecm);  // ICRS to ecliptic
    eraBp06(ERFA_DJ00, 0.0, rb, rp, rbp);
    double icrs[3][3], eme[3][3];
    for (int i = 0; i < 3; ++i) {
        // The inverse of a rotation is its transpose, so swapping the indices is enough.
        for (int j = 0; j < 3; ++j) icrs[i][j] = ecm[j][i];  // ecliptic to ICRS
    }
    // The right-hand factor acts first: ecliptic to ICRS, then the frame bias.
    eraRxr(rb, icrs, eme);
    FileFrames f;
    // The swap is applied to the columns, which builds the change of handedness into both
    // matrices. Ecliptic north is component 2, so its column lands in column 1 and is multiplied
    // by the global y.
    const int swap[3] = {0, 2, 1};  // right-handed ecliptic component j is global component swap[j]
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            f.toIcrf[3 * i + swap[j]] = icrs[i][j];
            f.toEme2000[3 * i + swap[j]] = eme[i][j];
        }
    }
    return f;
}

std::string Iso(const char* scale, double d1, double d2) {
    int year = 0, month = 0, day = 0, hmsf[4] = {0, 0, 0, 0};
    // A negative status is a date ERFA cannot convert and gives an empty text; a positive one only
    // warns of a doubtful year and is accepted. hmsf[3] holds the fraction as a whole number of
    // kSecondDigits digits, so the %06d below has to change with that constant.
    if (eraD2dtf(scale, kSecondDigits, d1, d2, &year, &month, &day, hmsf) < 0) return std::string();
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06d", year, month, day, hmsf[0], hmsf[1], hmsf[2],
                  hmsf[3]);
    return text;
}

std::string Upper(const std::string& text) {
    std::string out = text;
    // toupper is undefined for negative values, which a plain char can hold, hence the cast
    // through unsigned char.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

const FileFrames& TrajectoryFrames() {
    // Worked out on the first call and kept for the rest of the program, so callers may hold on to
    // the reference.
    static const FileFrames frames = MakeFrames();
    return frames;
}

std::string IsoTt(double mjd) { return Iso("TT", kMjdZero, mjd); }

std::string IsoUtc(double mjd) {
    double tai1 = 0, tai2 = 0, utc1 = 0, utc2 = 0;
    // UTC is reached by way of TAI, where the leap seconds come in: 2024-01-01 00:00:00 TT becomes
    // 2023-12-31T23:58:50.816000Z. As in Iso, only a negative status from the UTC step is a
    // failure.
    if (eraTttai(kMjdZero, mjd, &tai1, &tai2) != 0 || eraTaiutc(tai1, tai2, &utc1, &utc2) < 0) return std::string();
    const std::string text = Iso("UTC", utc1, utc2);
    return text.empty() ? text : text + "Z";
}

std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    char text[32];
    const std::tm* utc = std::gmtime(&now);
    if (!utc || std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", utc) == 0) return "1970-01-01T00:00:00";
    return text;
}

void TrajectoryRecorder::Sample(const sim::Simulation& sim) {
    const double mjd = sim.Mjd();
    // The bodies' places are worked out at most once per call, and only if some vessel is about a
    // body other than the Earth.
    bool bodiesAtDate = false;
    const size_t count = sim.VesselCount();
    for (size_t i = 0; i < count; ++i) {
        if (!sim.InfoAt(i, info_)) continue;
        size_t at = 0;
        while (at < vessels_.size() && vessels_[at].name != info_.name) ++at;
        // Tracks are matched by name, not by index, so a vessel keeps its track when its place in
        // the host's list changes. The class name stays the one first seen.
        if (at == vessels_.size()) vessels_.push_back(Vessel{info_.name, info_.className, {}});
        State s;
        s.mjd = mjd;
        s.body = info_.body.empty() ? -1 : sim::FindBody(info_.body);
        const double pos[3] = {info_.pos.x, info_.pos.y, info_.pos.z}, vel[3] = {info_.vel.x, info_.vel.y, info_.vel.z};
        for (int k = 0; k < 3; ++k) {
            s.pos[k] = pos[k];
            s.vel[k] = vel[k];
            s.bodyFromEarth[k] = 0;
        }
        const int earth = sim::FindBody(kEarth);
        // About the Earth or in the flat world the offset stays at the zero set above.
        if (s.body >= 0 && s.body != earth) {
            if (!bodiesAtDate) bodies_.At(mjd);
            bodiesAtDate = true;
            const sim::BodyPlace b = bodies_.Place(s.body), e = bodies_.Place(earth);
            for (int k = 0; k < 3; ++k) s.bodyFromEarth[k] = b.pos[k] - e.pos[k];
        }
        vessels_[at].samples.push_back(s);
    }
}

std::string TrajectoryRecorder::Oem(const std::string& creationDate) const {
    std::string out = "CCSDS_OEM_VERS = 2.0\nCOMMENT korvan-sim: the vessels' states at every traced frame\n";
    out += "CREATION_DATE = " + creationDate + "\nORIGINATOR = KORVAN-SIM\n";
    std::string flat;
    for (const Vessel& v : vessels_) {
        // One flat-world sample is enough to name the vessel in the comment, even if its other
        // samples are written below.
        bool inFlatWorld = false;
        for (const State& s : v.samples) inFlatWorld = inFlatWorld || s.body < 0;
        if (inFlatWorld) flat += " " + v.name;
    }
    if (!flat.empty()) out += "COMMENT left out while in the flat world, which has no centre:" + flat + "\n";
    const FileFrames& frames = TrajectoryFrames();
    char line[256];
    for (const Vessel& v : vessels_) {
        // A segment for each run of samples about one body.
        for (size_t first = 0; first < v.samples.size();) {
            size_t end = first;
            while (end < v.samples.size() && v.samples[end].body == v.samples[first].body) ++end;
            // Samples first to end - 1 share this body. Bodies in the order Earth, Earth, Moon,
            // Earth give three segments, so a return to an earlier body opens a new one.
            const int body = v.samples[first].body;
            if (body >= 0) {
                const std::string name = sim::BodyAt(body).name;
                const bool earth = name == kEarth;
                out += "\nMETA_START\nOBJECT_NAME = " + v.name + "\nOBJECT_ID = " + v.name + "\nCENTER_NAME = " +
                       Upper(name) + "\nREF_FRAME = " + (earth ? "EME2000" : "ICRF") +
                       "\nTIME_SYSTEM = TT\nSTART_TIME = " + IsoTt(v.samples[first].mjd) +
                       "\nSTOP_TIME = " + IsoTt(v.samples[end - 1].mjd) + "\nMETA_STOP\n\n";
                // This choice must agree with the REF_FRAME written above.
                const double* m = earth ? frames.toEme2000 : frames.toIcrf;
                for (size_t i = first; i < end; ++i) {
                    const State& s = v.samples[i];
                    double p[3], w[3];
                    Multiply(m, s.pos, p);
                    // The file axes do not turn against the global ones, so velocities take the
                    // same matrix with no added term.
                    Multiply(m, s.vel, w);
                    std::snprintf(line, sizeof line, "%s %.6f %.6f %.6f %.9f %.9f %.9f\n", IsoTt(s.mjd).c_str(),
                                  p[0] / kMetresPerKm, p[1] / kMetresPerKm, p[2] / kMetresPerKm, w[0] / kMetresPerKm,
                                  w[1] / kMetresPerKm, w[2] / kMetresPerKm);
                    out += line;
                }
            }
            // end is at least first + 1, since a sample matches its own body, so the loop moves on
            // even past a skipped flat-world run.
            first = end;
        }
    }
    return out;
}

std::string TrajectoryRecorder::Czml(const std::string& name) const {
    // The clock spans the samples of all vessels together; flat-world ones do not count.
    double start = 0, stop = 0;
    bool any = false;
    for (const Vessel& v : vessels_) {
        for (const State& s : v.samples) {
            if (s.body < 0) continue;
            start = any ? std::min(start, s.mjd) : s.mjd;
            stop = any ? std::max(stop, s.mjd) : s.mjd;
            any = true;
        }
    }
    const std::string interval = IsoUtc(start) + "/" + IsoUtc(stop);
    json doc = json::array();
    doc.push_back({{"id", "document"},
                   {"name", name},
                   {"version", "1.0"},
                   {"clock", {{"interval", interval}, {"currentTime", IsoUtc(start)}, {"multiplier", 1}}}});
    const FileFrames& frames = TrajectoryFrames();
    for (const Vessel& v : vessels_) {
        // Cesium's inertial frame is the Earth's: places about other bodies
        // are taken from the Earth's centre.
        json cartesian = json::array();
        // A negative first means that no usable sample has been met yet.
        double first = -1, last = 0;
        for (const State& s : v.samples) {
            if (s.body < 0) continue;
            double global[3], p[3];
            // Both terms are in global axes, so they are added before the rotation.
            for (int k = 0; k < 3; ++k) global[k] = s.pos[k] + s.bodyFromEarth[k];
            Multiply(frames.toIcrf, global, p);
            if (first < 0) first = s.mjd;
            last = s.mjd;
            // The array is flat, four numbers per sample: seconds since the epoch, then x, y, z in
            // metres. Samples at MJD 60000 and 60000.5 get the times 0 and 43200. The epoch in the
            // packet below must therefore be this same first date.
            cartesian.push_back((s.mjd - first) * kSecondsPerDay);
            for (double x : p) cartesian.push_back(x);
        }
        // A vessel seen only in the flat world gets no packet.
        if (first < 0) continue;
        doc.push_back({{"id", v.name},
                       {"name", v.name},
                       {"description", v.className},
                       {"availability", IsoUtc(first) + "/" + IsoUtc(last)},
                       {"label", {{"text", v.name}}},
                       {"point", {{"pixelSize", 6}}},
                       {"path", {{"show", true}, {"width", 1}, {"leadTime", 0}}},
                       {"position",
                        {{"epoch", IsoUtc(first)},
                         {"referenceFrame", "INERTIAL"},
                         {"interpolationAlgorithm", "LAGRANGE"},
                         {"interpolationDegree", kCzmlInterpolationDegree},
                         {"cartesian", cartesian}}}});
    }
    // Invalid UTF-8, in a vessel name for instance, is written as the replacement character; the
    // library's default handler would throw instead. The indent of -1 puts the whole document on
    // one line.
    return doc.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace app
