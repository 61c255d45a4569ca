// The five exported functions as function pointers: resolved by name from the
// loaded module (loaded_library.h) or taken from the linked library.
#ifndef VANTREL_TESTS_VANTREL_API_H
#define VANTREL_TESTS_VANTREL_API_H

#include "vantrel.h"

namespace testing_support {

struct VantrelApi {
  decltype(&::Highpass) Highpass = nullptr;
  decltype(&::SuperSmoother) SuperSmoother = nullptr;
  decltype(&::SimplePredictor) SimplePredictor = nullptr;
  decltype(&::GriffithsPredictor) GriffithsPredictor = nullptr;
  decltype(&::GriffithsDominantCycle) GriffithsDominantCycle = nullptr;

  bool Complete() const {
    return Highpass && SuperSmoother && SimplePredictor && GriffithsPredictor &&
           GriffithsDominantCycle;
  }
};

// The functions this executable was linked against.
inline VantrelApi LinkedApi() {
  VantrelApi api;
  api.Highpass = &::Highpass;
  api.SuperSmoother = &::SuperSmoother;
  api.SimplePredictor = &::SimplePredictor;
  api.GriffithsPredictor = &::GriffithsPredictor;
  api.GriffithsDominantCycle = &::GriffithsDominantCycle;
  return api;
}

}  // namespace testing_support

#endif
