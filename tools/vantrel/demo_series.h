// The demo's built-in series: a cycle whose period drifts slowly from 15
// samples to 35 and back, on a rising trend, with a little noise. Generated
// in code, so the demo needs no data file; the noise is a fixed integer
// sequence, so the series is the same on every run.
#ifndef VANTREL_TOOLS_DEMO_SERIES_H
#define VANTREL_TOOLS_DEMO_SERIES_H

#include <vector>

namespace vantrel_cli {

struct DemoSeries {
  std::vector<float> values;
  std::vector<double> periods;  // the cycle's true period at each sample
};

DemoSeries MakeDemoSeries();

}  // namespace vantrel_cli

#endif
