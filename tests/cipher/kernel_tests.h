// Tests run once per kernel of the file routines, those this CPU cannot run included: such a
// test is skipped and names its kernel, so that a run says what it did not test.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "cipher/stream_cipher.h"

namespace corvane::cipher_test {

inline constexpr std::array<cipher::Kernel, 3> kEveryKernel{
    cipher::Kernel::Portable, cipher::Kernel::Avx2, cipher::Kernel::Avx512};

// A test whose body is a function, for tests registered at run time.
class FunctionTest : public testing::Test {
 public:
  explicit FunctionTest(std::function<void()> body) : body_(std::move(body)) {}
  void TestBody() override { body_(); }

 private:
  std::function<void()> body_;
};

// Registers `suite`.`name`.
inline void RegisterFunctionTest(const std::string& suite, const std::string& name,
                                 std::function<void()> body, const char* file, int line) {
  testing::RegisterTest(suite.c_str(), name.c_str(), nullptr, nullptr, file, line,
                        [body]() -> testing::Test* { return new FunctionTest(body); });
}

// Registers `suite`.`name`_KERNEL for every kernel: the body runs with that kernel forced.
inline void RegisterKernelTests(const std::string& suite, const std::string& name,
                                std::function<void(cipher::Kernel)> body, const char* file,
                                int line) {
  for (cipher::Kernel kernel : kEveryKernel) {
    RegisterFunctionTest(
        suite, name + "_" + cipher::KernelName(kernel),
        [kernel, body] {
          if (!cipher::KernelAvailable(kernel))
            GTEST_SKIP() << "kernel " << cipher::KernelName(kernel)
                         << " not tested: this CPU cannot run it";
          cipher::ForceKernel(kernel);
          body(kernel);
          cipher::ForceKernel(std::nullopt);
        },
        file, line);
  }
}

}  // namespace corvane::cipher_test
