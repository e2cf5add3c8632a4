/*
 * Creates a folder under /tmp and removes it with its contents.
 */
#include "support/paths.hpp"

#include <stdlib.h>

#include <stdexcept>

namespace testing_support {

TempDir::TempDir() {
    char tmpl[] = "/tmp/tamberlo-test-XXXXXX";
    char* d = ::mkdtemp(tmpl);
    if (d == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = d;
}

TempDir::~TempDir() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace testing_support
