// One call of one exported function with all its integer arguments, so that
// tables of cases can run the same arguments through the library (by any
// route a host uses) and through the literal reference.
#ifndef VANTREL_TESTS_ADVERSARIAL_CALL_CASE_H
#define VANTREL_TESTS_ADVERSARIAL_CALL_CASE_H

#include <string>
#include <vector>

#include "reference/reference.h"
#include "support/vantrel_api.h"

namespace adversarial {

enum class Function { Highpass, SuperSmoother, SimplePredictor, GriffithsPredictor, GriffithsDominantCycle };

inline const char* Name(Function f) {
  switch (f) {
    case Function::Highpass: return "Highpass";
    case Function::SuperSmoother: return "SuperSmoother";
    case Function::SimplePredictor: return "SimplePredictor";
    case Function::GriffithsPredictor: return "GriffithsPredictor";
    case Function::GriffithsDominantCycle: return "GriffithsDominantCycle";
  }
  return "?";
}

// Period is the filters' argument; LowerBound, UpperBound and Length the
// Griffiths functions'; StepsAhead GriffithsPredictor's. Unused ones are
// ignored.
struct CallCase {
  Function function;
  int Count;
  int Period = 0;
  int LowerBound = 0;
  int UpperBound = 0;
  int Length = 0;
  int StepsAhead = 0;
};

inline std::string Describe(const CallCase& c) {
  std::string s = std::string(Name(c.function)) + "(Count " + std::to_string(c.Count);
  switch (c.function) {
    case Function::Highpass:
    case Function::SuperSmoother: s += ", Period " + std::to_string(c.Period); break;
    case Function::SimplePredictor: break;
    case Function::GriffithsPredictor:
      s += ", StepsAhead " + std::to_string(c.StepsAhead);
      [[fallthrough]];
    case Function::GriffithsDominantCycle:
      s += ", LowerBound " + std::to_string(c.LowerBound) + ", UpperBound " +
           std::to_string(c.UpperBound) + ", Length " + std::to_string(c.Length);
      break;
  }
  return s + ")";
}

// The calls whose arguments lie outside the 200-slot working arrays: every
// Output entry is +0.0 and nothing is allocated.
inline bool OutsideWorkingArrays(const CallCase& c) {
  const bool length_outside = c.Length < 0 || c.Length > 199;
  switch (c.function) {
    case Function::GriffithsPredictor: return length_outside;
    case Function::GriffithsDominantCycle:
      return length_outside ||
             (c.LowerBound <= c.UpperBound && (c.LowerBound < 0 || c.UpperBound > 199));
    default: return false;
  }
}

inline void Run(const testing_support::VantrelApi& api, const CallCase& c, const float* Input, float* Output) {
  switch (c.function) {
    case Function::Highpass: api.Highpass(Input, c.Period, c.Count, Output); break;
    case Function::SuperSmoother: api.SuperSmoother(Input, c.Period, c.Count, Output); break;
    case Function::SimplePredictor: api.SimplePredictor(Input, c.Count, Output); break;
    case Function::GriffithsPredictor:
      api.GriffithsPredictor(Input, c.LowerBound, c.UpperBound, c.Length, c.StepsAhead, c.Count,
                             Output);
      break;
    case Function::GriffithsDominantCycle:
      api.GriffithsDominantCycle(Input, c.LowerBound, c.UpperBound, c.Length, c.Count, Output);
      break;
  }
}

// The literal reference's result for the case (empty for Count <= 0).
inline std::vector<float> Reference(const CallCase& c, const float* Input) {
  std::vector<float> out(c.Count > 0 ? c.Count : 0);
  if (c.Count <= 0) return out;
  switch (c.function) {
    case Function::Highpass: reference::Highpass(Input, c.Period, c.Count, out.data()); break;
    case Function::SuperSmoother:
      reference::SuperSmoother(Input, c.Period, c.Count, out.data());
      break;
    case Function::SimplePredictor: reference::SimplePredictor(Input, c.Count, out.data()); break;
    case Function::GriffithsPredictor:
      reference::GriffithsPredictor(Input, c.LowerBound, c.UpperBound, c.Length, c.StepsAhead,
                                    c.Count, out.data());
      break;
    case Function::GriffithsDominantCycle:
      reference::GriffithsDominantCycle(Input, c.LowerBound, c.UpperBound, c.Length, c.Count,
                                        out.data());
      break;
  }
  return out;
}

}  // namespace adversarial

#endif
