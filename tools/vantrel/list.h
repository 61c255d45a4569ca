// `vantrel list`: the function table, as a readable table or, with json,
// every field of it for programs to read.
#ifndef VANTREL_TOOLS_LIST_H
#define VANTREL_TOOLS_LIST_H

#include "output_file.h"

namespace vantrel_cli {

void RunList(bool json, OutputFile& out);

}  // namespace vantrel_cli

#endif
