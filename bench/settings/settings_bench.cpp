// Loading and saving the settings file, a large one against a small one in
// the same run: the time a load takes, the memory it holds at its peak as a
// ratio to the file's size, and what a save costs the game's own thread.
// Its own program, since it counts every allocation.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/ini.hpp"
#include "shell/settings.hpp"
#include "support/counted_heap.hpp"

namespace {

namespace fs = std::filesystem;

const std::string& folder() {
    static const std::string dir = [] {
        // tmpfs where there is one, so that the disk is not what is measured.
        const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string d = std::string(base) + "/tamberlo-bench-" + std::to_string(::getpid());
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

constexpr std::size_t kLarge = 16 * 1024 * 1024;
const std::string kPrefs = "[prefs]\ndenom=5\nmusic=1\ntheme=1\nspeedpick=1\nshowcredits=1\n";
const std::string kMoney = "[fakemoney]\ncredit=1234.56\noverall=-20.00\nbestwin=3.00\nallcardswin=4.00\n";

// The new shapes put the game's keys after what fills the file, where
// finding them takes a look at all of it.
enum Shape { Small, Newlines, LongSection, Headers, HeadersFirst, PrefsKeys, OtherKeys, LongLines };
const char* const kShapes[] = {"small",
                               "16 MB of newlines",
                               "a 2000-character section, then 16 MB of newlines",
                               "16 MB of empty section headers",
                               "16 MB of empty section headers, then the game's keys",
                               "16 MB of k=1 in [prefs], then the game's keys",
                               "16 MB of k=1 in [other], then the game's keys",
                               "16 MB of 4 KB lines in [prefs], then the game's keys"};

// `line` over and over until the file is 16 MB.
std::string filled(std::string text, const std::string& line, const std::string& after = "") {
    text.reserve(kLarge);
    while (text.size() + line.size() + after.size() <= kLarge) text += line;
    return text + after;
}

std::string make(Shape shape) {
    const std::string path = folder() + "/" + std::to_string(shape) + ".ini";
    const std::string game = kPrefs + kMoney;
    // The game's [prefs] keys at the end of their section, after the rest.
    const std::string prefsKeys = game.substr(std::string("[prefs]\n").size());
    std::string text = game;
    switch (shape) {
        case Small: break;
        case Newlines: text += std::string(kLarge - text.size(), '\n'); break;
        case LongSection:
            text += "[" + std::string(2000, 's') + "]\n";
            text += std::string(kLarge - text.size(), '\n');
            break;
        case Headers: text = filled(text, "[]\n"); break;
        case HeadersFirst: text = filled("", "[]\n", game); break;
        case PrefsKeys: text = filled("[prefs]\n", "k=1\n", prefsKeys); break;
        case OtherKeys: text = filled("[other]\n", "k=1\n", game); break;
        case LongLines: {
            std::string line(4096, 'x');
            line.replace(0, 2, "k=");
            line.back() = '\n';
            text = filled("[prefs]\n", line, prefsKeys);
            break;
        }
    }
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// The game's start-up load: open() and the reads of its nine keys.
void BM_Load(benchmark::State& state) {
    const auto shape = static_cast<Shape>(state.range(0));
    const std::string path = make(shape);
    const auto size = static_cast<double>(fs::file_size(path));
    std::int64_t peak = 0;
    double seconds = 0;
    for (auto _ : state) {
        tamberlo::Settings settings(std::make_unique<rt::FileIniStore>(path));
        tamberlo::GameState s;
        const auto start = std::chrono::steady_clock::now();
        const testing_support::heap::PeakSince since;
        settings.load(s);
        if (!settings.saving()) state.SkipWithError("not read");
        benchmark::DoNotOptimize(s);
        peak = std::max(peak, since.bytes());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetLabel(kShapes[shape]);
    state.counters["peak_per_byte"] = static_cast<double>(peak) / size;
    state.counters["ms_per_MB"] = seconds * 1e3 / static_cast<double>(state.iterations()) / (size / 1e6);
}
BENCHMARK(BM_Load)->DenseRange(Small, LongLines)->Unit(benchmark::kMillisecond);

// A preference pressed on the title: what the game's thread spends on the
// save, the writer doing the rest meanwhile.
void BM_SaveOnTheGamesThread(benchmark::State& state) {
    const auto shape = static_cast<Shape>(state.range(0));
    const std::string path = make(shape);
    tamberlo::Settings settings(std::make_unique<rt::FileIniStore>(path));
    tamberlo::GameState s;
    settings.load(s);
    int music = 1;
    for (auto _ : state) {
        music = 3 - music;
        settings.writePref("music", music);
        settings.poll();
    }
    settings.flush();  // the loop is over: not timed
    state.SetLabel(kShapes[shape]);
}
BENCHMARK(BM_SaveOnTheGamesThread)->Arg(Small)->Arg(Newlines)->Unit(benchmark::kMicrosecond);

// The writer's whole save, for the record: the text spliced, written and
// synced, then renamed over the file.
void BM_SaveOnTheWriter(benchmark::State& state) {
    const auto shape = static_cast<Shape>(state.range(0));
    const std::string path = make(shape);
    rt::FileIniStore ini(path);
    ini.open();
    int music = 1;
    for (auto _ : state) {
        music = 3 - music;
        ini.writeNumber("prefs", "music", music);
        if (!ini.save()) state.SkipWithError("not saved");
    }
    state.SetLabel(kShapes[shape]);
}
BENCHMARK(BM_SaveOnTheWriter)->Arg(Small)->Arg(Newlines)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(folder(), ec);
    return 0;
}
