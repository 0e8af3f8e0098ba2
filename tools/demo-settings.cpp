// Writes settings into a settings file through the settings store, so that the demo's password is
// stored protected like one entered in the settings window.
//   fv-demo-settings FILE Section/Key=Value... [--password-file PATH]

#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>

#include "config/TXMLConfig.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: fv-demo-settings FILE Section/Key=Value... [--password-file PATH]\n";
    return 2;
  }
  try {
    ferrovane::TXMLConfig store(argv[1]);
    for (int i = 2; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "--password-file" && i + 1 < argc) {
        std::ifstream in(argv[++i]);
        std::string password;
        std::getline(in, password);
        store.WriteString("ConnData", "Password", password);
        continue;
      }
      const auto slash = arg.find('/');
      const auto equals = arg.find('=');
      if (slash == std::string::npos || equals == std::string::npos || equals < slash) {
        std::cerr << "fv-demo-settings: not Section/Key=Value: " << arg << "\n";
        return 2;
      }
      store.WriteString(arg.substr(0, slash), arg.substr(slash + 1, equals - slash - 1),
                        arg.substr(equals + 1));
    }
    store.Save();
  } catch (const std::exception& e) {
    std::cerr << "fv-demo-settings: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
