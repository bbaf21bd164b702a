// Every compiled description on this machine, checked against the system's own `tput`: the
// bytes a DescriptionOutput writes must equal what tput prints for the same capabilities.
#include <gtest/gtest.h>
#include <stdio.h>  // NOLINT(modernize-deprecated-headers): popen() is POSIX, not in <cstdio>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "terminal/description_output.hpp"
#include "terminal/terminfo_search.hpp"

namespace terminal {
namespace {

namespace fs = std::filesystem;

struct Entry {
  fs::path directory;
  std::string name;
  TerminalDescription description;
};

std::string shell_quote(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

constexpr std::string_view sgr_line = "sgr 0 0 0 0 0 0 0 0 0";

// What tput prints for one capability of a description as this project expands it. tput
// writes capabilities that take no parameters (sgr0, op) as they are, without expanding them;
// for those with a '%' the raw text is what tput prints, and all this then checks is the reader.
std::string tput_bytes(const TerminalDescription& description, std::string_view capability,
                       std::vector<ParamValue> params) {
  const std::string_view text = *description.string(capability);
  const bool takes_params = capability == "setaf" || capability == "setab" || capability == "sgr";
  if (!takes_params && text.find('%') != std::string_view::npos) {
    return strip_padding(text);
  }
  const auto expanded = expand_param_string(text, params);
  return expanded ? strip_padding(*expanded) : "<cannot expand>";
}

// One request line. tput takes the words after a capability that shows no parameters (no '%')
// for further capabilities, so such a capability is asked for alone; it prints the same.
std::string tput_line(const TerminalDescription& description, std::string_view capability,
                      const std::vector<ParamValue>& params) {
  std::string line(capability);
  if (description.string(capability)->find('%') != std::string_view::npos) {
    for (const auto& param : params) {
      line += ' ';
      line += std::to_string(std::get<std::int32_t>(param));
    }
  }
  return line + "\n";
}

// The lines for `tput -S` and the bytes expected back for one description: its colour count,
// each capability used here as read, and what a DescriptionOutput writes for colours 1, 2, 3, 9
// and a reset, each under the tput request the rules make it. tput -S stops at the first
// capability the terminal lacks and after a line with several arguments, so the last line is
// either sgr or one capability this reader did not find, which must then print nothing.
void plan_requests(const TerminalDescription& description, std::string& lines,
                   std::string& expected) {
  const auto colors = description.number("colors");
  lines += "colors\n";
  expected += std::to_string(colors ? *colors : -1) + "\n";
  std::string absent;
  const auto ask = [&](std::string_view capability, const std::vector<ParamValue>& params) {
    if (!description.string(capability)) {
      absent = absent.empty() ? std::string(capability) : absent;
      return;
    }
    lines += tput_line(description, capability, params);
    expected += tput_bytes(description, capability, params);
  };
  for (const std::int32_t colour : {1, 2, 3, 9}) {
    ask("setaf", {colour});
  }
  ask("setab", {1});
  ask("sgr0", {});
  ask("op", {});

  std::string written;
  DescriptionOutput output(description, [&](std::string_view bytes) {
    written += bytes;
    return std::error_code();
  });
  for (const int colour : {1, 2, 3, 9}) {
    written.clear();
    ASSERT_FALSE(output.set_foreground(colour));
    const int shown = colour >= 8 && output.colour_count() <= colour ? colour - 8 : colour;
    if (output.colour_count() > shown) {
      lines += tput_line(description, "setaf", {shown});
      expected += written;
    } else {
      EXPECT_EQ(written, "") << "colour " << colour;
    }
  }
  written.clear();
  ASSERT_FALSE(output.reset());
  const std::string reset = written;
  const std::string_view reset_capability = description.string("sgr0")  ? "sgr0"
                                            : description.string("sgr") ? "sgr"
                                            : description.string("op")  ? "op"
                                                                        : "";
  if (reset_capability == "sgr0" || reset_capability == "op") {
    lines += std::string(reset_capability) + "\n";
    const bool unexpanded_by_tput =
        description.string(reset_capability)->find('%') != std::string_view::npos;
    expected += unexpanded_by_tput ? tput_bytes(description, reset_capability, {}) : reset;
  } else if (reset_capability.empty()) {
    EXPECT_EQ(reset, "");
  }
  if (description.string("sgr")) {
    lines += std::string(sgr_line) + "\n";
    expected += reset_capability == "sgr" ? reset : tput_bytes(description, "sgr", {});
  } else {
    lines += absent + "\n";
  }
}

std::string run_capture(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return {};
  }
  std::string out;
  std::array<char, 65536> buffer;
  size_t n = 0;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
    out.append(buffer.data(), n);
  }
  ::pclose(pipe);
  return out;
}

TEST(TerminfoPeer, EveryInstalledDescriptionMatchesTput) {
  if (run_capture("command -v tput").empty()) {
    GTEST_SKIP() << "tput is not installed";
  }
  std::vector<Entry> entries;
  std::set<fs::path> seen;
  for (const char* root : {"/usr/share/terminfo", "/lib/terminfo", "/etc/terminfo"}) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
         it.increment(error)) {
      if (!it->is_regular_file() || it.depth() != 1) {
        continue;
      }
      const fs::path real = fs::canonical(it->path(), error);
      if (error || !seen.insert(real).second) {
        continue;
      }
      auto description = read_terminfo_file(it->path());
      ASSERT_TRUE(description) << it->path();
      entries.push_back({root, it->path().filename().string(), std::move(*description)});
    }
  }
  ASSERT_GT(entries.size(), 100u);

  // One shell runs every tput, each reading the very file parsed here (TERMINFO first).
  const std::string marker("\x01\x02--end--", 9);
  std::string script;
  std::vector<std::string> expected;
  for (const auto& entry : entries) {
    std::string lines;
    std::string bytes;
    plan_requests(entry.description, lines, bytes);
    expected.push_back(bytes);
    script += "TERMINFO=" + shell_quote(entry.directory.string()) + " tput -T " +
              shell_quote(entry.name) + " -S 2>/dev/null <<'EOF'\n" + lines +
              "EOF\nprintf '\\001\\002--end--%d\\n' $?\n";
  }
  const fs::path script_path = fs::temp_directory_path() / "terminfo_peer_test.sh";
  { std::ofstream(script_path, std::ios::binary) << script; }
  const std::string output = run_capture("sh " + shell_quote(script_path.string()));
  fs::remove(script_path);

  std::size_t at = 0;
  int mismatches = 0;
  int refused = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto end = output.find(marker, at);
    ASSERT_NE(end, std::string::npos) << "tput output ends before " << entries[i].name;
    const std::string actual = output.substr(at, end - at);
    const auto line_end = output.find('\n', end);
    ASSERT_NE(line_end, std::string::npos);
    const std::string status = output.substr(end + marker.size(), line_end - end - marker.size());
    at = line_end + 1;
    // tput refuses generic descriptions (the "gn" flag) as unknown terminals.
    if (actual.empty() && status == "3") {
      ++refused;
      continue;
    }
    if (actual != expected[i] && ++mismatches <= 10) {
      ADD_FAILURE() << entries[i].name << "\n tput: " << testing::PrintToString(actual)
                    << "\n ours: " << testing::PrintToString(expected[i]);
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_LT(refused, 20);
}

}  // namespace
}  // namespace terminal
