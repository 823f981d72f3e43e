/*
 * Writes a whole script by calling the section writers in a fixed order: preamble, DATA section,
 * variable sections, the univariate or bivariate MODEL body, group sections, then the OUTPUT line.
 */
#include "script.h"

#include "bivariate.h"
#include "groups.h"
#include "mplus_sections.h"
#include "univariate.h"

namespace ldsgen {

void write_model_sections(ScriptWriter& w, const Model& model, std::int64_t occasions) {
  write_variable_sections(w, model, occasions);
  // Any kind other than Univariate takes the bivariate body.
  if (model.kind == ModelKind::Univariate) {
    write_univariate_body(w, model, occasions);
  } else {
    write_bivariate_body(w, model, occasions);
  }
  write_group_sections(w, model, occasions);
  write_output_section(w, model);
}

void write_script(ScriptWriter& w, const Model& model, std::string_view data_file,
                  std::int64_t occasions) {
  write_preamble(w);
  write_data_section(w, data_file);
  write_model_sections(w, model, occasions);
}

}  // namespace ldsgen
