#include "shell/settings.hpp"

#include <cerrno>
#include <climits>
#include <cmath>
#include <optional>
#include <string_view>
#include <system_error>

#include "runtime/files.hpp"
#include "runtime/ini_numbers.hpp"

namespace tamberlo {

namespace {

constexpr const char* kPrefs = "prefs";
constexpr const char* kMoney = "fakemoney";
constexpr const char* kPrefKeys[] = {"denom", "music", "theme", "speedpick", "showcredits"};
constexpr const char* kMoneyKeys[] = {"credit", "overall", "bestwin", "allcardswin"};

// A whole number in [lo, hi], or 0 (missing).
int whole(double v, double lo, double hi) {
    if (v != std::floor(v) || v < lo || v > hi) return 0;
    return static_cast<int>(v);
}

// A money key in cents, rounded to the cent; 0 and false when missing or
// out of the range the game can hold. `rounded`: it had more decimals.
bool readCents(const rt::IniStore& ini, const char* key, Cents& out, bool& rounded) {
    bool exact = true;
    const std::optional<std::int64_t> v = ini.readScaled(kMoney, key, 2, &exact);
    out = 0;
    rounded = false;
    if (!v || *v < -kMaxStoredCents || *v > kMaxStoredCents) return false;
    out = *v;
    rounded = !exact;
    return true;
}

}  // namespace

Settings::Settings(std::unique_ptr<rt::IniStore> store) : store_(std::move(store)), path_(store_->path()) {
    // What the game writes at its longest: any whole number, and money to
    // the edge of the range.
    const std::size_t pref = rt::formatNumber(INT_MIN, -1).size();
    const std::size_t money = rt::formatNumber(-kMaxStoredDollars, 2).size();
    std::vector<rt::IniKey> own;
    for (const char* k : kPrefKeys) own.push_back({kPrefs, k, pref});
    for (const char* k : kMoneyKeys) own.push_back({kMoney, k, money});
    store_->ownKeys(std::move(own));
    try {
        writer_ = std::thread([this] { writeLoop(); });
    } catch (const std::system_error& e) {
        // No thread to be had (a limit on processes): saves are written on
        // the game's thread, as they are asked for.
        noWriter_ = e.what();
    }
}

Settings::~Settings() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (writer_.joinable()) writer_.join();
}

void Settings::put(const char* section, const char* key, double value, int decimals) {
    for (auto& v : written_)
        if (v.section == section && std::string_view(v.key) == key) {
            v.value = value;
            v.decimals = decimals;
            return;
        }
    written_.push_back({section, key, value, decimals});
}

void Settings::report(const char* what, const rt::IniFault& fault, const char* consequence) {
    const unsigned bit = 1u << fault.kind;
    if ((told_ & bit) != 0) return;
    told_ |= bit;
    if (tell) tell(std::string(what) + " " + path_ + " (" + fault.reason + "); " + consequence);
}

void Settings::commit() {
    if (!writer_.joinable()) {
        Done d = write(written_);
        const std::lock_guard<std::mutex> lock(mutex_);
        done_.push_back(std::move(d));
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        next_ = written_;
    }
    changed_.notify_all();
}

Settings::Done Settings::write(const std::vector<Value>& values) {
    Done d;
    try {
        for (const Value& v : values) store_->writeNumber(v.section, v.key, v.value, v.decimals);
        d.ok = store_->save();  // refuses a file that could not be read
        d.fault = store_->fault();
    } catch (...) {
        d.fault = rt::faultOf(ENOMEM);
    }
    return d;
}

void Settings::writeLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    try {
        for (;;) {
            changed_.wait(lock, [this] { return next_.has_value() || stop_; });
            if (!next_) return;
            const std::vector<Value> values = std::move(*next_);
            next_.reset();
            busy_ = true;
            lock.unlock();
            Done d = write(values);
            lock.lock();
            busy_ = false;
            done_.push_back(std::move(d));
            changed_.notify_all();
        }
    } catch (...) {
        // Out of memory even to tell of a failed save: thrown on no thread
        // of its own, it would end the game by a signal. The game's thread
        // takes it at its next poll, and ends as it does out of memory.
        if (!lock.owns_lock()) lock.lock();
        lost_ = std::current_exception();
        busy_ = false;
        changed_.notify_all();
    }
}

void Settings::poll() {
    std::vector<Done> done;
    std::exception_ptr lost;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        done.swap(done_);
        lost = lost_;
    }
    for (const Done& d : done) {
        if (!d.ok) report("cannot save", d.fault, "progress is not being saved");
        saving_ = d.ok;
        if (afterWrite) afterWrite(d.ok);
    }
    if (lost) std::rethrow_exception(lost);
}

void Settings::flush() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return (!next_ && !busy_) || lost_; });
    }
    poll();
}

void Settings::load(GameState& s) {
    rt::IniStore& ini = *store_;
    if (!noWriter_.empty() && tell) tell("no thread for saving (" + noWriter_ + "); saves are written as the game plays");
    if (!ini.open()) {
        saving_ = false;
        report("cannot read", ini.fault(), "playing on the defaults and saving nothing, so that the file stays as it is");
    }
    double denom = ini.readNumber(kPrefs, "denom", 0);
    double music = ini.readNumber(kPrefs, "music", 0);
    double theme = ini.readNumber(kPrefs, "theme", 0);
    double speedpick = ini.readNumber(kPrefs, "speedpick", 0);
    double showcredits = ini.readNumber(kPrefs, "showcredits", 0);
    // Money to the cent. The game never stores a negative bankroll or best
    // win: such values count as missing.
    Bankroll& b = s.bank;
    struct Money {
        const char* key;
        Cents& field;
        bool mayBeNegative;
        bool rounded = false;  // it had more decimals
    };
    Money money[] = {{"credit", b.credit, false},
                     {"overall", b.overall, true},
                     {"bestwin", b.bestwin, false},
                     {"allcardswin", b.allcardswin, false}};
    for (Money& m : money)
        if (!readCents(ini, m.key, m.field, m.rounded) || (!m.mayBeNegative && m.field < 0)) {
            m.field = 0;
            m.rounded = false;
        }

    Prefs& p = s.prefs;
    const int cents = whole(denom, kDenominations.front(), kDollarDenomination);
    p.denom = isDenomination(cents) ? cents : 0;
    p.music = whole(music, kMusicOn, kMusicOff);
    p.theme = whole(theme, 1, INT_MAX);
    p.speedpick = whole(speedpick, kSlowestSpeed, kFastestSpeed);
    p.showcredits = whole(showcredits, kShowCredits, kShowCash);

    // Defaults, each written back as a save of its own (the writer may
    // merge saves it had no time for).
    auto defaulted = [&](int& field, const char* key, int value) {
        if (field != 0) return;
        field = value;
        writePref(key, value);
    };
    defaulted(p.denom, "denom", kDenominations.front());
    defaulted(p.music, "music", kMusicOn);
    defaulted(p.theme, "theme", kTheme);
    defaulted(p.speedpick, "speedpick", kSlowestSpeed);
    defaulted(p.showcredits, "showcredits", kShowCredits);
    if (b.credit == 0) {
        b.credit = kNewPlayerCredit;
        money[0].rounded = true;
    }
    // The default bankroll, and money rounded to the cent, go back as the
    // game writes them, so that the file and the screen agree.
    for (const Money& m : money)
        if (m.rounded) writeMoney(m.key, m.field);
}

void Settings::writePref(const char* key, int value) {
    put(kPrefs, key, value, -1);
    commit();
}

void Settings::putMoney(const char* key, Cents value) { put(kMoney, key, static_cast<double>(value) / 100.0, 2); }

void Settings::writeMoney(const char* key, Cents value) {
    putMoney(key, value);
    commit();
}

void Settings::writeCreditAndOverall(const Bankroll& b) {
    putMoney("credit", b.credit);
    putMoney("overall", b.overall);
    commit();
}

void Settings::writeRecords(const Bankroll& b) {
    putMoney("credit", b.credit);
    putMoney("overall", b.overall);
    putMoney("bestwin", b.bestwin);
    putMoney("allcardswin", b.allcardswin);
    commit();
}

}  // namespace tamberlo
