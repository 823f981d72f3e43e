// Names are UTF-8 inside the program and UTF-16 to Windows, so that any name works whatever
// the code page.
#ifndef LDSGEN_UTF16_H_
#define LDSGEN_UTF16_H_

#include <string>

namespace ldsgen {

std::wstring wide(const std::string& utf8);
std::string utf8(const std::wstring& text);

}  // namespace ldsgen

#endif  // LDSGEN_UTF16_H_
