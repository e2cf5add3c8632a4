#include "shell/settings.hpp"

#include <climits>
#include <cmath>
#include <string_view>

namespace tamberlo {

namespace {

constexpr const char* kPrefs = "prefs";
constexpr const char* kMoney = "fakemoney";
constexpr Cents kStartCredit = 500000;

// A whole number in [lo, hi], or 0 (missing).
int whole(double v, double lo, double hi) {
    if (v != std::floor(v) || v < lo || v > hi) return 0;
    return static_cast<int>(v);
}

// Dollars to cents; `ok` false when out of the range the game can hold.
Cents toCents(double dollars, bool& ok) {
    ok = std::fabs(dollars) <= kMaxStoredDollars;
    return ok ? std::llround(dollars * 100.0) : 0;
}

}  // namespace

Settings::Settings(std::unique_ptr<rt::IniStore> store) : store_(std::move(store)) {}

void Settings::put(const char* section, const char* key, double value, int decimals) {
    for (auto& p : pending_)
        if (p.section == section && std::string_view(p.key) == key) {
            p.value = value;
            p.decimals = decimals;
            return;
        }
    pending_.push_back({section, key, value, decimals});
}

void Settings::commit() {
    store_->open();
    for (const auto& p : pending_) store_->writeNumber(p.section, p.key, p.value, p.decimals);
    bool ok = store_->close();
    if (ok) pending_.clear();
    if (afterWrite) afterWrite(ok);
}

void Settings::load(GameState& s) {
    rt::IniStore& ini = *store_;
    ini.open();
    double denom = ini.readNumber(kPrefs, "denom", 0);
    double music = ini.readNumber(kPrefs, "music", 0);
    double theme = ini.readNumber(kPrefs, "theme", 0);
    double speedpick = ini.readNumber(kPrefs, "speedpick", 0);
    double showcredits = ini.readNumber(kPrefs, "showcredits", 0);
    double credit = ini.readNumber(kMoney, "credit", 0);
    double overall = ini.readNumber(kMoney, "overall", 0);
    double bestwin = ini.readNumber(kMoney, "bestwin", 0);
    double allcardswin = ini.readNumber(kMoney, "allcardswin", 0);
    (void)ini.close();

    Prefs& p = s.prefs;
    p.denom = isDenomination(whole(denom, 1, 100)) ? whole(denom, 1, 100) : 0;
    p.music = whole(music, 1, 2);
    p.theme = whole(theme, 1, INT_MAX);
    p.speedpick = whole(speedpick, 1, 3);
    p.showcredits = whole(showcredits, 1, 2);

    Bankroll& b = s.bank;
    bool ok = false;
    b.credit = toCents(credit, ok);
    if (!ok || b.credit < 0) b.credit = 0;  // the game never stores a negative bankroll
    b.overall = toCents(overall, ok);
    b.bestwin = toCents(bestwin, ok);
    if (!ok || b.bestwin < 0) b.bestwin = 0;
    b.allcardswin = toCents(allcardswin, ok);
    if (!ok || b.allcardswin < 0) b.allcardswin = 0;

    // Defaults, each written back with its own opening of the file.
    auto defaulted = [&](int& field, const char* key) {
        if (field != 0) return;
        field = 1;
        writePref(key, 1);
    };
    defaulted(p.denom, "denom");
    defaulted(p.music, "music");
    defaulted(p.theme, "theme");
    defaulted(p.speedpick, "speedpick");
    defaulted(p.showcredits, "showcredits");
    if (b.credit == 0) {
        b.credit = kStartCredit;
        writeMoney("credit", b.credit);
    }
}

void Settings::writePref(const char* key, int value) {
    put(kPrefs, key, value, -1);
    commit();
}

void Settings::writeMoney(const char* key, Cents value) {
    put(kMoney, key, static_cast<double>(value) / 100.0, 2);
    commit();
}

void Settings::writeRecords(const Bankroll& b) {
    put(kMoney, "credit", static_cast<double>(b.credit) / 100.0, 2);
    put(kMoney, "overall", static_cast<double>(b.overall) / 100.0, 2);
    put(kMoney, "bestwin", static_cast<double>(b.bestwin) / 100.0, 2);
    put(kMoney, "allcardswin", static_cast<double>(b.allcardswin) / 100.0, 2);
    commit();
}

}  // namespace tamberlo
