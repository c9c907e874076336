// Names for the cases of a parameterised test. Left unnamed, a case is known
// by its number only, and a failing row has to be counted out of its table.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

namespace testsupport {

// The test runner accepts letters, digits and '_' only. Every other byte,
// non-ASCII ones too, becomes '_', and a run of them one '_', so that
// "Key= a" reads Key_a. A name is kept short: the case itself is printed
// next to it when it fails.
inline std::string ValidTestName(std::string_view text) {
  constexpr std::size_t kMaxLength = 64;
  std::string name;
  for (char c : text) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (keep) {
      name += c;
    } else if (name.empty() || name.back() != '_') {
      name += '_';
    }
    if (name.size() >= kMaxLength) break;
  }
  return name.empty() ? "empty" : name;
}

// A name generator for INSTANTIATE_TEST_SUITE_P: `describe` gives a case's
// text, which becomes a valid name. Two cases may describe alike; the later
// gets _2, _3, ..., since a repeated name stops the test program before any
// test runs.
template <class Describe>
auto NamedBy(Describe describe) {
  return [describe](const auto& info) {
    // The runner builds this generator anew for every case, but names the
    // cases of one instantiation in order from index 0: what that
    // instantiation has taken so far can live here.
    static std::set<std::string> taken;
    if (info.index == 0) taken.clear();
    const std::string base = ValidTestName(describe(info.param));
    std::string name = base;
    for (int n = 2; !taken.insert(name).second; ++n) name = base + "_" + std::to_string(n);
    return name;
  };
}

}  // namespace testsupport
