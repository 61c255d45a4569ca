// js/vantrel.js reads the function table straight from the module's memory.
// These are the offsets and sizes it reads with; the module does not build
// if the header's structs are laid out otherwise on wasm32.
#include <cstddef>

#include "vantrel_stream.h"

static_assert(sizeof(void*) == 4 && sizeof(int) == 4, "wasm32");

static_assert(offsetof(VantrelParameterInfo, name) == 0, "");
static_assert(offsetof(VantrelParameterInfo, description) == 4, "");
static_assert(offsetof(VantrelParameterInfo, default_value) == 8, "");
static_assert(offsetof(VantrelParameterInfo, minimum) == 12, "");
static_assert(offsetof(VantrelParameterInfo, maximum) == 16, "");
static_assert(offsetof(VantrelParameterInfo, raw_minimum) == 20, "");
static_assert(offsetof(VantrelParameterInfo, raw_maximum) == 24, "");
static_assert(sizeof(VantrelParameterInfo) == 28, "");

static_assert(offsetof(VantrelFunctionInfo, name) == 0, "");
static_assert(offsetof(VantrelFunctionInfo, class_name) == 4, "");
static_assert(offsetof(VantrelFunctionInfo, batch_name) == 8, "");
static_assert(offsetof(VantrelFunctionInfo, summary) == 12, "");
static_assert(offsetof(VantrelFunctionInfo, parameter_count) == 16, "");
static_assert(offsetof(VantrelFunctionInfo, parameters) == 20, "");
static_assert(offsetof(VantrelFunctionInfo, warmup_fixed) == 24, "");
static_assert(offsetof(VantrelFunctionInfo, warmup_parameter) == 28, "");
static_assert(offsetof(VantrelFunctionInfo, warmup_text) == 32, "");
static_assert(offsetof(VantrelFunctionInfo, ordered_low) == 36, "");
static_assert(offsetof(VantrelFunctionInfo, ordered_high) == 40, "");
static_assert(offsetof(VantrelFunctionInfo, scale) == 44, "");
static_assert(offsetof(VantrelFunctionInfo, scale_text) == 48, "");
static_assert(offsetof(VantrelFunctionInfo, output_width) == 52, "");
static_assert(offsetof(VantrelFunctionInfo, output_span_low) == 56, "");
static_assert(offsetof(VantrelFunctionInfo, output_span_high) == 60, "");
static_assert(offsetof(VantrelFunctionInfo, column_prefix) == 64, "");
static_assert(sizeof(VantrelFunctionInfo) == 68, "");
static_assert(sizeof(VantrelScale) == 4, "");
static_assert(VANTREL_MAX_PARAMETERS == 4, "");
// vantrel_update_each's statuses are read as an Int32Array.
static_assert(sizeof(VantrelStatus) == 4, "");
