// `vantrel demo`: every function on the built-in series, as a short table
// or, with csv, every sample as CSV.
#ifndef VANTREL_TOOLS_DEMO_H
#define VANTREL_TOOLS_DEMO_H

#include "output_file.h"

namespace vantrel_cli {

void RunDemo(bool csv, OutputFile& out);

}  // namespace vantrel_cli

#endif
