// The two ways a run of the tool fails. Each carries the whole message the
// user sees, so whoever detects a fault words it where the context is known.
#ifndef VANTREL_TOOLS_TOOL_ERROR_H
#define VANTREL_TOOLS_TOOL_ERROR_H

#include <stdexcept>
#include <string>

namespace vantrel_cli {

// Bad data or an unusable file: exit status 1.
struct InputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// An argument the library cannot take: exit status 2, like a parse error.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace vantrel_cli

#endif
