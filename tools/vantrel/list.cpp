/*
 * Prints the library's function table from AllFunctions(), either as one JSON object for programs
 * or as aligned text for people. RunList picks the form and passes on the caller's OutputFile,
 * which both writers fill from top to bottom in table order. Strings in the JSON go through Json,
 * which quotes them, and numbers through std::to_string. Nothing here calls Commit, so the caller
 * must do it once RunList returns.
 */
#include "list.h"

#include <cstdio>
#include <string>

#include "functions.h"

namespace vantrel_cli {
namespace {

// Builds a JSON string literal, or the bare word null for a null pointer, so an absent text stays
// distinct from an empty one, which gives "". Quotes and backslashes get a backslash; bytes from
// 0x20 up pass unchanged, so UTF-8 text stays UTF-8.
std::string Json(const char* text) {
  if (text == nullptr) return "null";
  std::string quoted = "\"";
  for (const char* p = text; *p; ++p) {
    // Through unsigned char, because a plain char may be signed: the byte 0xC3 would then be
    // negative and be taken for a control character below.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += *p;
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      quoted += escaped;
    } else {
      quoted += *p;
    }
  }
  return quoted + "\"";
}

std::string Json(const std::string& text) { return Json(text.c_str()); }

// The identifier of the header's enum constant, without its prefix.
const char* ScaleName(VantrelScale scale) {
  // There is no default case, so compilers that warn about unhandled enum values can point here
  // when one is added; a value outside the list still gets "unknown".
  switch (scale) {
    case VANTREL_SCALE_INPUT:
      return "input";
    case VANTREL_SCALE_BAND_LIMITED:
      return "band_limited";
    case VANTREL_SCALE_NORMALIZED:
      return "normalized";
    case VANTREL_SCALE_PERIOD:
      return "period";
    case VANTREL_SCALE_POWER:
      return "power";
    case VANTREL_SCALE_SHARE:
      return "share";
  }
  return "unknown";
}

void WriteJson(OutputFile& out) {
  out.Write("{\n  \"version\": " + Json(VANTREL_VERSION) + ",\n  \"functions\": [");
  bool first_function = true;
  for (const Function& f : AllFunctions()) {
    const VantrelFunctionInfo& info = *f.info;
    // The separator goes in front of each entry but the first, so no comma trails after the last
    // one, which JSON would reject.
    std::string text = first_function ? "\n" : ",\n";
    first_function = false;
    text += "    {\n";
    text += "      \"index\": " + std::to_string(f.index) + ",\n";
    text += "      \"name\": " + Json(info.name) + ",\n";
    text += "      \"subcommand\": " + Json(f.subcommand) + ",\n";
    text += "      \"class_name\": " + Json(info.class_name) + ",\n";
    text += "      \"batch_name\": " + Json(info.batch_name) + ",\n";
    text += "      \"summary\": " + Json(info.summary) + ",\n";
    text += "      \"parameter_count\": " + std::to_string(info.parameter_count) + ",\n";
    text += "      \"parameters\": [";
    for (int i = 0; i < info.parameter_count; ++i) {
      const VantrelParameterInfo& p = info.parameters[i];
      text += i == 0 ? "\n" : ",\n";
      text += "        {\"name\": " + Json(p.name) + ", \"option\": " + Json(OptionName(p)) +
              ", \"description\": " + Json(p.description) +
              ", \"default_value\": " + std::to_string(p.default_value) +
              ", \"minimum\": " + std::to_string(p.minimum) +
              ", \"maximum\": " + std::to_string(p.maximum) +
              ", \"raw_minimum\": " + std::to_string(p.raw_minimum) +
              ", \"raw_maximum\": " + std::to_string(p.raw_maximum) + "}";
    }
    // With no parameters the bracket closes on the same line, giving [].
    text += info.parameter_count > 0 ? "\n      ],\n" : "],\n";
    text += "      \"warmup_fixed\": " + std::to_string(info.warmup_fixed) + ",\n";
    text += "      \"warmup_parameter\": " + std::to_string(info.warmup_parameter) + ",\n";
    text += "      \"warmup_text\": " + Json(info.warmup_text) + ",\n";
    text += "      \"ordered_low\": " + std::to_string(info.ordered_low) + ",\n";
    text += "      \"ordered_high\": " + std::to_string(info.ordered_high) + ",\n";
    text += "      \"scale\": " + std::to_string(static_cast<int>(info.scale)) + ",\n";
    text += "      \"scale_name\": " + Json(ScaleName(info.scale)) + ",\n";
    text += "      \"scale_text\": " + Json(info.scale_text) + ",\n";
    text += "      \"output_width\": " + std::to_string(info.output_width) + ",\n";
    text += "      \"output_span_low\": " + std::to_string(info.output_span_low) + ",\n";
    text += "      \"output_span_high\": " + std::to_string(info.output_span_high) + ",\n";
    text += "      \"column_prefix\": " + Json(info.column_prefix) + "\n";
    text += "    }";
    out.Write(text);
  }
  out.Write("\n  ]\n}\n");
}

void WriteTable(OutputFile& out) {
  out.Write(
      "The functions, one subcommand each. Options take the default shown and must lie in\n"
      "the range; with --raw they may lie anywhere in the raw range, which gives the\n"
      "library's own result for them.\n");
  for (const Function& f : AllFunctions()) {
    const VantrelFunctionInfo& info = *f.info;
    out.Write("\n" + f.subcommand + "  (" + (info.batch_name ? info.batch_name : "vantrel_run") +
              ")\n  " + info.summary + "\n");
    char line[512];
    if (info.parameter_count > 0) {
      std::snprintf(line, sizeof line, "  %-14s %7s  %-12s %-12s %s\n", "option", "default",
                    "range", "raw range", "meaning");
      out.Write(line);
    }
    for (int i = 0; i < info.parameter_count; ++i) {
      const VantrelParameterInfo& p = info.parameters[i];
      // The strings behind these c_str() pointers are temporaries that live to the end of the full
      // expression, so the pointers hold for this call but must not be kept beyond it.
      std::snprintf(line, sizeof line, "  %-14s %7d  %-12s %-12s %s\n", OptionName(p).c_str(),
                    p.default_value, RangeText(p.minimum, p.maximum).c_str(),
                    RangeText(p.raw_minimum, p.raw_maximum).c_str(), p.description);
      out.Write(line);
    }
    // ordered_low and ordered_high are indexes into parameters; a negative one means there is no
    // ordered pair, and must not reach the lookups below.
    if (info.ordered_low >= 0 && info.ordered_high >= 0) {
      out.Write("  " + OptionName(info.parameters[info.ordered_low]) + " must not exceed " +
                OptionName(info.parameters[info.ordered_high]) + " (except with --raw)\n");
    }
    out.Write("  warm-up: " + WarmupText(info) + " (" + info.warmup_text + ")\n");
    out.Write(std::string("  output: ") + info.scale_text + "\n");
  }
}

}  // namespace

void RunList(bool json, OutputFile& out) {
  if (json) {
    WriteJson(out);
  } else {
    WriteTable(out);
  }
}

}  // namespace vantrel_cli
