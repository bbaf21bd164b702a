#include <windows.h>

#include <string>

#include "platform/host_name.hpp"
#include "platform/utf8.hpp"

namespace platform {

std::string host_name() {
  // The first call asks for the size, the second fills it (the size then excludes the NUL).
  DWORD size = 0;
  GetComputerNameExW(ComputerNameDnsHostname, nullptr, &size);
  if (size == 0) {
    return {};
  }
  std::wstring name(size, L'\0');
  if (!GetComputerNameExW(ComputerNameDnsHostname, name.data(), &size)) {
    return {};
  }
  name.resize(size);
  return utf16_to_utf8(std::u16string(name.begin(), name.end()));
}

}  // namespace platform
