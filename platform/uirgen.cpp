// Writes the control-id header for a resource file.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/uir_format.h"

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: uirgen FILE.uir HEADER.h\n");
    return 2;
  }
  platform::uir::ResourceFile res;
  std::string error;
  if (!platform::uir::ParseFile(argv[1], &res, &error)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::ostringstream out;
  out << "// Generated from the resource file by uirgen; do not edit.\n#pragma once\n\n";
  for (const auto& p : res.panels) {
    out << "inline constexpr int " << p.name << " = " << p.resource_id << ";\n";
    for (const auto& c : p.controls) {
      if (!c.name.empty()) out << "inline constexpr int " << c.name << " = " << c.id << ";\n";
    }
    out << "\n";
  }
  // Write only on change, so an unchanged layout rebuilds nothing.
  std::string text = out.str();
  {
    std::ifstream old(argv[2], std::ios::binary);
    std::ostringstream oldText;
    oldText << old.rdbuf();
    if (old && oldText.str() == text) return 0;
  }
  std::ofstream h(argv[2], std::ios::binary | std::ios::trunc);
  h << text;
  return h ? 0 : 1;
}
