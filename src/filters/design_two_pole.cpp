#include "filters/design_two_pole.h"

#include <cmath>

namespace vantrel {

// The constants are the doubles that the products below give in double
// arithmetic, which differ by one unit in the last place from the doubles
// nearest the decimal results; writing them as literals keeps that exact.
//   kRadius          = -1.414 * 3.14159
//   kAngleDegrees    =  1.414 * 180
//   kDegreesToRadians = 3.1415926535 / 180   (not the double nearest pi/180)
constexpr double kRadius = -4.442208259999999;
constexpr double kAngleDegrees = 254.51999999999998;
constexpr double kDegreesToRadians = 0.017453292519444445;

FilterCoefficients DesignTwoPole(int Period) {
  const double P = static_cast<double>(Period);
  FilterCoefficients f;
  f.a1 = std::exp(kRadius / P);
  // The angle is formed in degrees, divided by the period, then converted.
  const double b = std::cos((kAngleDegrees / P) * kDegreesToRadians) * (f.a1 + f.a1);
  f.c2 = b;
  f.c3 = (-f.a1) * f.a1;
  return f;
}

}  // namespace vantrel
