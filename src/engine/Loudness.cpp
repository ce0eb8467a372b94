#include "Loudness.h"

#include "Error.h"
#include "FileIO.h"
#include "FileNames.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <ebur128.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>

namespace zv {

const char* loudnessReferenceText(bool russian) {
    if (russian)
        return "Вечером над рекой поднялся туман, и в деревне стало тихо. Старик сидел у окна "
               "и смотрел, как гаснут огни на том берегу. Завтра придёт письмо, подумал он, и "
               "всё решится само собой. Ветер шумел в саду, где-то лаяла собака, а часы на стене "
               "медленно отсчитывали минуты.";
    return "In the evening a mist rose over the river, and the village grew quiet. The old man "
           "sat by the window and watched the lights go out on the far bank. Tomorrow the "
           "letter will come, he thought, and everything will settle itself. The wind stirred "
           "in the garden, a dog barked somewhere, and the clock on the wall counted the minutes.";
}

std::optional<double> integratedLoudness(const std::int16_t* samples, std::size_t count,
                                         int sampleRate) {
    if (count == 0 || sampleRate <= 0) return std::nullopt;
    const auto destroy = [](ebur128_state* s) { ebur128_destroy(&s); };
    const std::unique_ptr<ebur128_state, decltype(destroy)> state(
        ebur128_init(1, static_cast<unsigned long>(sampleRate), EBUR128_MODE_I), destroy);
    if (!state || ebur128_add_frames_short(state.get(), samples, count) != EBUR128_SUCCESS)
        return std::nullopt;
    double lufs = 0;
    if (ebur128_loudness_global(state.get(), &lufs) != EBUR128_SUCCESS || !std::isfinite(lufs))
        return std::nullopt;
    return lufs;
}

namespace {

// Half the interpolator's length: the taps on each side of an interval.
constexpr int kHalfTaps = 8;
constexpr int kTaps = 2 * kHalfTaps;
constexpr int kPhases = 4;
constexpr int kGainBits = 24;  // fixed point of a needed gain: 1 << kGainBits is unity

double besselI0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; k < 30; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

// Kaiser-windowed sinc coefficients of the points a quarter, a half and three quarters
// between two samples, over the kTaps samples around them.
using Phase = std::array<double, kTaps>;
const std::array<Phase, kPhases - 1>& interpolator() {
    static const std::array<Phase, kPhases - 1> table = [] {
        constexpr double kBeta = 6.0;
        std::array<Phase, kPhases - 1> t{};
        for (int p = 1; p < kPhases; ++p) {
            double sum = 0;
            for (int j = 0; j < kTaps; ++j) {
                // Tap j is the sample at offset j - kHalfTaps + 1 from the interval's start.
                const double d = double(j - kHalfTaps + 1) - double(p) / kPhases;
                const double sinc =
                    d == 0 ? 1 : std::sin(std::numbers::pi * d) / (std::numbers::pi * d);
                const double r = d / kHalfTaps;
                const double w =
                    std::abs(r) >= 1 ? 0 : besselI0(kBeta * std::sqrt(1 - r * r)) / besselI0(kBeta);
                t[size_t(p - 1)][size_t(j)] = sinc * w;
                sum += sinc * w;
            }
            for (double& c : t[size_t(p - 1)]) c /= sum;
        }
        return t;
    }();
    return table;
}

}  // namespace

namespace {

std::size_t ringFor(std::size_t n) {
    std::size_t size = 1;
    while (size < n) size <<= 1;
    return size;
}

// The most an interpolated point can exceed the largest of its taps by.
double interpolationBound() {
    double most = 0;
    for (const Phase& phase : interpolator()) {
        double sum = 0;
        for (double c : phase) sum += std::abs(c);
        most = std::max(most, sum);
    }
    return most;
}

}  // namespace

PeakLimiter::PeakLimiter(double gainDb, int sampleRate)
    : gain_(std::pow(10.0, gainDb / 20.0)),
      attack_(std::max(kHalfTaps, int(std::lround(sampleRate * 0.003)))), hold_(2 * attack_),
      latency_(std::size_t(attack_ - 1 + kHalfTaps)) {
    // The samples before the first are silence (zeros), for the first intervals' taps.
    x_.assign(ringFor(std::size_t(attack_ + 2 * kTaps + 8)), 0.0);
    xMask_ = x_.size() - 1;
    loudest_.ring.resize(ringFor(kTaps + 1));
    minima_.ring.resize(ringFor(std::size_t(hold_ + 2)));
    window_.assign(std::size_t(attack_), 0);
}

void PeakLimiter::push(double x, std::vector<std::int16_t>& out) {
    static const double ceiling = 32768.0 * std::pow(10.0, kPeakCeilingDbtp / 20.0);
    static const double quiet = ceiling / interpolationBound();
    constexpr std::int32_t unity = std::int32_t(1) << kGainBits;
    x_[std::size_t(in_) & xMask_] = x;
    {
        // The largest magnitude of the last kTaps samples.
        Extremes<double>& e = loudest_;
        const std::size_t mask = e.ring.size() - 1;
        const double a = std::abs(x);
        while (e.tail > e.head && e.ring[(e.tail - 1) & mask].value <= a) --e.tail;
        e.ring[e.tail++ & mask] = {in_, a};
        while (e.ring[e.head & mask].index <= in_ - kTaps) ++e.head;
    }
    ++in_;
    // The interval `needed_` (between its sample and the next) is known once kHalfTaps
    // samples after its start have come: the last kTaps samples are its taps.
    if (in_ - 1 < needed_ + kHalfTaps) return;
    const std::int64_t k = needed_;
    std::int32_t need = unity;
    // Most of speech is too quiet for any point between its samples to reach the ceiling.
    if (loudest_.ring[loudest_.head & (loudest_.ring.size() - 1)].value > quiet) {
        const auto at = [&](std::int64_t i) { return x_[std::size_t(i) & xMask_]; };
        double peak = std::max(std::abs(at(k)), std::abs(at(k + 1)));
        for (const Phase& phase : interpolator()) {
            double v = 0;
            for (int j = 0; j < kTaps; ++j) v += phase[size_t(j)] * at(k - kHalfTaps + 1 + j);
            peak = std::max(peak, std::abs(v));
        }
        if (peak > ceiling) need = std::int32_t(std::floor(ceiling / peak * unity));
    }
    {
        // The lowest need of the last hold_ + 1 intervals.
        Extremes<std::int32_t>& e = minima_;
        const std::size_t mask = e.ring.size() - 1;
        while (e.tail > e.head && e.ring[(e.tail - 1) & mask].value >= need) --e.tail;
        e.ring[e.tail++ & mask] = {k, need};
        while (e.ring[e.head & mask].index < k - hold_) ++e.head;
    }
    const std::int32_t lowest = minima_.ring[minima_.head & (minima_.ring.size() - 1)].value;
    std::int32_t& slot = window_[std::size_t(k % attack_)];
    windowSum_ += lowest - (k >= attack_ ? slot : 0);
    slot = lowest;
    ++needed_;
    if (needed_ < attack_) return;
    // The gain of sample out_ averages the lowest needs of the attack_ intervals from it on,
    // so it has fallen to a peak's need by the time the peak comes.
    const std::int64_t n = out_++;
    if (due_ >= 0 && n >= due_) return;
    const double value = x_[std::size_t(n) & xMask_];
    const double y = windowSum_ == std::int64_t(attack_) * unity
                         ? value
                         : value * (double(windowSum_) / (double(attack_) * double(unity)));
    out.push_back(std::int16_t(std::lround(std::clamp(y, -32768.0, 32767.0))));
}

void PeakLimiter::process(const std::int16_t* samples, std::size_t count,
                          std::vector<std::int16_t>& out) {
    for (std::size_t i = 0; i < count; ++i) push(double(samples[i]) * gain_, out);
}

void PeakLimiter::finish(std::vector<std::int16_t>& out) {
    if (due_ < 0) due_ = in_;
    while (out_ < due_) push(0.0, out);
}

LoudnessSink::LoudnessSink(SynthesisSink& next, double gainDb, int sampleRate)
    : next_(next), limiter_(gainDb, sampleRate) {}

bool LoudnessSink::audio(const std::int16_t* samples, std::size_t count) {
    out_.clear();
    if (samples) {
        limiter_.process(samples, count, out_);
    } else {
        silence_.assign(count, 0);
        limiter_.process(silence_.data(), count, out_);
    }
    if (out_.empty()) return !next_.cancelled();
    return next_.audio(out_.data(), out_.size());
}

bool LoudnessSink::finish() {
    out_.clear();
    limiter_.finish(out_);
    return out_.empty() || next_.audio(out_.data(), out_.size());
}

namespace loudnesscache {

QString fileFor(const QString& key) {
    const QByteArray hash =
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return xdgAppFolder("XDG_CACHE_HOME", ".cache") + QStringLiteral("/loudness-") +
           QString::fromLatin1(hash) + QStringLiteral(".json");
}

std::optional<double> read(const QString& key) {
    std::string bytes;
    try {
        bytes = readFileBytes(fileFor(key));
    } catch (const Error&) {
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(bytes), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    const QJsonValue lufs = o.value(QLatin1String("lufs"));
    if (o.value(QLatin1String("voice")).toString() != key || !lufs.isDouble()) return std::nullopt;
    // Speech that a voice speaks at its normal volume: anything else is not a measurement.
    const double v = lufs.toDouble();
    if (!std::isfinite(v) || v < -70 || v > 0) return std::nullopt;
    return v;
}

void write(const QString& key, double lufs) {
    QJsonObject o;
    o.insert(QLatin1String("voice"), key);
    o.insert(QLatin1String("lufs"), lufs);
    const QByteArray bytes = QJsonDocument(o).toJson(QJsonDocument::Compact);
    const QString path = fileFor(key);
    try {
        QDir().mkpath(QFileInfo(path).path());
        writeFileAtomically(path, std::string_view(bytes.constData(), size_t(bytes.size())));
    } catch (const Error&) {}
}

}  // namespace loudnesscache

}  // namespace zv
