#include "data_statement.h"

namespace ldsgen {

DataStatement data_statement(std::string_view name) {
  DataStatement s;
  const std::string_view head = "DATA: FILE IS ";
  if (head.size() + name.size() + 1 <= kMplusLineWidth) {
    s.lines.push_back({head, name, ";"});
    return s;
  }
  const bool quoted = name.size() >= 2 && name.front() == '"' && name.back() == '"';
  const std::string_view path = quoted ? name.substr(1, name.size() - 2) : name;
  // The current line holds path[begin, end) after its head; segments end just after a slash.
  std::string_view line_head = "DATA: FILE IS \"";
  std::size_t begin = 0, end = 0;
  while (end < path.size()) {
    const std::size_t slash = path.find_first_of("/\\", end);
    const std::size_t next = slash == std::string_view::npos ? path.size() : slash + 1;
    const std::size_t need = next - end + (next == path.size() ? 2 : 0);  // the last takes `";`
    if (line_head.size() + (end - begin) + need <= kMplusLineWidth) {
      end = next;
    } else if (end > begin || !line_head.empty()) {
      s.lines.push_back({line_head, path.substr(begin, end - begin), ""});
      line_head = "";  // a blank would become part of the name
      begin = end;
    } else {
      s.too_wide = true;  // alone on its line and still too wide: written whole all the same
      end = next;
      if (end < path.size()) {
        s.lines.push_back({"", path.substr(begin, end - begin), ""});
        begin = end;
      }
    }
  }
  s.lines.push_back({line_head, path.substr(begin, end - begin), "\";"});
  return s;
}

}  // namespace ldsgen
