// The five exported functions as uniform calls over (Input, Count, Output),
// each with typical parameters, for tests that treat them alike.
#ifndef VANTREL_TESTS_CALLS_H
#define VANTREL_TESTS_CALLS_H

#include <functional>
#include <string>
#include <vector>

#include "vantrel.h"

namespace testing_support {

struct NamedCall {
  std::string name;
  std::function<void(const float*, int, float*)> call;
};

inline std::vector<NamedCall> AllFunctions() {
  return {
      {"Highpass", [](const float* in, int n, float* out) { Highpass(in, 48, n, out); }},
      {"SuperSmoother", [](const float* in, int n, float* out) { SuperSmoother(in, 10, n, out); }},
      {"SimplePredictor", [](const float* in, int n, float* out) { SimplePredictor(in, n, out); }},
      {"GriffithsPredictor",
       [](const float* in, int n, float* out) { GriffithsPredictor(in, 10, 48, 20, 3, n, out); }},
      {"GriffithsDominantCycle",
       [](const float* in, int n, float* out) { GriffithsDominantCycle(in, 10, 48, 20, n, out); }},
  };
}

}  // namespace testing_support

#endif
