// korvan3._core: one simulation in this Python process, driven through the
// runner's own session and script commands (Driver), with its failures as
// Python exceptions and its trace as NumPy arrays.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <optional>
#include <string>

#include "script/Condition.h"
#include "Driver.h"
#include "run/Output.h"

namespace py = pybind11;

namespace korvan_py {

namespace {

// Frames between two looks for a pending Ctrl+C while a call runs: often
// enough to answer at once, rare enough to cost nothing next to the frames.
constexpr long kFramesPerSignalCheck = 64;
// Calls of up to this many frames keep the GIL: giving it up and taking it
// again costs about as much as a lone craft's frame, and other threads wait
// for a few frames no longer than for any other call.
constexpr long kFramesHoldingGil = 16;
// The file name given to the driver for lines that come from Python calls, and so what a failure
// carries as its `file`.
const char* const kCallsFile = "<python>";

// Holds its own reference for the life of the process, set once when the module is initialised;
// RaiseError depends on it.
PyObject* g_error = nullptr;  // korvan3.Error

class PySimulation;
// The one simulation open in this process (guarded by the GIL).
PySimulation* g_open = nullptr;

// Must be called with the GIL held, as it creates Python objects. Unknown details become None on
// the exception, so Python code can read the three attributes without testing that they exist.
[[noreturn]] void RaiseError(const std::string& message, const std::string& file = std::string(), int line = 0,
                             const std::string& command = std::string()) {
    py::object error = py::reinterpret_borrow<py::object>(g_error)(message);
    error.attr("file") = file.empty() ? py::object(py::none()) : py::object(py::str(file));
    error.attr("line") = line > 0 ? py::object(py::int_(line)) : py::object(py::none());
    error.attr("command") = command.empty() ? py::object(py::none()) : py::object(py::str(command));
    // The finished instance is set, not just the type and a message, or the attributes added above
    // would be lost.
    PyErr_SetObject(g_error, error.ptr());
    throw py::error_already_set();
}

// A path argument: a text or an os.PathLike.
std::string PathArg(const py::handle& path) {
    // os.fspath raises TypeError for a value that is neither a path nor a text, and that error
    // reaches the caller as it is.
    return py::str(py::module_::import("os").attr("fspath")(path));
}

// trace_every: whole frames (int) or seconds written "0.5s".
std::optional<std::string> TraceEveryArg(const py::object& every) {
    // None means no trace at all, which later makes trace() refuse.
    if (every.is_none()) return std::nullopt;
    std::string text;
    // Tested before int because Python's bool is a kind of int: True would otherwise pass as a
    // trace of every frame.
    if (py::isinstance<py::bool_>(every)) {
        RaiseError("trace_every: a number of frames (e.g. 10), seconds as text (e.g. \"0.5s\") or None, not a bool");
    }
    if (py::isinstance<py::int_>(every)) {
        // The number 10 becomes the text "10", so both forms pass through the same parser below,
        // which also turns away counts such as 0.
        text = std::to_string(every.cast<long long>());
    } else if (py::isinstance<py::str>(every)) {
        text = every.cast<std::string>();
    } else {
        RaiseError("trace_every: a number of frames (e.g. 10), seconds as text (e.g. \"0.5s\") or None, not " +
                   std::string(py::str(every.get_type().attr("__name__"))));
    }
    // Parsed only to report a mistake under the argument's name; the settings carry the text
    // itself.
    app::TraceEvery parsed;
    std::string error;
    if (!app::ParseTraceEvery(text, parsed, error)) {
        RaiseError("trace_every: \"" + text + "\" is neither a number of frames of at least 1 (e.g. 10) nor of "
                   "seconds (e.g. \"0.5s\")");
    }
    return text;
}

// A read-only NumPy array over a column's storage, which it keeps alive.
template <typename T>
py::array ColumnArray(const Column<T>& column, size_t rows) {
    // A shared_ptr of its own on the heap, so the storage outlives the simulation if the Python
    // array does.
    auto* keep = new std::shared_ptr<std::vector<T>>(column.Data());
    // The capsule is the array's base object: when NumPy drops the array, the capsule's destructor
    // gives up this share of the storage.
    py::capsule owner(keep, [](void* p) { delete static_cast<std::shared_ptr<std::vector<T>>*>(p); });
    // Passing a base makes NumPy use the column's memory directly, without a copy. Shape and
    // stride describe one dimension of `rows` values.
    py::array_t<T> array({static_cast<py::ssize_t>(rows)}, {static_cast<py::ssize_t>(sizeof(T))},
                         (*keep)->data(), owner);
    // Writing through the array would change the recorded trace itself.
    array.attr("setflags")(py::arg("write") = false);
    return std::move(array);
}

// The object behind korvan3.Simulation. Methods that may run frames or commands go through Call,
// and short readings mostly take a Busy directly; both turn a Failure into a Python exception
// through Raise. It hands its own address to the driver's callback and to g_open, so it must stay
// at one place in memory.
class PySimulation {
public:
    PySimulation(const py::object& scenario, const py::object& text, double dt, const py::object& root,
                 const py::object& seed, const py::object& traceEvery, const py::object& modules, int hudHeight) {
        // Checked before anything is set up, so a refused second simulation does not disturb the
        // one that is open.
        if (g_open != nullptr) {
            RaiseError(
                "a simulation is open in this process already: the host and the vessel modules keep process-wide "
                "state, as in the simulator, so only one simulation can run in a process at a time. Close the "
                "first (sim.close(), or open it in a `with` block) before opening another, or run simulations side "
                "by side in separate processes (multiprocessing, or korvan3.sweep).");
        }
        settings_.dt = dt;
        // A scenario and a text given together are both stored; the driver's Open refuses the
        // pair.
        if (!scenario.is_none()) settings_.scenario = PathArg(scenario);
        if (!text.is_none()) settings_.text = text.cast<std::string>();
        if (!root.is_none()) settings_.root = PathArg(root);
        if (!seed.is_none()) {
            // Read as a signed number so that -1 gets this message; values beyond the signed
            // 64-bit range fail in the cast.
            const long long s = seed.cast<long long>();
            if (s < 0) RaiseError("seed: " + std::to_string(s) + " is not a whole number of at least 0");
            settings_.seed = static_cast<uint64_t>(s);
        }
        if (!modules.is_none()) settings_.modules = PathArg(modules);
        if (hudHeight < 1) RaiseError("hud_height: " + std::to_string(hudHeight) + " is not a number of pixels");
        settings_.hudHeight = hudHeight;
        settings_.traceEvery = TraceEveryArg(traceEvery);
        // Set once: the driver keeps the callback when it closes, so Restore does not have to set
        // it again.
        driver_.SetAfterFrame([this](std::string& error) { return AfterFrame(error); });
        Open();
    }
    // Not run when the constructor raised; the driver member then closes itself, and g_open was
    // not yet set.
    ~PySimulation() {
        driver_.Close();
        if (g_open == this) g_open = nullptr;
    }

    void Close() {
        // Only looks at the flag and does not take it: the GIL is held throughout, so no other
        // Python call can start meanwhile.
        if (busy_) RaiseError("the simulation is running a call in another thread; close it when that returns");
        driver_.Close();
        if (g_open == this) g_open = nullptr;
    }

    // The same simulation again, from a saved text (a snapshot), with the
    // options it was opened with; the trace and events start anew.
    void Restore(const std::string& text) {
        // Held until the reopening is done, so that no other call meets the simulation half
        // closed.
        Busy busy(*this);
        // Scenario and text exclude each other in the driver's Open, so the original file has to
        // go before the text is set.
        settings_.scenario.reset();
        settings_.text = text;
        driver_.Close();
        // Released before opening: if the new text is refused, the simulation stays closed and
        // another may be opened.
        if (g_open == this) g_open = nullptr;
        Open();
    }

    void Step(long frames) {
        // step(16) keeps the GIL, step(17) gives it up.
        Call([&](Failure& f) { return driver_.Step(frames, f); }, frames > kFramesHoldingGil);
    }
    void Run(double seconds) {
        // At most kFramesHoldingGil frames, a part of one rounded up; seconds
        // that are refused run none either way.
        const bool few = seconds <= (kFramesHoldingGil - 1) * driver_.Dt();
        Call([&](Failure& f) { return driver_.Run(seconds, f); }, !few);
    }
    void Command(const std::string& line) {
        Call([&](Failure& f) { return driver_.Command(line, kCallsFile, f); });
    }
    void Script(const py::object& path) {
        // Converted before Call, since it runs Python code and Call gives up the GIL.
        const std::string p = PathArg(path);
        Call([&](Failure& f) { return driver_.Script(p, f); });
    }
    void Expect(const std::string& line) {
        const size_t first = line.find_first_not_of(" \t");
        // A line may come with or without its first word: `hud "EVA OK"` becomes `expect hud "EVA
        // OK"`, while one that already starts with `expect ` is left alone.
        const bool written = first != std::string::npos && line.compare(first, 7, "expect ") == 0;
        const std::string full = written ? line : "expect " + line;
        // The last argument limits the text to expectations, so a stray command in it is refused
        // before anything runs.
        Call([&](Failure& f) { return driver_.Command(full, kCallsFile, f, true); });
    }
    bool Until(const py::object& condition, const py::object& timeout) {
        std::optional<double> t;
        if (!timeout.is_none()) t = timeout.cast<double>();
        // Texts are judged by the runner inside one driver call; functions need the loop in
        // UntilCallable. A text without a timeout leaves the limit to the runner.
        if (py::isinstance<py::str>(condition)) {
            const std::string text = condition.cast<std::string>();
            bool held = false;
            Call([&](Failure& f) { return driver_.Until(text, t, held, f); });
            return held;
        }
        if (!PyCallable_Check(condition.ptr())) {
            RaiseError("until: the condition is a text in the until language (e.g. \"altitude(KV1) < 10\") or a "
                       "function of the simulation returning true when it holds");
        }
        return UntilCallable(condition, t.value_or(app::kDefaultUntilTimeout));
    }
    int Key(const std::string& vessel, const std::string& key) {
        int result = 0;
        Call([&](Failure& f) { return driver_.Key(vessel, key, result, f); });
        return result;
    }
    void Thrust(const std::string& vessel, const std::string& group, double level) {
        Call([&](Failure& f) { return driver_.Thrust(vessel, group, level, f); });
    }

    py::dict Flight(const std::string& vessel) {
        // Holds the GIL throughout, as the dict is built alongside. If Raise throws, unwinding
        // clears the busy flag.
        Busy busy(*this);
        std::vector<FlightValue> values;
        std::string body, className;
        Failure failure;
        if (!driver_.Flight(vessel, values, body, className, failure)) Raise(failure);
        py::dict d;
        d["vessel"] = vessel;
        d["class"] = className;
        d["body"] = body.empty() ? py::object(py::none()) : py::object(py::str(body));
        for (const FlightValue& v : values) {
            // Quantities without a value stay in the dict as None, so a lookup by name does not
            // fail.
            d[py::str(v.name)] = v.value ? py::object(py::float_(*v.value)) : py::object(py::none());
        }
        return d;
    }
    std::vector<std::string> Vessels() {
        Busy busy(*this);
        NeedOpen();
        return driver_.Vessels();
    }
    py::list Crew(const std::string& vessel) {
        Busy busy(*this);
        std::vector<app::CrewRow> rows;
        Failure failure;
        if (!driver_.Crew(vessel, rows, failure)) Raise(failure);
        py::list out;
        for (const app::CrewRow& r : rows) {
            py::dict d;
            d["function"] = r.function;
            d["name"] = r.name;
            d["age"] = r.age;
            d["pulse"] = r.pulse;
            d["weight"] = r.weight;
            out.append(d);
        }
        return out;
    }
    std::string Hud() {
        Busy busy(*this);
        NeedOpen();
        return driver_.Hud();
    }
    std::string Debug() {
        Busy busy(*this);
        NeedOpen();
        return driver_.DebugLine();
    }
    py::list Events() {
        Busy busy(*this);
        NeedOpen();
        // Looked up before the events are taken, because TakeEvents empties the driver's store and
        // a failure here would lose them.
        py::object loads = py::module_::import("json").attr("loads");
        py::list out;
        for (const std::string& line : driver_.TakeEvents()) out.append(loads(line));
        return out;
    }
    py::object Save(const py::object& path) {
        std::optional<std::string> p;
        if (!path.is_none()) p = PathArg(path);
        std::string text;
        // `text` is filled only when there is no path, which is why the return below depends on p.
        Call([&](Failure& f) { return driver_.Save(p, text, f); });
        if (p) return py::none();
        return py::str(text);
    }

    py::dict Trace() {
        Busy busy(*this);
        NeedOpen();
        if (!driver_.Tracing()) {
            RaiseError("no trace: the simulation was opened with trace_every=None (open it with trace_every=1, "
                       "10 or \"0.5s\" to record one)");
        }
        const ColumnTrace& trace = driver_.Trace();
        // One row count for all columns, so the arrays of the dict have equal lengths.
        const size_t rows = trace.Rows();
        py::dict d;
        d["time"] = ColumnArray(trace.Time(), rows);
        d["frame"] = ColumnArray(trace.Frame(), rows);
        py::module_ np = py::module_::import("numpy");
        // Text columns hold a code per row and a table of names. Indexing the table with the codes
        // spells them out: names KV1 and KV2 with codes 0, 0, 1 give KV1, KV1, KV2.
        auto texts = [&](const TextColumn& column) {
            py::list names;
            for (const std::string& t : column.Texts()) names.append(py::str(t));
            // The dtype is named because NumPy would make an empty list an array of floats.
            py::object table = np.attr("array")(names, py::arg("dtype") = py::str("str"));
            return py::object(table[ColumnArray(column.Codes(), rows)]);
        };
        d["vessel"] = texts(trace.Vessel());
        d["class"] = texts(trace.ClassName());
        d["body"] = texts(trace.Body());
        // Column c of the trace is named by the runner's own table, so the two must keep the same
        // order.
        for (size_t c = 0; c < trace.Numbers().size(); ++c) {
            d[py::str(app::TraceNumberColumnName(c))] = ColumnArray(trace.Numbers()[c], rows);
        }
        return d;
    }
    py::object TraceFrame() {
        NeedOpen();
        py::module_ pd;
        try {
            pd = py::module_::import("pandas");
        } catch (py::error_already_set&) {
            // Whatever made the import fail is replaced by an ImportError that says what to do
            // instead.
            PyErr_SetString(PyExc_ImportError,
                            "trace_frame() needs pandas (Debian: python3-pandas); trace() gives the same columns "
                            "as a dict of NumPy arrays without it");
            throw py::error_already_set();
        }
        // Trace takes the busy flag itself, and the flag cannot be taken twice, so the Busy of
        // this method has to come after it.
        py::dict columns = Trace();
        Busy busy(*this);
        // The texts as categories: one code per row, the names once.
        const ColumnTrace& trace = driver_.Trace();
        const size_t rows = trace.Rows();
        auto categories = [&](const TextColumn& column) {
            return pd.attr("Categorical").attr("from_codes")(ColumnArray(column.Codes(), rows), column.Texts());
        };
        // These replace the spelled-out text arrays that Trace put under the same keys.
        columns["vessel"] = categories(trace.Vessel());
        columns["class"] = categories(trace.ClassName());
        columns["body"] = categories(trace.Body());
        return pd.attr("DataFrame")(columns);
    }

    double Time() { return driver_.Time(); }
    long Frame() { return driver_.Frame(); }
    double Dt() { return driver_.Dt(); }
    std::string Focus() { return driver_.Focus(); }
    bool Closed() const { return !driver_.IsOpen(); }

private:
    // A call at a time: a second thread's call while the GIL is released
    // is refused, not interleaved.
    class Busy {
    public:
        explicit Busy(PySimulation& s) : s_(s) {
            // exchange sets the flag and tells its old value in one step. If it was already set,
            // the constructor throws and the destructor does not run, so the flag of the running
            // call stays set.
            if (s_.busy_.exchange(true)) {
                RaiseError("the simulation is running a call in another thread; one call at a time");
            }
        }
        ~Busy() { s_.busy_ = false; }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        PySimulation& s_;
    };

    void Open() {
        Failure failure;
        if (!driver_.Open(settings_, failure)) Raise(failure);
        // Set only after a successful opening; Raise does not return, so a refused one leaves
        // g_open as it was.
        g_open = this;
    }

    void NeedOpen() const {
        if (!driver_.IsOpen()) RaiseError("the simulation is closed");
    }

    // Needs the GIL and leaves a Python exception as its only way out. The Failure kinds map to
    // the pending exception or KeyboardInterrupt, to AssertionError and to korvan3.Error.
    [[noreturn]] void Raise(Failure& failure) {
        switch (failure.kind) {
        case Failure::Interrupted:
            if (pending_.type != nullptr) {
                // PyErr_Restore takes over the three references, so they are cleared right after
                // to keep them from being used again.
                PyErr_Restore(pending_.type, pending_.value, pending_.traceback);
                pending_ = Pending();
                throw py::error_already_set();
            }
            PyErr_SetString(PyExc_KeyboardInterrupt, failure.message.c_str());
            throw py::error_already_set();
        case Failure::ExpectFailed:
            PyErr_SetString(PyExc_AssertionError, failure.message.c_str());
            throw py::error_already_set();
        case Failure::Refused:
            break;
        }
        RaiseError(failure.message, failure.file, failure.line, failure.command);
    }

    // Runs a driver call, without the GIL unless it is short, so that other
    // threads go on and Ctrl+C is seen between frames.
    template <typename F>
    void Call(F&& call, bool release = true) {
        // Taken while the GIL is still held, because a refusal raises a Python exception.
        Busy busy(*this);
        Failure failure;
        bool ok = false;
        if (release) {
            // The GIL is back at the end of this block, before Raise touches Python objects. The
            // driver call inside must not use Python without taking the GIL again.
            py::gil_scoped_release unlocked;
            // Tells AfterFrame, which runs on this same thread, whether it has to take the GIL.
            released_ = true;
            ok = call(failure);
            released_ = false;
        } else {
            ok = call(failure);
        }
        if (!ok) Raise(failure);
    }

    // No Busy is held around the loop: the condition is Python code that calls this simulation's
    // own methods, and these would be refused. Only the single steps take the flag.
    bool UntilCallable(const py::object& condition, double timeout) {
        const double start = driver_.Time();
        // Refers to the existing object without copying or owning it.
        py::object self = py::cast(this, py::return_value_policy::reference);
        for (;;) {
            // Tested before the timeout and before a frame runs: a condition that holds already
            // costs no frame, and a timeout of 0 still gets one test.
            if (py::bool_(condition(self))) return true;
            if (driver_.Time() - start >= timeout) return false;
            Call([&](Failure& f) { return driver_.Step(1, f); }, false);
            // AfterFrame looks for signals only now and then, so single steps need this look of
            // their own for Ctrl+C to be noticed at once.
            if (PyErr_CheckSignals() != 0) throw py::error_already_set();
        }
    }

    bool AfterFrame(std::string& error) {
        // The count runs on from call to call, so 64 calls of one frame lead to one check as a
        // single call of 64 frames does.
        if (++framesSinceCheck_ < kFramesPerSignalCheck) return true;
        framesSinceCheck_ = 0;
        auto check = [&] {
            if (PyErr_CheckSignals() == 0) return true;
            // The exception cannot travel through the runner's frames, so it is taken out of
            // Python's error state and kept until Raise restores it. False then stops the driver
            // at this frame.
            PyErr_Fetch(&pending_.type, &pending_.value, &pending_.traceback);
            error = "interrupted";
            return false;
        };
        // A short call still holds the GIL and can check directly.
        if (!released_) return check();
        py::gil_scoped_acquire gil;
        return check();
    }

    // Owned references to an exception raised by a signal handler, between AfterFrame and Raise; a
    // null type means there is none.
    struct Pending {
        PyObject* type = nullptr;
        PyObject* value = nullptr;
        PyObject* traceback = nullptr;
    };

    // Kept after opening so that Restore can open again with the same options.
    OpenSettings settings_;
    Driver driver_;
    // Atomic and changed through Busy, so that two threads cannot both start a call.
    std::atomic<bool> busy_{false};
    // Written and read by the thread that carries out the call, while it holds the busy flag.
    bool released_ = false;
    long framesSinceCheck_ = 0;
    Pending pending_;
};

// step() is called once a frame by controllers and learning loops, where
// pybind11's general call (its argument lists on the heap, the class looked
// up by name) costs about as much as a lone craft's frame. It is bound by
// hand: the same checks, its failures raised as every other call's.
const py::detail::type_info* g_simulationType = nullptr;

// Follows the fast call protocol: args holds the positional values first and the keyword values
// after them, with the keyword names in kwnames. A null return means a Python exception is set.
PyObject* StepCall(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    py::detail::type_caster_generic caster(g_simulationType);
    // Unpacks the C++ object without implicit conversions; a null value means there is no object
    // to call.
    if (!caster.load(self, false) || caster.value == nullptr) {
        PyErr_SetString(PyExc_TypeError, "step() is a method of an open korvan3.Simulation");
        return nullptr;
    }
    const Py_ssize_t named = kwnames == nullptr ? 0 : PyTuple_GET_SIZE(kwnames);
    if (nargs + named > 1) {
        PyErr_SetString(PyExc_TypeError, "step() takes one argument at most (frames)");
        return nullptr;
    }
    // The value itself needs no search, only its name has to be right.
    if (named == 1 && PyUnicode_CompareWithASCIIString(PyTuple_GET_ITEM(kwnames, 0), "frames") != 0) {
        PyErr_Format(PyExc_TypeError, "step() got an unexpected keyword argument '%U'", PyTuple_GET_ITEM(kwnames, 0));
        return nullptr;
    }
    long frames = 1;
    if (nargs + named == 1) {
        // With one argument in all, it sits at index 0 whether it was given by position or by
        // name.
        PyObject* given = args[0];
        // Floats are refused even when whole: step(2.0) raises TypeError and does not run 2
        // frames.
        if (PyFloat_Check(given) || !PyIndex_Check(given)) {
            PyErr_Format(PyExc_TypeError, "step(): frames is a whole number of frames, not %s", Py_TYPE(given)->tp_name);
            return nullptr;
        }
        frames = PyLong_AsLong(given);
        // -1 is both an error mark and a proper value, hence the second test. A real step(-1) goes
        // on and is refused by the driver with its own message.
        if (frames == -1 && PyErr_Occurred() != nullptr) return nullptr;
    }
    // Python calls this function directly, without pybind11's translation of exceptions, so no C++
    // exception may leave it.
    try {
        static_cast<PySimulation*>(caster.value)->Step(frames);
    } catch (py::error_already_set& e) {
        // Hands the exception back to Python's error state, with its type and attributes.
        e.restore();
        return nullptr;
    } catch (const std::bad_alloc&) {
        return PyErr_NoMemory();
    } catch (const std::exception& e) {
        PyErr_SetString(PyExc_RuntimeError, e.what());
        return nullptr;
    }
    Py_RETURN_NONE;
}

// Has to live as long as the class, because the method descriptor keeps a pointer to it. The first
// line of the text gives inspect and help() their signature.
PyMethodDef g_stepMethod = {"step", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&StepCall)),
                            METH_FASTCALL | METH_KEYWORDS,
                            "step($self, /, frames=1)\n--\n\nRuns that many frames."};

}  // namespace

// Binds step() by hand on the class (see StepCall).
void BindStep(py::handle simulationClass) {
    // Works only once the class is registered with pybind11, so BindStep comes after the class
    // definition.
    g_simulationType = py::detail::get_type_info(typeid(PySimulation));
    // PyDescr_NewMethod returns a new reference, which is taken over here, or null with an
    // exception set.
    py::object method = py::reinterpret_steal<py::object>(
        PyDescr_NewMethod(reinterpret_cast<PyTypeObject*>(simulationClass.ptr()), &g_stepMethod));
    if (!method) throw py::error_already_set();
    simulationClass.attr("step") = method;
}

}  // namespace korvan_py

PYBIND11_MODULE(_core, m) {
    using korvan_py::PySimulation;
    m.doc() = "One KORVAN3 simulation in this process, driven as korvan-sim's scripts drive it (docs/python.md).";
    m.attr("__version__") = KORVAN_PY_VERSION;
    // Created before the class is bound, so that it exists by the time a simulation can raise it.
    korvan_py::g_error = PyErr_NewExceptionWithDoc(
        "korvan3.Error",
        "What the simulation refused: a bad file, key, vessel or command, with the runner's message. "
        "Attributes: file and line (where known, else None), command (the line as written, else None).",
        nullptr, nullptr);
    // The module takes a reference of its own; deleting the attribute in Python leaves g_error
    // valid.
    m.attr("Error") = py::handle(korvan_py::g_error);

    // Arguments after `scenario` are by keyword only, and a trace of every frame is on unless
    // trace_every is None. Leaving a `with` block closes the simulation and returns false, so an
    // exception from the block goes on to the caller.
    py::class_<PySimulation> simulation(m, "Simulation",
                                        "One simulation: a scenario loaded into the host (docs/python.md).");
    simulation
        .def(py::init<const py::object&, const py::object&, double, const py::object&, const py::object&,
                      const py::object&, const py::object&, int>(),
             py::arg("scenario") = py::none(), py::kw_only(), py::arg("text") = py::none(), py::arg("dt") = 0.02,
             py::arg("root") = py::none(), py::arg("seed") = py::none(), py::arg("trace_every") = 1,
             py::arg("modules") = py::none(), py::arg("hud_height") = 768,
             "Opens a scenario file, a scenario's text, or (neither) the built-in default.")
        .def("run", &PySimulation::Run, py::arg("seconds"), "Runs frames until that much simulation time passed.")
        .def("until", &PySimulation::Until, py::arg("condition"), py::arg("timeout") = py::none(),
             "Runs frames until the condition holds: True, or False when `timeout` seconds passed first.")
        .def("key", &PySimulation::Key, py::arg("vessel"), py::arg("key"),
             "Presses a key (\"G\", \"shift+E\") on the vessel, giving it the focus; returns the key's result.")
        .def("thrust", &PySimulation::Thrust, py::arg("vessel"), py::arg("group"), py::arg("level"),
             "Holds a thruster group (main, retro, hover, ...) at a level until changed.")
        .def("command", &PySimulation::Command, py::arg("line"), "Carries out script lines, as a script would.")
        .def("script", &PySimulation::Script, py::arg("path"), "Carries out a script file.")
        .def("expect", &PySimulation::Expect, py::arg("line"),
             "Checks an expectation (\"hud \\\"EVA OK\\\"\"); AssertionError with the runner's message if not.")
        .def("flight", &PySimulation::Flight, py::arg("vessel"), "Every flight quantity of a vessel, as a dict.")
        .def("vessels", &PySimulation::Vessels, "The vessels' names, in the vessel list's order.")
        .def("crew", &PySimulation::Crew, py::arg("vessel"), "The members aboard a craft, as dicts.")
        .def("hud", &PySimulation::Hud, "The message line of the last HUD drawn (\"\" if none).")
        .def("debug", &PySimulation::Debug, "The debug line.")
        .def("events", &PySimulation::Events, "The events since the last call, as dicts (the runner's JSON).")
        .def("trace", &PySimulation::Trace, "The trace: one NumPy array per column.")
        .def("trace_frame", &PySimulation::TraceFrame, "The trace as a pandas DataFrame (needs pandas).")
        .def("save", &PySimulation::Save, py::arg("path") = py::none(),
             "Writes the scenario to a file, or returns its text without a path.")
        .def("restore", &PySimulation::Restore, py::arg("text"),
             "Opens the simulation again from a saved text, with the same options.")
        .def("close", &PySimulation::Close, "Closes the simulation (a with block does it too).")
        .def("__enter__", [](py::object self) { return self; })
        .def("__exit__", [](PySimulation& s, py::args) { s.Close(); return false; })
        .def_property_readonly("time", &PySimulation::Time, "Simulation time, s.")
        .def_property_readonly("frame", &PySimulation::Frame, "Frames run.")
        .def_property_readonly("dt", &PySimulation::Dt, "Step length, s.")
        .def_property_readonly("focus", &PySimulation::Focus, "The focus vessel.")
        .def_property_readonly("closed", &PySimulation::Closed, "True once closed.");
    // Adds the one method missing from the chain above.
    korvan_py::BindStep(simulation);
}
