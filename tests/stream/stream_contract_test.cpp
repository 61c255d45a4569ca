// The stream library's refusals: parameters outside the function table's
// ranges, null pointers, and saved states that are truncated, altered or
// crafted. Each gives its status, creates nothing and changes nothing.
#include <climits>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "stream/save_format.h"
#include "stream/stream_cases.h"
#include "support/series.h"
#include "vantrel_stream.h"

namespace {

VantrelStream* const kUntouched = reinterpret_cast<VantrelStream*>(0x1234);

VantrelStatus TryOpen(int function, const std::vector<int>& p, VantrelStream** s) {
  *s = kUntouched;
  return vantrel_open(function, p.data(), s);
}

std::vector<int> Defaults(const VantrelFunctionInfo& f) {
  std::vector<int> p(VANTREL_MAX_PARAMETERS);
  for (int i = 0; i < f.parameter_count; ++i) p[i] = f.parameters[i].default_value;
  return p;
}

// Every parameter just outside its range is refused and just inside it is
// taken, and the named openers agree with vantrel_open.
TEST(StreamContract, ParametersOutsideTheTableAreRefused) {
  int refused = 0;
  for (int function = 0; function < vantrel_function_count(); ++function) {
    const VantrelFunctionInfo& f = *vantrel_function_info(function);
    for (int i = 0; i < f.parameter_count; ++i) {
      const VantrelParameterInfo& info = f.parameters[i];
      for (int edge : {info.minimum, info.maximum}) {
        std::vector<int> p = Defaults(f);
        p[i] = edge;
        // At an edge the ordered bounds may cross: move the other one along.
        if (i == f.ordered_low && p[i] > p[f.ordered_high]) p[f.ordered_high] = p[i];
        if (i == f.ordered_high && p[i] < p[f.ordered_low]) p[f.ordered_low] = p[i];
        VantrelStream* s;
        EXPECT_EQ(TryOpen(function, p, &s), VANTREL_OK) << f.name << " " << info.name << " " << edge;
        vantrel_close(s);
      }
      for (long long outside : {static_cast<long long>(info.minimum) - 1,
                                static_cast<long long>(info.maximum) + 1}) {
        if (outside < INT_MIN || outside > INT_MAX) continue;
        std::vector<int> p = Defaults(f);
        p[i] = static_cast<int>(outside);
        VantrelStream* s;
        EXPECT_EQ(TryOpen(function, p, &s), VANTREL_BAD_ARGUMENT) << f.name << " " << info.name << " " << outside;
        EXPECT_EQ(s, kUntouched);
        ++refused;
      }
    }
  }
  VantrelStream* s = kUntouched;
  EXPECT_EQ(vantrel_open_dominant_cycle(30, 20, 40, &s), VANTREL_BAD_ARGUMENT);
  EXPECT_EQ(vantrel_open_highpass(0, &s), VANTREL_BAD_ARGUMENT);
  EXPECT_EQ(vantrel_open_super_smoother(-5, &s), VANTREL_BAD_ARGUMENT);
  EXPECT_EQ(vantrel_open_griffiths_predictor(10, 48, 40, 0, &s), VANTREL_BAD_ARGUMENT);
  EXPECT_EQ(vantrel_open_griffiths_predictor(10, 48, 200, 1, &s), VANTREL_BAD_ARGUMENT);
  EXPECT_EQ(vantrel_open_dominant_cycle(0, 48, 40, &s), VANTREL_BAD_ARGUMENT);
  EXPECT_EQ(vantrel_open_dominant_cycle(10, 200, 40, &s), VANTREL_BAD_ARGUMENT);
  EXPECT_EQ(vantrel_open(5, nullptr, &s), VANTREL_BAD_ARGUMENT);
  EXPECT_EQ(vantrel_open(-1, nullptr, &s), VANTREL_BAD_ARGUMENT);
  EXPECT_EQ(vantrel_open(VANTREL_FUNCTION_HIGHPASS, nullptr, &s), VANTREL_BAD_ARGUMENT);
  EXPECT_EQ(s, kUntouched);
  EXPECT_EQ(vantrel_open_simple_predictor(nullptr), VANTREL_BAD_ARGUMENT);
  EXPECT_GE(refused, 13);
}

TEST(StreamContract, NullPointersAndNegativeCounts) {
  VantrelStream* s = nullptr;
  ASSERT_EQ(vantrel_open_highpass(48, &s), VANTREL_OK);
  float x = 1.0f, y = -7.0f;
  EXPECT_EQ(vantrel_update(nullptr, &x, 1, &y), VANTREL_BAD_ARGUMENT);
  EXPECT_EQ(vantrel_update(s, &x, -1, &y), VANTREL_BAD_ARGUMENT);
  EXPECT_EQ(vantrel_update(s, nullptr, 1, &y), VANTREL_BAD_ARGUMENT);
  EXPECT_EQ(vantrel_update(s, &x, 1, nullptr), VANTREL_BAD_ARGUMENT);
  EXPECT_EQ(vantrel_update(s, nullptr, 0, nullptr), VANTREL_OK);
  EXPECT_EQ(vantrel_peek(nullptr, x, &y), VANTREL_BAD_ARGUMENT);
  EXPECT_EQ(vantrel_peek(s, x, nullptr), VANTREL_BAD_ARGUMENT);
  EXPECT_EQ(vantrel_clone(nullptr, &s), VANTREL_BAD_ARGUMENT);
  EXPECT_EQ(vantrel_clone(s, nullptr), VANTREL_BAD_ARGUMENT);
  size_t size = 0;
  EXPECT_EQ(vantrel_save(nullptr, nullptr, 0, &size), VANTREL_BAD_ARGUMENT);
  EXPECT_EQ(vantrel_save(s, nullptr, 0, nullptr), VANTREL_BAD_ARGUMENT);
  EXPECT_EQ(vantrel_load(nullptr, 10, &s), VANTREL_BAD_ARGUMENT);
  EXPECT_EQ(y, -7.0f);
  EXPECT_EQ(vantrel_samples(s), 0);
  EXPECT_EQ(vantrel_samples(nullptr), -1);
  EXPECT_EQ(vantrel_warmup(nullptr), -1);
  vantrel_close(s);
  vantrel_close(nullptr);
  for (int status = VANTREL_OK; status <= VANTREL_BAD_STATE; ++status)
    EXPECT_GT(std::strlen(vantrel_status_text(static_cast<VantrelStatus>(status))), 1u);
}

std::vector<unsigned char> Saved(const VantrelStream* s) {
  size_t size = 0;
  EXPECT_EQ(vantrel_save(s, nullptr, 0, &size), VANTREL_OK);
  std::vector<unsigned char> bytes(size);
  EXPECT_EQ(vantrel_save(s, bytes.data(), size, &size), VANTREL_OK);
  return bytes;
}

VantrelStatus TryLoad(const unsigned char* bytes, size_t size) {
  VantrelStream* s = kUntouched;
  const VantrelStatus status = vantrel_load(bytes, size, &s);
  if (status == VANTREL_OK) vantrel_close(s);
  else EXPECT_EQ(s, kUntouched);
  return status;
}

VantrelStatus TryLoad(const std::vector<unsigned char>& bytes) {
  return TryLoad(bytes.data(), bytes.size());
}

// Re-signs altered bytes, so that only the meaning of the fields is left
// to refuse them.
void Resign(std::vector<unsigned char>& bytes) {
  const std::uint32_t crc = vantrel::Crc32(bytes.data(), bytes.size() - 4);
  for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = static_cast<unsigned char>(crc >> (8 * i));
}

TEST(StreamContract, DamagedStatesAreRefused) {
  VantrelStream* s = nullptr;
  ASSERT_EQ(vantrel_open_dominant_cycle(10, 14, 3, &s), VANTREL_OK);
  const std::vector<float> in = testing_support::RandomWalk(50, 3);
  std::vector<float> out(in.size());
  ASSERT_EQ(vantrel_update(s, in.data(), 50, out.data()), VANTREL_OK);
  const std::vector<unsigned char> good = Saved(s);
  ASSERT_EQ(TryLoad(good), VANTREL_OK);

  size_t size = 0;
  std::vector<unsigned char> small(good.size() - 1, 0xAB);
  EXPECT_EQ(vantrel_save(s, small.data(), small.size(), &size), VANTREL_BAD_ARGUMENT);
  EXPECT_EQ(size, good.size());
  for (unsigned char b : small) ASSERT_EQ(b, 0xAB) << "a refused save wrote";
  vantrel_close(s);

  int refused = 0;
  for (size_t n = 0; n < good.size(); ++n, ++refused)
    ASSERT_EQ(TryLoad(good.data(), n), VANTREL_BAD_STATE) << "truncated to " << n;
  std::vector<unsigned char> longer = good;
  longer.push_back(0);
  EXPECT_EQ(TryLoad(longer), VANTREL_BAD_STATE);
  for (size_t bit = 0; bit < 8 * good.size(); ++bit, ++refused) {
    std::vector<unsigned char> flipped = good;
    flipped[bit / 8] ^= static_cast<unsigned char>(1u << (bit % 8));
    ASSERT_EQ(TryLoad(flipped), VANTREL_BAD_STATE) << "bit " << bit;
  }
  // Signed, but meaningless: another version, function, parameters, a
  // negative sample count, and a length whose fields do not fit the size.
  struct Crafted { size_t at; unsigned char value; const char* what; };
  const Crafted crafted[] = {{4, 2, "version 2"},          {6, 9, "function 9"},
                             {8, 0, "lower 0"},            {12, 5, "upper below lower"},
                             {16, 200, "length 200"},      {16, 4, "length 4 in a state of 3"},
                             {27, 0x80, "negative samples"}};
  for (const Crafted& c : crafted) {
    std::vector<unsigned char> bytes = good;
    bytes[c.at] = c.value;
    Resign(bytes);
    EXPECT_EQ(TryLoad(bytes), VANTREL_BAD_STATE) << c.what;
    ++refused;
  }
  std::vector<unsigned char> foreign(64, 'x');
  EXPECT_EQ(TryLoad(foreign), VANTREL_BAD_STATE);
  EXPECT_GT(refused, 1000);
}

}  // namespace
