// Saved states that carry a valid checksum but were written by hand: a
// loader must take exactly the states that updates can produce, and keep
// every byte of what it takes. Each kind's fields are poked at their place
// in the format, the state is re-signed, and the load is judged.
#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "stream/save_format.h"
#include "stream/stream_cases.h"
#include "support/series.h"
#include "vantrel_stream.h"

namespace {

constexpr long long kMaxSamples = VANTREL_MAX_SAMPLES;
static_assert(kMaxSamples == 1LL << 62, "the bound the header documents");

VantrelStream* Open(int function, const std::vector<int>& p) {
  VantrelStream* s = nullptr;
  EXPECT_EQ(vantrel_open(function, p.data(), &s), VANTREL_OK);
  return s;
}

// A stream of the function after count samples of a random walk.
VantrelStream* Fed(int function, const std::vector<int>& p, int count, unsigned seed = 5) {
  VantrelStream* s = Open(function, p);
  const std::vector<float> in = testing_support::RandomWalk(count > 0 ? count : 1, seed);
  std::vector<float> out(in.size() * static_cast<size_t>(vantrel_width(s)));
  if (count > 0) EXPECT_EQ(vantrel_update(s, in.data(), count, out.data()), VANTREL_OK);
  return s;
}

void Resign(std::vector<unsigned char>& bytes) {
  const std::uint32_t crc = vantrel::Crc32(bytes.data(), bytes.size() - 4);
  for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = static_cast<unsigned char>(crc >> (8 * i));
}

void Put(std::vector<unsigned char>& bytes, size_t at, std::uint64_t value, int width) {
  ASSERT_LE(at + width, bytes.size() - 4);
  for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint32_t FloatBits(float x) {
  std::uint32_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

std::uint64_t DoubleBits(double x) {
  std::uint64_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

// Where the fields lie: after magic, version, function, the parameters and
// the sample count.
size_t SamplesAt(int parameter_count) { return 8 + 4 * static_cast<size_t>(parameter_count); }
size_t KindAt(int parameter_count) { return 8 + 4 * static_cast<size_t>(parameter_count) + 8; }

// The kind's fields, from the first of the kind's own fields. The Griffiths
// front: highpass (4 floats), smoother (3 floats), peak, estimate (double),
// Length history floats oldest first, Length coefficients (doubles).
constexpr size_t kHighpassY1 = 8, kHighpassX1 = 0;
constexpr size_t kSmootherPrevious = 16, kSmootherY1 = 20;
constexpr size_t kPeak = 28, kEstimate = 32, kHistory = 40;
size_t Coefficient(int length, int j) { return kHistory + 4 * length + 8 * (j - 1); }

VantrelStatus Load(const std::vector<unsigned char>& bytes, VantrelStream** s) {
  *s = nullptr;
  return vantrel_load(bytes.data(), bytes.size(), s);
}

struct Kind {
  const char* name;
  int function;
  std::vector<int> parameters;
};

const Kind kKinds[] = {
    {"highpass 48", VANTREL_FUNCTION_HIGHPASS, {48}},
    {"super_smoother 10", VANTREL_FUNCTION_SUPER_SMOOTHER, {10}},
    {"simple_predictor", VANTREL_FUNCTION_SIMPLE_PREDICTOR, {}},
    {"griffiths_predictor 10 48 6 2", VANTREL_FUNCTION_GRIFFITHS_PREDICTOR, {10, 48, 6, 2}},
    {"dominant_cycle 10 14 3", VANTREL_FUNCTION_DOMINANT_CYCLE, {10, 14, 3}},
    {"cycle_spectrum 10 14 3", VANTREL_FUNCTION_CYCLE_SPECTRUM, {10, 14, 3}},
    {"cycle_dominance 10 14 3", VANTREL_FUNCTION_CYCLE_DOMINANCE, {10, 14, 3}},
};
constexpr int kKindCount = static_cast<int>(sizeof kKinds / sizeof kKinds[0]);

// A count that a later update would carry past the largest signed 64-bit
// integer is refused on load; at the bound an update is refused and changes
// nothing; below it the stream runs up to the bound.
TEST(CraftedState, SampleCountsNearTheBound) {
  int judged = 0;
  for (const Kind& k : kKinds) {
    VantrelStream* s = Fed(k.function, k.parameters, 60);
    const std::vector<unsigned char> good = stream_testing::Saved(s);
    vantrel_close(s);
    for (long long refused : {static_cast<long long>(INT64_MAX), kMaxSamples + 1,
                              static_cast<long long>(INT64_MAX - 1)}) {
      std::vector<unsigned char> bytes = good;
      Put(bytes, SamplesAt(static_cast<int>(k.parameters.size())), static_cast<std::uint64_t>(refused), 8);
      Resign(bytes);
      VantrelStream* loaded = nullptr;
      EXPECT_EQ(Load(bytes, &loaded), VANTREL_BAD_STATE) << k.name << " samples " << refused;
      vantrel_close(loaded);
      ++judged;
    }
    std::vector<unsigned char> bytes = good;
    Put(bytes, SamplesAt(static_cast<int>(k.parameters.size())), static_cast<std::uint64_t>(kMaxSamples - 1), 8);
    Resign(bytes);
    VantrelStream* loaded = nullptr;
    ASSERT_EQ(Load(bytes, &loaded), VANTREL_OK) << k.name;
    const float x[2] = {1.5f, -2.0f};
    // Room for two rows of the widest kind here, five values.
    float y[10] = {-7.0f, -7.0f, -7.0f, -7.0f, -7.0f, -7.0f, -7.0f, -7.0f, -7.0f, -7.0f};
    EXPECT_EQ(vantrel_update(loaded, x, 2, y), VANTREL_BAD_ARGUMENT) << k.name;
    EXPECT_EQ(y[0], -7.0f) << k.name << ": a refused update wrote";
    EXPECT_EQ(vantrel_update(loaded, x, 1, y), VANTREL_OK) << k.name;
    EXPECT_EQ(vantrel_samples(loaded), kMaxSamples);
    const std::vector<unsigned char> at_bound = stream_testing::Saved(loaded);
    EXPECT_EQ(vantrel_update(loaded, x + 1, 1, y + 5), VANTREL_BAD_ARGUMENT) << k.name;
    EXPECT_EQ(y[5], -7.0f) << k.name << ": a refused update wrote";
    EXPECT_EQ(vantrel_update(loaded, x, 0, y), VANTREL_OK);
    EXPECT_EQ(stream_testing::Saved(loaded), at_bound) << k.name << ": a refused update changed the stream";
    float peeked[5];
    EXPECT_EQ(vantrel_peek(loaded, 1.0f, peeked), VANTREL_OK) << "peek commits nothing, so it may";
    // Its own save at the bound loads again.
    VantrelStream* again = nullptr;
    EXPECT_EQ(Load(at_bound, &again), VANTREL_OK) << k.name;
    vantrel_close(again);
    vantrel_close(loaded);
    ++judged;
  }
  EXPECT_EQ(judged, 4 * kKindCount);
}

// Every float and double is kept as its bit pattern, signalling NaNs
// included: a state saves back to its own bytes on every build.
TEST(CraftedState, SignallingNaNsSaveBackToTheirBytes) {
  struct Poke {
    const Kind& kind;
    size_t field;  // from the kind's first field
    std::uint64_t bits;
    int width;
    const char* what;
  };
  const Kind& highpass = kKinds[0];
  const Kind& predictor = kKinds[3];
  const Kind& cycle = kKinds[4];
  const Poke pokes[] = {
      {highpass, kHighpassY1, 0x7FA00001u, 4, "highpass output, float signalling NaN"},
      {highpass, kHighpassY1, 0xFFBFFFFFu, 4, "highpass output, negative signalling NaN"},
      {predictor, kEstimate, 0x7FF4000000000001ull, 8, "estimate, double signalling NaN"},
      {predictor, kHistory, 0x7F800001u, 4, "oldest normalized sample, signalling NaN"},
      {predictor, Coefficient(6, 2), 0xFFF0000000000001ull, 8, "a coefficient, signalling NaN"},
      {cycle, Coefficient(3, 1), 0x7FF0000000000002ull, 8, "a coefficient, signalling NaN"},
  };
  int kept = 0;
  for (const Poke& p : pokes) {
    VantrelStream* s = Fed(p.kind.function, p.kind.parameters, 60);
    std::vector<unsigned char> bytes = stream_testing::Saved(s);
    vantrel_close(s);
    Put(bytes, KindAt(static_cast<int>(p.kind.parameters.size())) + p.field, p.bits, p.width);
    Resign(bytes);
    VantrelStream* loaded = nullptr;
    ASSERT_EQ(Load(bytes, &loaded), VANTREL_OK) << p.what;
    EXPECT_EQ(stream_testing::Saved(loaded), bytes) << p.what << ": saved back with other bytes";
    float x = 1.0f, y = 0.0f;
    EXPECT_EQ(vantrel_update(loaded, &x, 1, &y), VANTREL_OK) << p.what;
    vantrel_close(loaded);
    ++kept;
  }
  EXPECT_EQ(kept, 6);
}

// Any int a C caller may pass has a text; only the five statuses have their own.
TEST(CraftedState, StatusTextForAnyInt) {
  const std::string unknown = "unknown status";
  for (int status : {5, 77, -1, INT_MIN, INT_MAX, 256})
    EXPECT_EQ(unknown, vantrel_status_text(status)) << status;
  std::vector<std::string> texts;
  for (int status = VANTREL_OK; status <= VANTREL_BAD_STATE; ++status) {
    const std::string text = vantrel_status_text(status);
    EXPECT_NE(text, unknown) << status;
    for (const std::string& other : texts) EXPECT_NE(text, other);
    texts.push_back(text);
  }
  EXPECT_EQ(texts.size(), 5u);
}

// The dominant cycle's running value is a whole number of samples, from 0 to
// the upper bound (at most 199): anything else is refused; whole numbers in
// that range are taken and come out as they went in.
TEST(CraftedState, DominantCycleRunningValue) {
  const Kind& cycle = kKinds[4];  // upper 14
  VantrelStream* s = Fed(cycle.function, cycle.parameters, 60);
  const std::vector<unsigned char> good = stream_testing::Saved(s);
  vantrel_close(s);
  const size_t at = good.size() - 4 - 8;
  struct Value { double v; bool taken; };
  const Value values[] = {{0.0, true},   {14.0, true},   {11.0, true},  {3.0, true},
                          {3.5, false},  {-2.0, false},  {15.0, false}, {200.0, false},
                          {250.0, false}, {-0.0, false}, {1e300, false},
                          {std::numeric_limits<double>::quiet_NaN(), false}};
  int taken = 0, refused = 0;
  for (const Value& value : values) {
    std::vector<unsigned char> bytes = good;
    Put(bytes, at, DoubleBits(value.v), 8);
    Resign(bytes);
    VantrelStream* loaded = nullptr;
    const VantrelStatus status = Load(bytes, &loaded);
    EXPECT_EQ(status, value.taken ? VANTREL_OK : VANTREL_BAD_STATE) << value.v;
    if (status == VANTREL_OK) {
      // The next output moves at most 2 from the value.
      float x = 1.0f, y = -1.0f;
      EXPECT_EQ(vantrel_update(loaded, &x, 1, &y), VANTREL_OK);
      EXPECT_LE(static_cast<double>(y), value.v + 2.0);
      EXPECT_GE(static_cast<double>(y), value.v - 2.0);
      ++taken;
    } else {
      ++refused;
    }
    vantrel_close(loaded);
  }
  EXPECT_EQ(taken, 4);
  EXPECT_EQ(refused, 8);
}

// Fields that no sequence of updates can give a kind: raw inputs that are
// not finite, warm-up entries other than +0.0, a peak that is not positive,
// normalized samples outside [-1, 1], copies that differ from what they copy.
// Each refused case has a taken neighbour, so that the checks are seen to
// refuse no state that updates produce.
TEST(CraftedState, FieldsNoUpdateCanProduce) {
  struct Field { size_t at; std::uint64_t bits; int width; };
  struct Case {
    int kind;
    int fed;  // samples committed before the save
    std::vector<Field> fields;
    bool taken;
    const char* what;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  auto f = [](size_t at, float v) { return Field{at, FloatBits(v), 4}; };
  auto d = [](size_t at, double v) { return Field{at, DoubleBits(v), 8}; };
  const size_t newest = kHistory + 4 * 5;  // the predictor's Length is 6
  const Case cases[] = {
      {0, 60, {}, true, "highpass as saved"},
      {0, 60, {f(kHighpassX1, inf)}, false, "highpass input infinite"},
      {0, 60, {f(kHighpassX1, nan)}, false, "highpass input NaN"},
      {0, 60, {f(kHighpassX1, 3e38f)}, true, "highpass input 3e38"},
      {0, 60, {f(kHighpassY1, inf)}, true, "highpass output infinite (overflow)"},
      {0, 60, {f(kHighpassY1, nan)}, true, "highpass output NaN (overflow)"},
      {0, 2, {}, true, "highpass in its warm-up"},
      {0, 2, {f(kHighpassY1, 1.0f)}, false, "highpass warm-up output not +0.0"},
      {0, 2, {f(kHighpassY1, -0.0f)}, false, "highpass warm-up output -0.0"},
      {0, 1, {f(kHighpassX1 + 4, 1.0f)}, false, "highpass input before the first"},
      {1, 60, {}, true, "super_smoother as saved"},
      {1, 60, {f(0, inf)}, false, "super_smoother input infinite"},
      {1, 60, {f(4, nan)}, true, "super_smoother output NaN"},
      {1, 1, {f(4, 123.0f)}, false, "super_smoother warm-up output not its input"},
      {1, 1, {f(0, 123.0f), f(4, 123.0f)}, true, "super_smoother warm-up output its input"},
      {2, 60, {}, true, "simple_predictor as saved"},
      {2, 60, {f(28, 12345.0f)}, false, "simple_predictor f1 not the smoother's output"},
      {2, 60, {f(kSmootherPrevious, inf)}, false, "smoother input not the highpass output"},
      {2, 60, {f(kSmootherPrevious, inf), f(kHighpassY1, inf)}, true,
       "smoother input the highpass output, infinite"},
      {3, 60, {}, true, "griffiths_predictor as saved"},
      {3, 60, {f(kPeak, -1.0f)}, false, "peak negative"},
      {3, 60, {f(kPeak, 0.0f)}, false, "peak zero"},
      {3, 60, {f(kPeak, nan)}, false, "peak NaN"},
      {3, 60, {f(kPeak, 1e-30f)}, false, "peak below the smoothed sample"},
      {3, 60, {f(kHistory, 1.5f)}, false, "normalized sample above 1"},
      {3, 60, {f(kHistory, -1.0f)}, true, "normalized sample -1"},
      {3, 60, {f(kHistory, nan)}, true, "normalized sample NaN"},
      {3, 60, {f(newest, 0.25f)}, false, "newest normalized sample not the smoothed over the peak"},
      {3, 60, {d(Coefficient(6, 6), 1.0)}, false, "last coefficient adapted from slot 0"},
      {3, 60, {d(Coefficient(6, 6), std::numeric_limits<double>::quiet_NaN())}, true,
       "last coefficient NaN"},
      {3, 60, {d(Coefficient(6, 1), 1e300)}, true, "a coefficient large"},
      {3, 6, {}, true, "griffiths_predictor before its first computed sample"},
      {3, 6, {d(kEstimate, 1.0)}, false, "estimate before the first computed sample"},
      {3, 6, {d(Coefficient(6, 1), 0.5)}, false, "coefficient before the first computed sample"},
      {3, 0, {}, true, "griffiths_predictor new"},
      {3, 0, {f(kPeak, 0.2f)}, false, "peak of a new stream not the initial one"},
      {4, 3, {}, true, "dominant_cycle before its first computed sample"},
      {4, 3, {d(kHistory + 4 * 3 + 8 * 3, 2.0)}, false, "running value before the first computed sample"},
      {4, 2, {f(kHistory, 0.5f)}, false, "normalized sample not yet taken"},
  };
  int taken = 0, refused = 0;
  for (const Case& c : cases) {
    const Kind& k = kKinds[c.kind];
    VantrelStream* s = Fed(k.function, k.parameters, c.fed);
    std::vector<unsigned char> bytes = stream_testing::Saved(s);
    vantrel_close(s);
    for (const Field& field : c.fields)
      Put(bytes, KindAt(static_cast<int>(k.parameters.size())) + field.at, field.bits, field.width);
    Resign(bytes);
    VantrelStream* loaded = nullptr;
    const VantrelStatus status = Load(bytes, &loaded);
    EXPECT_EQ(status, c.taken ? VANTREL_OK : VANTREL_BAD_STATE) << k.name << ": " << c.what;
    if (status == VANTREL_OK) {
      EXPECT_EQ(stream_testing::Saved(loaded), bytes) << c.what;
      ++taken;
    } else {
      ++refused;
    }
    vantrel_close(loaded);
  }
  EXPECT_EQ(taken, 18);
  EXPECT_EQ(refused, 21);
}

}  // namespace
