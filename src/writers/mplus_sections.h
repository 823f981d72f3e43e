// The sections of an Mplus script that every model shares: the banner and title, the DATA and
// VARIABLE sections, the OUTPUT line; and how a file written by ldsgen is known.
#ifndef LDSGEN_MPLUS_SECTIONS_H_
#define LDSGEN_MPLUS_SECTIONS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model.h"
#include "piece_writer.h"

namespace ldsgen {

void write_preamble(ScriptWriter& w);

void write_data_section(ScriptWriter& w, std::string_view data_file);
void write_variable_sections(ScriptWriter& w, const Model& model, std::int64_t occasions);
/// OUTPUT: the technical output, and the standardized estimates with their intervals where the
/// model asks for them.
void write_output_section(ScriptWriter& w, const Model& model);

/// Whether a file that starts with these bytes (its first kScriptStart, or all of it) was
/// written by ldsgen: its first line is the banner's top edge, after a UTF-8 byte order mark
/// where an editor saved one. An empty file counts as one.
constexpr std::size_t kScriptStart = 52;
bool is_ldsgen_script(std::string_view start);

}  // namespace ldsgen

#endif  // LDSGEN_MPLUS_SECTIONS_H_
